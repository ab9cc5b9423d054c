#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "modes/CommandLineMode.h"

namespace vorsett {

class MRUStore;
class OverlayEventMonitors;
class PanelSurfaceFactory;
class Screens;
class UserDefaults;
class WindowTracker;

// What the self-test found, one member per finding.
struct IntegrationDiagnosticsResult {
    bool accessibilityPermission = false;
    bool screenRecordingPermission = false;
    std::string previewCaptureStatus;
    std::int64_t shareableWindowCount = 0;
    std::int64_t matchedWindowCount = 0;
    bool exactActivationBridgeAvailable = false;
    std::string exactActivationProbeStatus;
    bool eventTapAvailable = false;
    std::string launchAtLoginStatus;
    bool welcomeCompleted = false;
    std::int64_t displayCount = 0;
    std::int64_t trackedWindowCount = 0;
    std::int64_t minimizedWindowCount = 0;
    std::int64_t hiddenWindowCount = 0;
    std::int64_t fullscreenWindowCount = 0;
    std::int64_t otherSpaceWindowCount = 0;
    // Whether applications' own accessibility trees can be read, which is what
    // makes their tabs and documents targets. Without them (no accessibility
    // bus on the desktop) only whole windows are listed.
    bool tabsAvailable = false;
    // Whether a window manager that follows the EWMH hints runs. Without one
    // no window is listed or switched to.
    bool windowManagerAvailable = true;

    nlohmann::json toJson() const;
};

// The self-test behind "--diagnostics": checks the program's integration
// with the desktop it runs on (permissions, the window list and its capture,
// exact activation, the event tap, the login item, the welcome state and the
// shape of the window inventory) over private copies of the switcher's parts,
// and prints one JSON document. Main queue only; it never blocks, waiting
// only through work scheduled on the main queue.
class IntegrationDiagnostics : public std::enable_shared_from_this<IntegrationDiagnostics> {
  public:
    using Result = IntegrationDiagnosticsResult;

    struct Dependencies {
        // The whole command line, read for "--probe-activation".
        std::vector<std::string> arguments;
        // The user's own defaults: the welcome state is read there and the
        // record of suspended system hot keys restored.
        std::shared_ptr<UserDefaults> standardDefaults;
        // The overlay's window system for the private panel controller,
        // which the self-test never shows.
        std::shared_ptr<Screens> screens;
        std::shared_ptr<PanelSurfaceFactory> surfaceFactory;
        std::shared_ptr<OverlayEventMonitors> eventMonitors;
        std::vector<std::string> applicationRoots;
        // The login item's registration as a raw status: 0 not registered,
        // 1 enabled, 2 waiting for approval, 3 not found.
        std::function<std::int64_t()> launchAtLoginServiceStatus;
        std::function<bool()> tabsAvailable;
        // Absent on a desktop whose windows need no window manager to be listed.
        std::function<bool()> windowManagerAvailable;
        // Whether the program's resident instance on the same display runs
        // its event tap (it holds the shortcuts then); nothing when no
        // resident instance answers.
        std::function<std::optional<bool>()> residentEventTap;
        // Where the document goes; standard output when empty.
        std::function<void(const nlohmann::json&)> writeResult;
    };

    // The tracker gets this long to read the desktop before the checks run.
    static constexpr double settlingDelay = 1.0;
    // The tracker's first full reading gets this long after settling; past
    // it the checks run on the windows it has merged so far, so a tracker
    // that never finishes cannot keep the self-test from ending.
    static constexpr double firstReadingTimeout = 20.0;
    // The window list and the capture must both answer within this time.
    static constexpr double previewCheckTimeout = 5.0;
    // The size of the preview the capture check asks for.
    static constexpr double previewWidth = 960;
    static constexpr double previewHeight = 640;
    static constexpr std::string_view probeActivationSwitch = "--probe-activation";

    // Builds the mode's own tracker (not started) over a new recency store.
    explicit IntegrationDiagnostics(Dependencies dependencies);
    ~IntegrationDiagnostics();

    // Returns at once; the checks continue on the main queue. The completion
    // runs exactly once: after the document was written and the suite wiped,
    // or at once when the suite cannot be opened.
    void run(ModeCompletion completion);

    // "notRegistered", "enabled", "requiresApproval", "notFound", else
    // "unknown".
    static std::string launchAtLoginStatusName(std::int64_t status);

    const std::shared_ptr<WindowTracker>& tracker() const { return tracker_; }

  private:
    struct Run;

    void settle(const std::shared_ptr<Run>& run);
    // Runs the checks on the windows the store holds; once per run.
    void checkWindows(const std::shared_ptr<Run>& run);
    void probeActivation(const std::shared_ptr<Run>& run);
    void checkPreviewCapture(const std::shared_ptr<Run>& run);
    void shareableContentDidArrive(const std::shared_ptr<Run>& run,
                                   std::optional<std::vector<std::uint32_t>> windowNumbers);
    void finish(const std::shared_ptr<Run>& run, std::string previewCaptureStatus);
    Result gatherResult(const Run& run, std::string previewCaptureStatus) const;

    Dependencies dependencies_;
    std::shared_ptr<MRUStore> store_;
    std::shared_ptr<WindowTracker> tracker_;
};

}  // namespace vorsett
