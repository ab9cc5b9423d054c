#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <mutex>

#include "overlay/views/ui/OverlayChromeView.h"
#include "platform/Confinement.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

constexpr Qt::KeyboardModifiers shortcutModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The chrome as assistive technologies see it: a group whose children are the
// visible parts of the bar and then of the header, in reading order, and
// whose name is the spoken header.
class OverlayChromeAccessible : public QAccessibleWidget {
  public:
    explicit OverlayChromeAccessible(OverlayChromeView* chrome)
        : QAccessibleWidget(chrome, QAccessible::Grouping) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return chrome()->accessibilityLabel();
        }
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return static_cast<int>(elements().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto list = elements();
        if (index < 0 || index >= static_cast<int>(list.size())) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(list[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) {
            return -1;
        }
        const auto list = elements();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == child->object()) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

  private:
    OverlayChromeView* chrome() const { return static_cast<OverlayChromeView*>(widget()); }
    std::vector<QWidget*> elements() const {
        auto list = chrome()->barAccessibilityElements();
        for (QWidget* element : chrome()->headerAccessibilityElements()) {
            list.push_back(element);
        }
        return list;
    }
};

QAccessibleInterface* chromeAccessibleFactory(const QString&, QObject* object) {
    if (auto* chrome = dynamic_cast<OverlayChromeView*>(object)) {
        return new OverlayChromeAccessible(chrome);
    }
    return nullptr;
}

}  // namespace

void installChromeAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&chromeAccessibleFactory); });
}

// ---- Focus and keys ----------------------------------------------------------------

void OverlayChromeView::focusSearchField() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (model_ && model_->secureInputEnabled) {
        return;
    }
    if (isVisible()) {
        searchField_->setFocus(Qt::OtherFocusReason);
    }
    updateSearchFocusRing();
}

void OverlayChromeView::shareSearchAccessibilityFocus() {
    searchSharedFocusElements_.clear();
    if (searchAccessibilitySharedFocusElement) {
        searchSharedFocusElements_.push_back(searchAccessibilitySharedFocusElement);
    }
}

void OverlayChromeView::updateSearchFocusRing() {
    const bool editing =
        isVisible() && !searchField_->isHidden() && window()->focusWidget() == searchField_;
    searchFocusRing_->setVisible(model_ && model_->isSearching && !model_->secureInputEnabled &&
                                 editing);
    if (!searchFocusRing_->isHidden()) {
        searchFocusRing_->raise();
    }
}

bool OverlayChromeView::handleSearchKeyDown(QKeyEvent* event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!model_ || !model_->isSearching || model_->secureInputEnabled || !isVisible() ||
        window()->focusWidget() != searchField_) {
        return false;
    }
    const auto remembered = bufferedModifiers_;
    bufferedModifiers_ = event->modifiers();
    // The primary shortcut modifier (Qt's control) offers the key to the
    // window's menu shortcuts first, as a menu bar would.
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        const QKeyCombination pressed(event->modifiers() & shortcutModifiers,
                                      static_cast<Qt::Key>(event->key()));
        QList<QAction*> actions = window()->actions();
        actions += window()->findChildren<QAction*>();
        for (QAction* action : actions) {
            if (!action->isEnabled()) {
                continue;
            }
            for (const QKeySequence& shortcut : action->shortcuts()) {
                if (shortcut.count() == 1 && shortcut[0] == pressed) {
                    action->trigger();
                    bufferedModifiers_ = remembered;
                    return true;
                }
            }
        }
    }
    QApplication::sendEvent(searchField_, event);
    bufferedModifiers_ = remembered;
    return true;
}

bool OverlayChromeView::handleFieldCommand(OverlaySearchField::Command command,
                                           Qt::KeyboardModifiers modifiers) {
    // A key forwarded from outside the field carries the flags it was
    // captured with; a key typed into the field carries its own.
    const Qt::KeyboardModifiers flags = bufferedModifiers_.value_or(modifiers);
    if (command == OverlaySearchField::Command::cancel) {
        forwardRequest(Request::cancel);
        return true;
    }
    if (command == OverlaySearchField::Command::confirm) {
        forwardRequest(Request::confirm);
        return true;
    }
    // On an empty field these keys step back out of the scope; with text, a
    // composition or a modifier they edit as usual.
    if (!searchField_->text().isEmpty() || searchField_->hasMarkedText() ||
        backButton_->isHidden() || (flags & shortcutModifiers) != Qt::NoModifier) {
        return false;
    }
    forwardRequest(Request::scopeBack);
    return true;
}

