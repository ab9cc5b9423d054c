#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/SwitcherPanelController.h"

namespace vorsett {

// Reads the controller's private state that no command or callback shows,
// and reaches the two hand-off steps a test must time itself.
class SwitcherPanelControllerTestApi {
  public:
    using C = SwitcherPanelController;

    static bool preparationIsRunning(const C& c) { return c.preparation_.isRunning(); }
    static std::int64_t preparationGeneration(const C& c) { return c.preparation_.generation(); }
    static std::size_t preparationCallbackCount(const C& c) {
        return c.preparation_.callbackCount();
    }
    static const std::vector<PendingSessionAction>& pendingSessionActions(const C& c) {
        return c.preparation_.actions();
    }
    static bool hasPreparedSession(const C& c) { return c.preparedSession_.has(); }
    static bool hasOverlayOpen(const C& c) { return c.overlayOpen_.has_value(); }
    static bool hasDisplayLink(const C& c) { return c.overlayDisplayLink_ != nullptr; }
    static bool hasPendingSurfaceRelease(const C& c) { return c.panels_->hasPendingRelease(); }
    static std::vector<std::uint32_t> additionalDisplays(const C& c) {
        return c.panels_->keptDisplays();
    }
    static std::shared_ptr<PanelSurface> additionalSurface(const C& c, std::uint32_t display) {
        return c.panels_->kept(display);
    }
    // The bundle identifier the controller narrows to; empty for an
    // application known by its process only.
    static std::optional<std::string> applicationFilter(const C& c) {
        if (!c.applicationFilter_) {
            return std::nullopt;
        }
        return c.applicationFilter_->bundleIdentifier;
    }
    static std::optional<ProcessIdentifier> applicationFilterProcess(const C& c) {
        return c.applicationFilter_ ? c.applicationFilter_->processIdentifier : std::nullopt;
    }
    static const std::optional<std::string>& applicationFilterTitle(const C& c) {
        return c.applicationFilterTitle_;
    }
    static bool sessionStartedWithApplicationFilter(const C& c) {
        return c.sessionStartedWithApplicationFilter_;
    }
    static bool hasViewportForScope(const C& c, const SwitchScope& scope) {
        return c.viewportsByScope_.find(scope) != nullptr;
    }
    static bool hasViewportBeforeSearch(const C& c) {
        return c.searchRetention_.viewportBeforeSearch().has_value();
    }
    static bool retainsRailDuringSearch(const C& c) { return c.searchRetention_.retainsRail(); }
    static const std::optional<SwitchTargetIdentity>& retainedRailScopeTargetIdentity(const C& c) {
        return c.searchRetention_.railScopeTargetIdentity();
    }
    static std::int64_t applicationSearchGeneration(const C& c) {
        return c.searchRetention_.applicationSearchGeneration();
    }
    static bool sessionHasScreenRecordingPermission(const C& c) {
        return c.sessionHasScreenRecordingPermission_;
    }
    static bool outsideClickMonitoringHoldsSessionOpen(const C& c) {
        return c.outsideClickMonitoringHoldsSessionOpen_;
    }
    static bool hasOutsideClickMonitors(const C& c) { return c.monitors_.holdsOpen(); }
    static bool hasPointerMonitors(const C& c) { return c.monitors_.followsPointer(); }
    static bool hasTabVisitSnapshots(const C& c) { return c.tabVisitSnapshots_ != nullptr; }
    static std::optional<Screen> screenUnderPointer(const C& c) { return c.screenUnderPointer(); }
    // The activation and the launch a commit hands over to, without a
    // session in front of them (two activations racing, a launch failing).
    static void activateTarget(C& c, const WindowModel& window, bool fromSearch) {
        c.activateTarget(window, fromSearch);
    }
    static void openApplication(C& c, const InstalledApplication& application, bool fromSearch) {
        c.openApplication(application, fromSearch);
    }
    static const KeyboardShortcut& overlaySearchShortcut(const C& c) { return c.keys_.search; }
    static const std::optional<KeyboardShortcut>& overlayRowsShortcut(const C& c) {
        return c.keys_.rows;
    }
    static const std::optional<KeyboardShortcut>& overlayGroupToggleShortcut(const C& c) {
        return c.keys_.groupToggle;
    }
};

}  // namespace vorsett
