#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Geometry.h"

namespace vorsett {

// An element of the list view's synthetic accessibility tree whose screen
// frame follows a rectangle in a view: a section heading or tab group, the
// preview image, the preview status, and (as `SwitcherAccessibleRow`) a row.
// Elements are registered with Qt's accessibility cache by the tree that
// makes them, and deleted through it.
class SwitcherAccessibleElement : public QAccessibleInterface {
  public:
    SwitcherAccessibleElement(QWidget* view, QAccessible::Role role);

    // ---- Set by the tree ------------------------------------------------------------
    void setRole(QAccessible::Role role) { role_ = role; }
    void setLabel(const QString& label) { label_ = label; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    void setSelected(bool selected) { selected_ = selected; }
    void setFocused(bool focused) { focused_ = focused; }
    // Null: the list view is the parent.
    void setParentElement(SwitcherAccessibleElement* parent) { parentElement_ = parent; }
    // In the parent's space: the list view's coordinates under the view, from
    // the group's bottom-left corner (y up) under a group.
    void setFrameInParentSpace(const Rect& frame) { frameInParentSpace_ = frame; }
    void setCoordinateView(QWidget* view) { coordinateView_ = view; }
    void setFrameInCoordinateView(std::optional<Rect> frame) { frameInCoordinateView_ = frame; }
    void setChildren(std::vector<SwitcherAccessibleElement*> children) {
        children_ = std::move(children);
    }

    bool isFocused() const { return focused_; }
    bool isSelected() const { return selected_; }
    const Rect& frameInParentSpace() const { return frameInParentSpace_; }
    const std::vector<SwitcherAccessibleElement*>& children() const { return children_; }
    SwitcherAccessibleElement* parentElement() const { return parentElement_; }

    // The frame on screen, converted through the coordinate view (or the list
    // view when that is the parent); empty when there is no such view.
    QRect accessibilityFrame() const;

    // ---- QAccessibleInterface --------------------------------------------------------
    bool isValid() const override { return !view_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override { return static_cast<int>(children_.size()); }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return accessibilityFrame(); }
    QAccessible::Role role() const override { return role_; }
    QAccessible::State state() const override;

  private:
    QPointer<QWidget> view_;
    QAccessible::Role role_;
    QString label_;
    bool enabled_ = true;
    bool selected_ = false;
    bool focused_ = false;
    SwitcherAccessibleElement* parentElement_ = nullptr;
    Rect frameInParentSpace_;
    QPointer<QWidget> coordinateView_;
    std::optional<Rect> frameInCoordinateView_;
    std::vector<SwitcherAccessibleElement*> children_;
};

// The element of one list row, with the press and scroll-to-visible actions.
class SwitcherAccessibleRow final : public SwitcherAccessibleElement,
                                    public QAccessibleActionInterface {
  public:
    explicit SwitcherAccessibleRow(QWidget* view);

    // Each answers whether it reached anyone: false once the list view is
    // gone, without a callback or for a row the list no longer has.
    std::function<bool()> press;
    std::function<bool()> scrollToVisible;

    // Answers whether the press did something, so that an assistive client
    // is not told a row was chosen when nothing happened.
    bool accessibilityPerformPress();
    bool accessibilityPerformScrollToVisible();
    // The press action and the scroll-to-visible action; any other name does
    // nothing and answers false.
    bool accessibilityPerformAction(const QString& name);

    static QString scrollToVisibleAction();

    // ---- QAccessibleInterface and QAccessibleActionInterface ---------------------------
    void* interface_cast(QAccessible::InterfaceType type) override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override { accessibilityPerformAction(actionName); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

}  // namespace vorsett
