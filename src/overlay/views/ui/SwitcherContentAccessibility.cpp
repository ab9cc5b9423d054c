#include "overlay/views/ui/SwitcherContentAccessibility.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "overlay/views/ui/OverlayChromeView.h"
#include "overlay/views/ui/SwitcherAccessibleElements.h"
#include "platform/Confinement.h"

namespace vorsett {

namespace {

// The trees by their list view, for the interface factory. Only looked up,
// never walked.
std::unordered_map<const QObject*, SwitcherContentAccessibility*>& trees() {
    static std::unordered_map<const QObject*, SwitcherContentAccessibility*> map;
    return map;
}

// The list view as assistive technologies see it; everything comes from its
// tree, which it asks for at each call because the tree may be gone before
// the widget is.
class SwitcherContentAccessible final : public QAccessibleWidget {
  public:
    explicit SwitcherContentAccessible(QWidget* view)
        : QAccessibleWidget(view, QAccessible::List) {}

    QAccessible::Role role() const override {
        SwitcherContentAccessibility* tree = this->tree();
        return tree != nullptr ? tree->listRole() : QAccessible::List;
    }
    QString text(QAccessible::Text kind) const override {
        SwitcherContentAccessibility* tree = this->tree();
        if (tree != nullptr && kind == QAccessible::Name) {
            return tree->listLabel();
        }
        if (tree != nullptr && kind == QAccessible::Value) {
            return tree->listValue();
        }
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto list = children();
        if (index < 0 || index >= static_cast<int>(list.size())) {
            return nullptr;
        }
        return list[static_cast<std::size_t>(index)];
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto list = children();
        const auto found = std::find(list.begin(), list.end(), child);
        return found == list.end() ? -1 : static_cast<int>(found - list.begin());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QAccessibleInterface* child : children()) {
            if (child->rect().contains(x, y)) {
                return child;
            }
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        SwitcherContentAccessibility* tree = this->tree();
        return tree != nullptr ? tree->accessibilityFocusedUIElement()
                               : QAccessibleWidget::focusChild();
    }

  private:
    SwitcherContentAccessibility* tree() const {
        return SwitcherContentAccessibility::of(object());
    }
    std::vector<QAccessibleInterface*> children() const {
        SwitcherContentAccessibility* tree = this->tree();
        return tree != nullptr ? tree->accessibilityChildren()
                               : std::vector<QAccessibleInterface*>{};
    }
};

QAccessibleInterface* contentAccessibleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || SwitcherContentAccessibility::of(widget) == nullptr) {
        return nullptr;
    }
    return new SwitcherContentAccessible(widget);
}

void deleteElement(QAccessibleInterface* element) {
    if (element != nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(element));
    }
}

template <class Element>
Element* registered(Element* element) {
    QAccessible::registerAccessibleInterface(element);
    return element;
}

}  // namespace

SwitcherContentAccessibility::SwitcherContentAccessibility(QWidget* view,
                                                           SwitcherContentViewHost& host)
    : view_(view), host_(host) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&contentAccessibleFactory); });
    trees()[view_] = this;
    // Qt keeps the first interface it made for a widget; one made before the
    // tree existed would never show the tree.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(view_);
    if (existing != nullptr && dynamic_cast<SwitcherContentAccessible*>(existing) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
    accessiblePreview_ = registered(new SwitcherAccessibleElement(view_, QAccessible::Graphic));
    accessiblePreviewStatus_ =
        registered(new SwitcherAccessibleElement(view_, QAccessible::StaticText));
}

SwitcherContentAccessibility::~SwitcherContentAccessibility() {
    dropElements();
    deleteElement(accessiblePreview_);
    deleteElement(accessiblePreviewStatus_);
    trees().erase(view_);
    // The view's interface reads this tree; let Qt make a plain one should
    // it be asked again while the widget is being torn down.
    if (QAccessibleInterface* own = QAccessible::queryAccessibleInterface(view_)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(own));
    }
}

SwitcherContentAccessibility* SwitcherContentAccessibility::of(const QObject* view) {
    const auto found = trees().find(view);
    return found == trees().end() ? nullptr : found->second;
}

// ---- Apply and reset ----------------------------------------------------------------------

void SwitcherContentAccessibility::setListElement(bool isSearching, const QString& label,
                                                  const QString& value) {
    VORSETT_ASSERT_MAIN_QUEUE();
    listRole_ = isSearching ? QAccessible::Grouping : QAccessible::List;
    listLabel_ = label;
    listValue_ = value;
}

void SwitcherContentAccessibility::modelDidApply(bool valueChanged) {
    VORSETT_ASSERT_MAIN_QUEUE();
    needsUpdate_ = true;
    if (!clientIsReading_) {
        return;
    }
    if (const SwitcherContentViewModel* model = host_.hostViewModel()) {
        needsUpdate_ = false;
        rebuildAccessibilityElements(*model);
    }
    if (!valueChanged) {
        return;
    }
    for (SwitcherAccessibleRow* row : accessibleRows_) {
        if (row->isFocused()) {
            QAccessibleEvent event(row, QAccessible::Focus);
            post(event);
            return;
        }
    }
}