// ---- Actions --------------------------------------------------------------------------

void OverlayChromeView::forwardRequest(Request request) {
    // The callback runs from a copy, so it stays whole even when the call
    // replaces it or deletes the chrome.
    std::function<void()> callback;
    switch (request) {
        case Request::scopeBack:
            callback = scopeBackDidRequest;
            break;
        case Request::search:
            callback = searchDidRequest;
            break;
        case Request::cancel:
            callback = cancelDidRequest;
            break;
        case Request::open:
            callback = openDidRequest;
            break;
        case Request::confirm:
            callback = confirmDidRequest;
            break;
        case Request::rows:
            callback = rowsDidRequest;
            break;
    }
    if (callback) {
        callback();
    }
}

void OverlayChromeView::goBack() {
    forwardRequest(Request::scopeBack);
}

void OverlayChromeView::requestSearch() {
    forwardRequest(Request::search);
}

void OverlayChromeView::requestClearSearch() {
    if (searchClearDidRequest) {
        searchClearDidRequest();
    }
    // The cleared field keeps the keyboard focus.
    focusSearchField();
}

void OverlayChromeView::requestCancel() {
    forwardRequest(Request::cancel);
}

void OverlayChromeView::requestOpen() {
    forwardRequest(Request::open);
}

void OverlayChromeView::requestRows() {
    forwardRequest(Request::rows);
}

void OverlayChromeView::requestMenu() {
    if (!isVisible() || !menuDidRequest) {
        return;
    }
    const QPoint origin = menuButton_->mapToGlobal(QPoint(0, 0));
    menuDidRequest(Rect{static_cast<double>(origin.x()), static_cast<double>(origin.y()),
                        static_cast<double>(menuButton_->width()),
                        static_cast<double>(menuButton_->height())});
}

// ---- Pointer and accessibility ------------------------------------------------------------

std::vector<Rect> OverlayChromeView::interactiveControlFrames() const {
    std::vector<Rect> frames;
    for (QWidget* control : std::initializer_list<QWidget*>{
             backButton_, searchButton_, menuButton_, searchField_, clearSearchButton_,
             escapeButton_, openButton_, rowsButton_}) {
        if (!control->isHidden()) {
            frames.push_back(fromQt(QRectF(control->geometry())));
        }
    }
    frames.push_back(fromQt(QRectF(searchSurface_->geometry())));
    return frames;
}

QWidget* OverlayChromeView::hitTest(Point point) const {
    const Point local{point.x - x(), point.y - y()};
    const Rect surface = fromQt(QRectF(searchSurface_->geometry()));
    if (surface.contains(local)) {
        if (!model_ || !model_->isSearching || model_->secureInputEnabled ||
            local.x < searchField_->geometry().left()) {
            return searchSurface_;
        }
    }
    for (const Rect& frame : interactiveControlFrames()) {
        if (frame.contains(local)) {
            QWidget* child = childAt(toQt(local).toPoint());
            return child != nullptr ? child : const_cast<OverlayChromeView*>(this);
        }
    }
    return nullptr;
}

std::vector<QWidget*> OverlayChromeView::barAccessibilityElements() const {
    std::vector<QWidget*> elements;
    for (QWidget* candidate : std::initializer_list<QWidget*>{
             backButton_, scopeTitle_, scopeCounts_, searchButton_, searchField_, secureInputTitle_,
             secureInputMessage_, clearSearchButton_, escapeButton_, menuButton_}) {
        if (candidate->isVisibleTo(this)) {
            elements.push_back(candidate);
        }
    }
    return elements;
}

std::vector<QWidget*> OverlayChromeView::headerAccessibilityElements() const {
    std::vector<QWidget*> elements;
    auto add = [&](QWidget* candidate) {
        if (!candidate->isHidden()) {
            elements.push_back(candidate);
        }
    };
    add(targetTitle_);
    add(targetSubtitle_);
    for (OverlayHeaderChip* chip : chips_) {
        add(chip);
    }
    add(foldedChip_);
    add(openButton_);
    add(rowsButton_);
    return elements;
}

}  // namespace vorsett
