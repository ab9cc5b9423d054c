#include "overlay/views/ui/SwitcherAccessibleElements.h"

#include <QWindow>

#include "platform/Confinement.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

SwitcherAccessibleElement::SwitcherAccessibleElement(QWidget* view, QAccessible::Role role)
    : view_(view), role_(role) {}

QRect SwitcherAccessibleElement::accessibilityFrame() const {
    // Rows keep the list view as their coordinate view even inside a group,
    // so their frame on screen never depends on the group's.
    QWidget* coordinates = coordinateView_.data();
    if (coordinates == nullptr && parentElement_ == nullptr) {
        coordinates = view_.data();
    }
    if (coordinates == nullptr) {
        return QRect();
    }
    const Rect frame = frameInCoordinateView_.value_or(frameInParentSpace_);
    const QRectF local = toQt(frame);
    const QPointF origin = coordinates->mapToGlobal(local.topLeft());
    return QRectF(origin, local.size()).toAlignedRect();
}

QWindow* SwitcherAccessibleElement::window() const {
    return view_ ? view_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* SwitcherAccessibleElement::childAt(int x, int y) const {
    for (SwitcherAccessibleElement* child : children_) {
        if (child->accessibilityFrame().contains(x, y)) {
            return child;
        }
    }
    return nullptr;
}

QAccessibleInterface* SwitcherAccessibleElement::parent() const {
    if (parentElement_ != nullptr) {
        return parentElement_;
    }
    return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
}

QAccessibleInterface* SwitcherAccessibleElement::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    return children_[static_cast<std::size_t>(index)];
}

int SwitcherAccessibleElement::indexOfChild(const QAccessibleInterface* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i] == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString SwitcherAccessibleElement::text(QAccessible::Text kind) const {
    return kind == QAccessible::Name ? label_ : QString();
}

QAccessible::State SwitcherAccessibleElement::state() const {
    QAccessible::State state;
    state.disabled = !enabled_;
    if (role_ == QAccessible::Row || role_ == QAccessible::Button) {
        state.selectable = true;
        state.focusable = true;
        state.selected = selected_;
        state.focused = focused_;
    }
    if (role_ == QAccessible::StaticText) {
        state.readOnly = true;
    }
    return state;
}

// ---- Rows ---------------------------------------------------------------------------------

SwitcherAccessibleRow::SwitcherAccessibleRow(QWidget* view)
    : SwitcherAccessibleElement(view, QAccessible::Row) {}

QString SwitcherAccessibleRow::scrollToVisibleAction() {
    return QStringLiteral("scrollToVisible");
}

bool SwitcherAccessibleRow::accessibilityPerformPress() {
    VORSETT_ASSERT_MAIN_QUEUE();
    return press ? press() : false;
}

bool SwitcherAccessibleRow::accessibilityPerformScrollToVisible() {
    VORSETT_ASSERT_MAIN_QUEUE();
    return scrollToVisible ? scrollToVisible() : false;
}

bool SwitcherAccessibleRow::accessibilityPerformAction(const QString& name) {
    if (name == pressAction()) {
        return accessibilityPerformPress();
    }
    if (name == scrollToVisibleAction()) {
        return accessibilityPerformScrollToVisible();
    }
    return false;
}

void* SwitcherAccessibleRow::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) {
        return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
}

QStringList SwitcherAccessibleRow::actionNames() const {
    return {pressAction(), scrollToVisibleAction()};
}

}  // namespace vorsett