void SwitcherContentAccessibility::postValueChanged() {
    VORSETT_ASSERT_MAIN_QUEUE();
    QAccessibleValueChangeEvent event(view_, listValue_);
    post(event);
}

void SwitcherContentAccessibility::postSelectedChildrenChanged() {
    VORSETT_ASSERT_MAIN_QUEUE();
    QAccessibleEvent event(view_, QAccessible::SelectionWithin);
    post(event);
}

void SwitcherContentAccessibility::post(QAccessibleEvent& event) {
    if (notify_) {
        notify_(event);
    } else {
        QAccessible::updateAccessibility(&event);
    }
}

void SwitcherContentAccessibility::reset() {
    VORSETT_ASSERT_MAIN_QUEUE();
    clientIsReading_ = false;
    needsUpdate_ = true;
    dropElements();
}

void SwitcherContentAccessibility::dropElements() {
    children_.clear();
    selectedChildren_.clear();
    accessibleRows_.clear();
    for (SwitcherAccessibleRow* row : duplicateRows_) {
        deleteElement(row);
    }
    duplicateRows_.clear();
    for (auto& [identity, row] : accessibleRowsByIdentity_) {
        deleteElement(row);
    }
    accessibleRowsByIdentity_.clear();
    for (auto& [kind, section] : accessibleSectionSeparators_) {
        deleteElement(section);
    }
    accessibleSectionSeparators_.clear();
}

// ---- Reading ---------------------------------------------------------------------------------

void SwitcherContentAccessibility::refreshIfNeeded() {
    clientIsReading_ = true;
    if (!needsUpdate_) {
        return;
    }
    if (const SwitcherContentViewModel* model = host_.hostViewModel()) {
        needsUpdate_ = false;
        rebuildAccessibilityElements(*model);
    }
}

std::vector<QAccessibleInterface*> SwitcherContentAccessibility::accessibilityChildren() {
    VORSETT_ASSERT_MAIN_QUEUE();
    refreshIfNeeded();
    return children_;
}

std::vector<QAccessibleInterface*> SwitcherContentAccessibility::accessibilitySelectedChildren() {
    VORSETT_ASSERT_MAIN_QUEUE();
    refreshIfNeeded();
    return selectedChildren_;
}

QAccessibleInterface* SwitcherContentAccessibility::accessibilityFocusedUIElement() {
    VORSETT_ASSERT_MAIN_QUEUE();
    for (SwitcherAccessibleRow* row : accessibleRows_) {
        if (row->isFocused()) {
            return row;
        }
    }
    return QAccessible::queryAccessibleInterface(view_);
}

// ---- Rebuild ---------------------------------------------------------------------------------

void SwitcherContentAccessibility::rebuildAccessibilityElements(
    const SwitcherContentViewModel& model) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const SwitcherContentAccessibilityPlan plan =
        makeAccessibilityPlan(model, host_.hostListRect());

    // Sections whose kind is gone are dropped; the others lose their rows
    // until this build gives them again, so none keeps a row that is gone.
    std::erase_if(accessibleSectionSeparators_, [&](const auto& entry) {
        const bool present = std::any_of(
            model.sections.begin(), model.sections.end(),
            [&](const SwitchTargetSection& section) { return section.kind == entry.first; });
        if (!present) {
            deleteElement(entry.second);
        }
        return !present;
    });
    for (auto& [kind, section] : accessibleSectionSeparators_) {
        section->setChildren({});
    }

    std::unordered_set<SwitchTargetIdentity> identities;
    for (const SwitchTarget& target : model.targets) {
        identities.insert(targetIdentity(target));
    }
    std::erase_if(accessibleRowsByIdentity_, [&](const auto& entry) {
        const bool present = identities.contains(entry.first);
        if (!present) {
            deleteElement(entry.second);
        }
        return !present;
    });

    accessibleRows_.clear();
    for (SwitcherAccessibleRow* row : duplicateRows_) {
        deleteElement(row);
    }
    duplicateRows_.clear();
    std::unordered_set<SwitchTargetIdentity> seen;
    for (const AccessibleRowPlan& row : plan.rows) {
        accessibleRows_.push_back(accessibleRow(row, !seen.insert(row.identity).second));
    }

    std::vector<QAccessibleInterface*> children;
    auto appendWidget = [&](QWidget* widget) {
        if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget)) {
            children.push_back(element);
        }
    };
    OverlayChromeView* chrome = host_.hostChromeView();
    if (chrome != nullptr) {
        for (QWidget* element : chrome->barAccessibilityElements()) {
            appendWidget(element);
        }
    }
    if (plan.showsRail) {
        if (QWidget* rail = host_.hostRailView()) {
            appendWidget(rail);
        }
    }
    for (const AccessibleListEntry& entry : plan.list) {
        if (entry.kind == AccessibleListEntry::Kind::row) {
            children.push_back(accessibleRows_[entry.position]);
            continue;
        }
        const AccessibleSectionPlan& section = plan.sections[entry.position];
        SwitcherAccessibleElement* element = sectionAccessibilityElement(section);
        if (section.isGroup) {
            std::vector<SwitcherAccessibleElement*> rows;
            for (std::int64_t index : section.rows) {
                SwitcherAccessibleRow* row = accessibleRows_[static_cast<std::size_t>(index)];
                row->setParentElement(element);
                row->setFrameInParentSpace(plan.rows[static_cast<std::size_t>(index)].frameInGroup);
                rows.push_back(row);
            }
            element->setChildren(std::move(rows));
        }
        children.push_back(element);
    }
    if (chrome != nullptr) {
        for (QWidget* element : chrome->headerAccessibilityElements()) {
            appendWidget(element);
        }
    }
    if (plan.preview) {
        accessiblePreview_->setLabel(QString::fromStdString(plan.preview->label));
        accessiblePreview_->setFrameInParentSpace(plan.preview->frame);
        children.push_back(accessiblePreview_);
    }
    if (plan.previewStatus) {
        accessiblePreviewStatus_->setLabel(QString::fromStdString(plan.previewStatus->label));
        accessiblePreviewStatus_->setFrameInParentSpace(plan.previewStatus->frame);
        children.push_back(accessiblePreviewStatus_);
    }
    children_ = std::move(children);

    selectedChildren_.clear();
    for (SwitcherAccessibleRow* row : accessibleRows_) {
        if (row->isSelected()) {
            selectedChildren_.push_back(row);
            break;
        }
    }
}

