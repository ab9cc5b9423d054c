#include "control/OverlayMonitorSet.h"

#include <cassert>

#include "platform/Confinement.h"

namespace vorsett {

OverlayMonitorSet::OverlayMonitorSet(std::shared_ptr<OverlayEventMonitors> monitors)
    : monitors_(std::move(monitors)) {
    assert(monitors_ && "the monitors need the event source");
}

void OverlayMonitorSet::installHoldOpen(HoldOpenHandlers handlers) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (globalClick_ || localClick_) {
        return;
    }
    globalClick_ = monitors_->addGlobalMouseDownMonitor(std::move(handlers.globalClick));
    localClick_ = monitors_->addLocalMouseDownMonitor(std::move(handlers.localClick));
    resignKey_ = monitors_->addResignKeyObserver(std::move(handlers.resignKey));
    if (handlers.becomeKey) {
        becomeKey_ = monitors_->addBecomeKeyObserver(std::move(handlers.becomeKey));
    }
}

void OverlayMonitorSet::installPointerFollow(const std::function<void()>& handler) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (globalPointer_ || localPointer_) {
        return;
    }
    globalPointer_ = monitors_->addGlobalPointerMoveMonitor(handler);
    localPointer_ = monitors_->addLocalPointerMoveMonitor(handler);
}

void OverlayMonitorSet::remove(std::optional<OverlayEventMonitors::Token>& token) {
    if (token) {
        monitors_->remove(*token);
        token.reset();
    }
}

void OverlayMonitorSet::removeAll() {
    VORSETT_ASSERT_MAIN_QUEUE();
    remove(globalClick_);
    remove(localClick_);
    remove(resignKey_);
    remove(becomeKey_);
    remove(globalPointer_);
    remove(localPointer_);
}

}  // namespace vorsett
