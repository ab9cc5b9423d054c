#pragma once

#include <QAccessible>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "overlay/views/SwitcherContentAccessibilityPlan.h"
#include "overlay/views/ui/SwitcherContentViewHost.h"

class QAccessibleInterface;
class QWidget;

namespace vorsett {

class SwitcherAccessibleElement;
class SwitcherAccessibleRow;

// The synthetic accessibility tree of the list view, which draws its rows,
// headings and preview itself. The list view owns one; while it lives, Qt
// asks it for the view's accessibility interface: the view is a list (a
// group while searching) whose children are the chrome bar's elements, the
// rail, the rows with their headings and tab groups, the chrome header's
// elements, the preview image and the preview status.
//
// Nothing is built until an assistive client reads the children; from then
// on every apply rebuilds at once, until the next reset. Row elements are
// kept by target identity and section elements by section kind, so a client
// can follow them across rebuilds.
class SwitcherContentAccessibility {
  public:
    SwitcherContentAccessibility(QWidget* view, SwitcherContentViewHost& host);
    ~SwitcherContentAccessibility();
    SwitcherContentAccessibility(const SwitcherContentAccessibility&) = delete;
    SwitcherContentAccessibility& operator=(const SwitcherContentAccessibility&) = delete;

    // ---- Called by the list view's apply ------------------------------------------
    // The view's own role, label and value.
    void setListElement(bool isSearching, const QString& label, const QString& value);
    // The tree is stale; while a client reads it, it is rebuilt at once from
    // the host's model and, when `valueChanged`, the first focused row is
    // announced as the focused element.
    void modelDidApply(bool valueChanged);
    // Notifications for the view itself.
    void postValueChanged();
    void postSelectedChildrenChanged();
    // After the panel was ordered out: every element is dropped and the tree
    // waits for a client again.
    void reset();

    // ---- The view's accessibility, as Qt and tests ask for it ------------------------
    // Both bring the tree up to date first.
    std::vector<QAccessibleInterface*> accessibilityChildren();
    std::vector<QAccessibleInterface*> accessibilitySelectedChildren();
    // The first focused row, else the view itself.
    QAccessibleInterface* accessibilityFocusedUIElement();
    void rebuildAccessibilityElements(const SwitcherContentViewModel& model);

    QAccessible::Role listRole() const { return listRole_; }
    const QString& listLabel() const { return listLabel_; }
    const QString& listValue() const { return listValue_; }
    bool accessibilityClientIsReading() const { return clientIsReading_; }
    bool accessibilityElementsNeedUpdate() const { return needsUpdate_; }
    QWidget* view() const { return view_; }

    // The tree of a list view, if it has one.
    static SwitcherContentAccessibility* of(const QObject* view);

  private:
    friend struct SwitcherContentAccessibilityTestApi;

    // The element of a row, kept under its target's identity; a row that
    // repeats an identity already used in this build gets one of its own.
    SwitcherAccessibleRow* accessibleRow(const AccessibleRowPlan& row, bool repeatsIdentity);
    void post(QAccessibleEvent& event);
    SwitcherAccessibleElement* sectionAccessibilityElement(const AccessibleSectionPlan& section);
    void dropElements();
    void refreshIfNeeded();

    QWidget* view_;
    SwitcherContentViewHost& host_;
    QAccessible::Role listRole_ = QAccessible::List;
    QString listLabel_;
    QString listValue_;
    bool needsUpdate_ = false;
    bool clientIsReading_ = false;

    std::vector<SwitcherAccessibleRow*> accessibleRows_;
    std::unordered_map<SwitchTargetIdentity, SwitcherAccessibleRow*> accessibleRowsByIdentity_;
    // Rows whose identity an earlier row of the same build already holds;
    // they live until the next build, so each row has an element of its own.
    std::vector<SwitcherAccessibleRow*> duplicateRows_;
    // Few sections, kept in the order they were first seen.
    std::vector<std::pair<SwitchTargetSectionKind, SwitcherAccessibleElement*>>
        accessibleSectionSeparators_;
    SwitcherAccessibleElement* accessiblePreview_ = nullptr;
    SwitcherAccessibleElement* accessiblePreviewStatus_ = nullptr;
    std::vector<QAccessibleInterface*> children_;
    std::vector<QAccessibleInterface*> selectedChildren_;
    // Where notifications go: Qt's accessibility, unless a test listens.
    std::function<void(QAccessibleEvent&)> notify_;
};

}  // namespace vorsett