SwitcherAccessibleRow* SwitcherContentAccessibility::accessibleRow(const AccessibleRowPlan& plan,
                                                                   bool repeatsIdentity) {
    SwitcherAccessibleRow*& kept = accessibleRowsByIdentity_[plan.identity];
    SwitcherAccessibleRow* row = kept;
    if (row == nullptr) {
        row = kept = registered(new SwitcherAccessibleRow(view_));
    } else if (repeatsIdentity) {
        // Two rows of one target: sharing an element would show one row twice
        // and press only the later one.
        row = registered(new SwitcherAccessibleRow(view_));
        duplicateRows_.push_back(row);
    }
    // The actions reach the list through a weak reference and answer whether
    // they reached anyone, for the index of this build.
    const QPointer<QWidget> view(view_);
    SwitcherContentViewHost* host = &host_;
    const std::int64_t index = plan.index;
    auto reachesRow = [view, host, index] {
        if (view.isNull()) {
            return false;
        }
        const SwitcherContentViewModel* model = host->hostViewModel();
        return model != nullptr && index >= 0 &&
               index < static_cast<std::int64_t>(model->targets.size());
    };
    row->press = [host, index, reachesRow] {
        if (!reachesRow()) {
            return false;
        }
        auto callback = host->hostCallbacks().windowDidClick;
        if (!callback) {
            return false;
        }
        callback(index);
        return true;
    };
    row->scrollToVisible = [host, index, reachesRow] {
        if (!reachesRow()) {
            return false;
        }
        auto callback = host->hostCallbacks().rowScrollToVisibleDidRequest;
        if (!callback) {
            return false;
        }
        callback(index);
        return true;
    };
    row->setRole(plan.isButton ? QAccessible::Button : QAccessible::Row);
    row->setLabel(QString::fromStdString(plan.label));
    row->setEnabled(true);
    row->setSelected(plan.isHighlighted);
    row->setFocused(plan.isHighlighted);
    row->setCoordinateView(view_);
    row->setFrameInCoordinateView(plan.frame);
    row->setParentElement(nullptr);
    row->setFrameInParentSpace(plan.frame);
    return row;
}

SwitcherAccessibleElement* SwitcherContentAccessibility::sectionAccessibilityElement(
    const AccessibleSectionPlan& plan) {
    auto found =
        std::find_if(accessibleSectionSeparators_.begin(), accessibleSectionSeparators_.end(),
                     [&](const auto& entry) { return entry.first == plan.kind; });
    SwitcherAccessibleElement* element = nullptr;
    if (found != accessibleSectionSeparators_.end()) {
        element = found->second;
    } else {
        element = registered(new SwitcherAccessibleElement(view_, QAccessible::StaticText));
        accessibleSectionSeparators_.emplace_back(plan.kind, element);
    }
    element->setRole(plan.isGroup ? QAccessible::Grouping : QAccessible::StaticText);
    element->setLabel(QString::fromStdString(plan.label));
    if (!plan.isGroup) {
        element->setChildren({});
    }
    element->setParentElement(nullptr);
    element->setFrameInParentSpace(plan.frame);
    return element;
}

}  // namespace vorsett
