#pragma once

#include <QEvent>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "overlay/views/ui/OverlayChromeView.h"
#include "overlay/views/ui/SwitcherContentAccessibility.h"
#include "overlay/views/ui/SwitcherContentPointerEvents.h"
#include "overlay/views/ui/SwitcherContentViewHost.h"

namespace vorsett::test {

// A list view reduced to what pointer input and the accessibility tree read:
// it applies a model by laying out its rows, placing the chrome over itself
// and the rail at the left, and tells the tree.
class SwitcherContentInputTestHost final : public QWidget,
                                           public SwitcherContentViewHost,
                                           public SwitcherContentInputCallbacks {
  public:
    SwitcherContentInputTestHost()
        : chrome_(new OverlayChromeView(this)),
          rail_(new QWidget(this)),
          pointer_(this, *this),
          accessibility_(this, *this) {
        rail_->setAccessibleName("rail");
    }

    void apply(const SwitcherContentViewModel& model, bool valueChanged = true) {
        model_ = model;
        const OverlayLayout layout = model.overlayLayout();
        const Size size = layout.panelSize();
        resize(static_cast<int>(size.width), static_cast<int>(size.height));
        chrome_->setGeometry(rect());
        chrome_->update(model, model.headerPresentation, layout, std::nullopt);
        if (model.showsRail) {
            rail_->setGeometry(0, 52, 64, static_cast<int>(layout.listRegionFrame().maxY()) - 52);
        } else {
            rail_->setGeometry(0, 0, 0, 0);
        }
        rail_->setHidden(!model.showsRail);
        listRect_ = layout.listRegionFrame();
        const Rect clip = listRect_.intersection(Rect{0, 0, size.width, size.height});
        visibleRows_.clear();
        for (const VisibleRow& row : model.visibleRows(clip, listRect_).rows) {
            const Rect visible = row.rect.intersection(clip);
            if (visible.height() > 0) {
                visibleRows_.push_back({visible, row.index});
            }
        }
        accessibility_.setListElement(model.isSearching, "windows", "value");
        accessibility_.modelDidApply(valueChanged);
    }
    void reset() {
        model_.reset();
        accessibility_.reset();
    }

    bool event(QEvent* event) override { return pointer_.handle(event) || QWidget::event(event); }

    QWidget* hostWidget() const override { return const_cast<SwitcherContentInputTestHost*>(this); }
    const SwitcherContentViewModel* hostViewModel() const override {
        return model_ ? &*model_ : nullptr;
    }
    Rect hostListRect() const override { return listRect_; }
    const std::vector<VisibleRow>& hostVisibleRows() const override { return visibleRows_; }
    const std::vector<StatusToolTip>& hostStatusToolTips() const override { return toolTips; }
    OverlayChromeView* hostChromeView() const override { return chrome_; }
    QWidget* hostRailView() const override { return rail_; }
    const SwitcherContentInputCallbacks& hostCallbacks() const override { return *this; }

    OverlayChromeView* chrome() const { return chrome_; }
    QWidget* rail() const { return rail_; }
    SwitcherContentPointerEvents& pointer() { return pointer_; }
    SwitcherContentAccessibility& accessibility() { return accessibility_; }
    const std::vector<VisibleRow>& visibleRows() const { return visibleRows_; }

    std::vector<StatusToolTip> toolTips;

  private:
    std::optional<SwitcherContentViewModel> model_;
    Rect listRect_;
    std::vector<VisibleRow> visibleRows_;
    OverlayChromeView* chrome_;
    QWidget* rail_;
    SwitcherContentPointerEvents pointer_;
    SwitcherContentAccessibility accessibility_;
};

}  // namespace vorsett::test
