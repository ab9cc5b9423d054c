#include "control/ui/QtPanelDisplayLink.h"

#include <QScreen>

#include "control/ui/SwitcherPanel.h"
#include "platform/Confinement.h"

namespace vorsett {

namespace {

constexpr double fallbackRefreshRate = 60;

}  // namespace

std::shared_ptr<QtPanelDisplayLink> QtPanelDisplayLink::make(SwitcherPanel& panel,
                                                             std::function<void()> onFrame) {
    VORSETT_ASSERT_MAIN_QUEUE();
    QScreen* screen = panel.screenHoldingMost();
    if (screen == nullptr) {
        return nullptr;
    }
    const double rate = screen->refreshRate() > 0 ? screen->refreshRate() : fallbackRefreshRate;
    std::shared_ptr<QtPanelDisplayLink> link(
        new QtPanelDisplayLink(panel, std::move(onFrame), 1.0 / rate));
    std::weak_ptr<QtPanelDisplayLink> weak = link;
    link->timer_ =
        runtime().scheduleRepeatingTimer(runtime().mainQueue(), link->interval_, 0, [weak] {
            if (auto strong = weak.lock()) {
                strong->tick();
            }
        });
    return link;
}

QtPanelDisplayLink::QtPanelDisplayLink(SwitcherPanel& panel, std::function<void()> onFrame,
                                       double interval)
    : panel_(&panel), onFrame_(std::move(onFrame)), interval_(interval) {}

QtPanelDisplayLink::~QtPanelDisplayLink() {
    if (timer_) {
        timer_->cancel();
    }
}

void QtPanelDisplayLink::invalidate() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    onFrame_ = nullptr;
}

void QtPanelDisplayLink::tick() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!timer_ || !panel_ || !panel_->isExposed()) {
        return;
    }
    // The callback may invalidate this link; keep it alive through the call.
    std::shared_ptr<QtPanelDisplayLink> self = shared_from_this();
    std::function<void()> onFrame = onFrame_;
    if (onFrame) {
        onFrame();
    }
}

}  // namespace vorsett
