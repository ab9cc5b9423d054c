#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "control/PanelSurface.h"

namespace vorsett {

// The event monitors a session installs: those that close an overlay held
// open when the user clicks elsewhere or another window takes the keyboard,
// and those that move the overlay after the pointer. Each kind is installed
// at most once; removing them all is what ending a session does. Main queue
// only.
class OverlayMonitorSet {
  public:
    explicit OverlayMonitorSet(std::shared_ptr<OverlayEventMonitors> monitors);

    OverlayMonitorSet(const OverlayMonitorSet&) = delete;
    OverlayMonitorSet& operator=(const OverlayMonitorSet&) = delete;

    struct HoldOpenHandlers {
        std::function<void()> globalClick;
        std::function<void(std::int64_t windowNumber)> localClick;
        std::function<void()> resignKey;
        std::function<void()> becomeKey;
    };

    // Installs the outside-click and key-window monitors unless installed.
    void installHoldOpen(HoldOpenHandlers handlers);
    // Installs the pointer-move monitors unless installed.
    void installPointerFollow(const std::function<void()>& handler);
    void removeAll();

    bool holdsOpen() const { return globalClick_ || localClick_ || resignKey_; }
    bool followsPointer() const { return globalPointer_ || localPointer_; }

    OverlayEventMonitors& events() const { return *monitors_; }

  private:
    void remove(std::optional<OverlayEventMonitors::Token>& token);

    std::shared_ptr<OverlayEventMonitors> monitors_;
    std::optional<OverlayEventMonitors::Token> globalClick_;
    std::optional<OverlayEventMonitors::Token> localClick_;
    std::optional<OverlayEventMonitors::Token> resignKey_;
    std::optional<OverlayEventMonitors::Token> becomeKey_;
    std::optional<OverlayEventMonitors::Token> globalPointer_;
    std::optional<OverlayEventMonitors::Token> localPointer_;
};

}  // namespace vorsett
