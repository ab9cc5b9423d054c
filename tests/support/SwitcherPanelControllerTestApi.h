#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/SwitcherPanelController.h"

namespace vorsett {

// Reads (and, where a test must stage it, sets) the controller's private
// state.
class SwitcherPanelControllerTestApi {
  public:
    using C = SwitcherPanelController;

    static bool preparationIsRunning(const C& c) { return c.preparationIsRunning_; }
    static std::int64_t preparationGeneration(const C& c) { return c.preparationGeneration_; }
    static std::size_t preparationCallbackCount(const C& c) {
        return c.preparationCallbacks_.size();
    }
    static const std::vector<PendingSessionAction>& pendingSessionActions(const C& c) {
        return c.pendingSessionActions_;
    }
    static bool hasOverlayOpen(const C& c) { return c.overlayOpen_.has_value(); }
    static bool hasDisplayLink(const C& c) { return c.overlayDisplayLink_ != nullptr; }
    static bool hasPendingSurfaceRelease(const C& c) { return c.pendingSurfaceRelease_ != nullptr; }
    static std::vector<std::uint32_t> additionalDisplays(const C& c) {
        std::vector<std::uint32_t> displays;
        for (const auto& [display, surface] : c.additionalSurfaces_) {
            displays.push_back(display);
        }
        return displays;
    }
    static std::shared_ptr<PanelSurface> additionalSurface(const C& c, std::uint32_t display) {
        auto found = c.additionalSurfaces_.find(display);
        return found == c.additionalSurfaces_.end() ? nullptr : found->second;
    }
    static const std::optional<std::string>& applicationFilter(const C& c) {
        return c.applicationFilter_;
    }
    static const std::optional<std::string>& applicationFilterTitle(const C& c) {
        return c.applicationFilterTitle_;
    }
    static void setApplicationFilter(C& c, std::optional<std::string> filter,
                                     std::optional<std::string> title = std::nullopt) {
        c.applicationFilter_ = std::move(filter);
        c.applicationFilterTitle_ = std::move(title);
    }
    static bool sessionStartedWithApplicationFilter(const C& c) {
        return c.sessionStartedWithApplicationFilter_;
    }
    static bool hasViewportForScope(const C& c, const SwitchScope& scope) {
        return c.viewportsByScope_.find(scope) != nullptr;
    }
    static bool hasViewportBeforeSearch(const C& c) { return c.viewportBeforeSearch_.has_value(); }
    static bool retainsRailDuringSearch(const C& c) { return c.retainsRailDuringSearch_; }
    static const std::optional<SwitchTargetIdentity>& retainedRailScopeTargetIdentity(const C& c) {
        return c.retainedRailScopeTargetIdentity_;
    }
    static std::int64_t applicationSearchGeneration(const C& c) {
        return c.applicationSearchGeneration_;
    }
    static bool sessionHasScreenRecordingPermission(const C& c) {
        return c.sessionHasScreenRecordingPermission_;
    }
    static bool outsideClickMonitoringHoldsSessionOpen(const C& c) {
        return c.outsideClickMonitoringHoldsSessionOpen_;
    }
    static bool hasOutsideClickMonitors(const C& c) {
        return c.globalOutsideClickMonitor_ || c.localOutsideClickMonitor_ || c.resignKeyObserver_;
    }
    static bool hasPointerMonitors(const C& c) {
        return c.globalMouseMonitor_ || c.localMouseMonitor_;
    }
    static bool hasTabVisitSnapshots(const C& c) { return c.tabVisitSnapshots_ != nullptr; }
    static SwitchSession* session(C& c) { return c.session_ ? &*c.session_ : nullptr; }
    static void setOpenApplicationMenu(C& c, std::shared_ptr<OverlayMenu> menu) {
        c.openApplicationMenu_ = std::move(menu);
    }
    static void setDraggingOverlay(C& c, bool dragging) { c.isDraggingOverlay_ = dragging; }
    static const KeyboardShortcut& overlaySearchShortcut(const C& c) {
        return c.overlaySearchShortcut_;
    }
    static const std::optional<KeyboardShortcut>& overlayRowsShortcut(const C& c) {
        return c.overlayRowsShortcut_;
    }
    static const std::optional<KeyboardShortcut>& overlayGroupToggleShortcut(const C& c) {
        return c.overlayGroupToggleShortcut_;
    }
};

}  // namespace vorsett
