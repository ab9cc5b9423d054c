#include "modes/IntegrationDiagnostics.h"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "control/MacWindowActivationSystem.h"
#include "control/ShortcutInterceptor.h"
#include "control/SwitcherPanelController.h"
#include "control/SystemHotKeySuspension.h"
#include "control/WindowActivator.h"
#include "integrations/ApplicationIntegrations.h"
#include "inventory/MRUStore.h"
#include "inventory/PrivateAPIBridge.h"
#include "inventory/WindowTracker.h"
#include "modes/PermissionManager.h"
#include "platform/Accessibility.h"
#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/ScreenCapture.h"
#include "platform/Screens.h"
#include "platform/UserDefaults.h"
#include "previews/PreviewCache.h"
#include "settings/AppSettings.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

namespace {

constexpr std::string_view completedWelcomeKey = "completedWelcome";

const Logger& diagnosticsLog() {
    static const Logger log{"IntegrationDiagnostics"};
    return log;
}

// A window the probe and the capture check may use: one the user could see
// without first bringing it back from the Dock, another application or
// another Space.
bool isPlainlyReachable(const WindowModel& window) {
    return window.state.isDisjoint(
        {WindowState::minimized(), WindowState::hidden(), WindowState::otherSpace()});
}

// The three functions exact activation needs: the process of a process
// identifier, bringing a process forward with one window, and posting the
// event that makes that window key.
bool exactActivationBridgeIsComplete(const PrivateAPIBridge& bridge) {
    return bridge.functions.getProcess && bridge.functions.setFrontProcess &&
           bridge.functions.postEvent;
}

std::string probeStatusName(WindowActivationResult result) {
    switch (result) {
        case WindowActivationResult::activated:
            return "passed";
        case WindowActivationResult::failed:
            return "failed";
        case WindowActivationResult::unconfirmed:
            return "unconfirmed";
        case WindowActivationResult::superseded:
            return "superseded";
    }
    return "failed";
}

}  // namespace

nlohmann::json IntegrationDiagnosticsResult::toJson() const {
    return nlohmann::json{
        {"accessibilityPermission", accessibilityPermission},
        {"screenRecordingPermission", screenRecordingPermission},
        {"previewCaptureStatus", previewCaptureStatus},
        {"shareableWindowCount", shareableWindowCount},
        {"matchedWindowCount", matchedWindowCount},
        {"exactActivationBridgeAvailable", exactActivationBridgeAvailable},
        {"exactActivationProbeStatus", exactActivationProbeStatus},
        {"eventTapAvailable", eventTapAvailable},
        {"launchAtLoginStatus", launchAtLoginStatus},
        {"welcomeCompleted", welcomeCompleted},
        {"displayCount", displayCount},
        {"trackedWindowCount", trackedWindowCount},
        {"minimizedWindowCount", minimizedWindowCount},
        {"hiddenWindowCount", hiddenWindowCount},
        {"fullscreenWindowCount", fullscreenWindowCount},
        {"otherSpaceWindowCount", otherSpaceWindowCount},
        {"tabsAvailable", tabsAvailable},
        {"windowManagerAvailable", windowManagerAvailable},
    };
}

// Everything one run builds and finds, held by the work it schedules and
// released when the last of that work has run. Main queue only.
struct IntegrationDiagnostics::Run {
    ModeCompletion completion;
    std::shared_ptr<UserDefaults> suite;
    std::shared_ptr<AppSettings> suiteSettings;
    std::shared_ptr<PermissionManager> permissions;
    std::shared_ptr<PreviewCache> previewCache;
    std::shared_ptr<WindowActivator> activator;
    std::shared_ptr<ApplicationCatalog> catalog;
    std::shared_ptr<SwitcherPanelController> panelController;
    std::shared_ptr<ShortcutInterceptor> interceptor;
    // Kept until the probe has its answer.
    std::shared_ptr<WindowActivator> probeActivator;

    // The first finishing path sets it; every later one does nothing.
    bool finished = false;
    // Set when the checks start on the tracked windows: by the tracker's
    // first reading or by its deadline, whichever comes first.
    bool windowsChecked = false;
    // Set when the tracker's first reading has ended.
    bool firstReadingEnded = false;
    std::int64_t shareableWindowCount = 0;
    std::int64_t matchedWindowCount = 0;
    bool eventTapAvailable = false;
    std::string probeStatus = "notRequested";
    // The tracked windows at the settling point, most recent first: the
    // probe, the capture check and every count use this one list.
    std::vector<WindowModel> windows;

    explicit Run(ModeCompletion done) : completion(std::move(done)) {}
};

IntegrationDiagnostics::IntegrationDiagnostics(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), store_(std::make_shared<MRUStore>()) {
    if (!dependencies_.writeResult) {
        dependencies_.writeResult = [](const nlohmann::json& result) { writeJsonResult(result); };
    }
    WindowTracker::Environment environment;
    environment.privateBridge = PrivateAPIBridge::shared();
    // The integrations read the chat applications as the program's tracker does; the
    // profile symbols seen are not stored into any settings.
    environment.integrations = std::make_shared<ApplicationIntegrations>();
    // The mode's suite starts empty, so the tracker reads the program's
    // default settings: its own defaults serve.
    tracker_ = WindowTracker::make(store_, {}, std::move(environment));
}

IntegrationDiagnostics::~IntegrationDiagnostics() = default;

std::string IntegrationDiagnostics::launchAtLoginStatusName(std::int64_t status) {
    switch (status) {
        case 0:
            return "notRegistered";
        case 1:
            return "enabled";
        case 2:
            return "requiresApproval";
        case 3:
            return "notFound";
        default:
            return "unknown";
    }
}

void IntegrationDiagnostics::run(ModeCompletion completion) {
    VORSETT_ASSERT_MAIN_QUEUE();
    auto run = std::make_shared<Run>(std::move(completion));
    run->suite = makeModeSuite(CommandLineModeKind::diagnostics);
    run->suiteSettings = std::make_shared<AppSettings>(run->suite);
    run->permissions = std::make_shared<PermissionManager>(dependencies_.standardDefaults);
    run->previewCache = PreviewCache::make();

    WindowActivator::Configuration activation;
    activation.system = std::make_shared<MacWindowActivationSystem>(PrivateAPIBridge::shared());
    run->activator = WindowActivator::make(std::move(activation));
    run->catalog = std::make_shared<ApplicationCatalog>(
        runtime().makeQueue("app.quorvell.Vorsett.application-catalog", QualityOfService::utility),
        dependencies_.applicationRoots);

    SwitcherPanelController::Dependencies panel;
    panel.tracker = tracker_;
    panel.activator = run->activator;
    panel.previewCache = run->previewCache;
    panel.settings = run->suiteSettings;
    panel.permissions = run->permissions;
    panel.applicationCatalog = run->catalog;
    panel.hiddenSurfaceReleaseDelay = 10;
    panel.surfaceFactory = dependencies_.surfaceFactory;
    panel.screens = dependencies_.screens;
    panel.eventMonitors = dependencies_.eventMonitors;
    run->panelController = SwitcherPanelController::make(std::move(panel));

    // Hot keys an earlier run left suspended (it crashed between starting the
    // tap and stopping it) are the user's again before this run starts a tap.
    auto hotKeys = SystemHotKeySuspension::overPrivateFunctions(
        PrivateAPIBridge::shared()->functions, dependencies_.standardDefaults);
    hotKeys->restoreSuspendedHotKeys();
    ShortcutInterceptor::Dependencies interception;
    interception.panelController = run->panelController;
    interception.settings = run->suiteSettings;
    interception.systemHotKeys = hotKeys;
    run->interceptor = ShortcutInterceptor::make(std::move(interception));

    tracker_->startTracking();
    runtime().mainQueue()->asyncAfter(settlingDelay,
                                      [self = shared_from_this(), run] { self->settle(run); });
}

void IntegrationDiagnostics::settle(const std::shared_ptr<Run>& run) {
    VORSETT_ASSERT_MAIN_QUEUE();
    // While the resident instance runs its tap, it holds the shortcuts and a
    // tap of the self-test's own could not take them: the desktop gives the
    // program its tap, and the refusal would blame another program.
    const std::optional<bool> residentTap =
        dependencies_.residentEventTap ? dependencies_.residentEventTap() : std::nullopt;
    if (residentTap == true) {
        diagnosticsLog().log(
            "The resident instance holds the shortcuts and its event tap runs; the self-test "
            "does not take them from it");
        run->eventTapAvailable = true;
    } else {
        run->eventTapAvailable = run->interceptor->start();
        run->interceptor->stop();
        if (!run->eventTapAvailable && residentTap == false) {
            diagnosticsLog().log(
                "The resident instance runs without its event tap; the self-test's could not "
                "be made either");
        }
    }
    // What the desktop holds is counted as a switch would see it: the tracker
    // merges the windows on screen into its store first. Its first full
    // reading can take longer than the settling time on a busy desktop with
    // applications' trees to read, and the store would still be empty.
    std::weak_ptr<IntegrationDiagnostics> weak = weak_from_this();
    tracker_->requestSwitchSnapshot([weak, run] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        run->firstReadingEnded = true;
        if (run->finished) {
            // The report went out without waiting for the tracker; it can
            // be stopped now that it answers.
            self->tracker_->stopTracking();
            return;
        }
        self->checkWindows(run);
    });
    runtime().mainQueue()->asyncAfter(firstReadingTimeout, [weak, run] {
        auto self = weak.lock();
        if (!self || run->windowsChecked) {
            return;
        }
        diagnosticsLog().log(fmt::format(
            "The window tracker's first reading did not end within {} s; the checks use the "
            "{} windows it had merged",
            firstReadingTimeout, self->store_->orderedWindows().size()));
        self->checkWindows(run);
    });
}

void IntegrationDiagnostics::checkWindows(const std::shared_ptr<Run>& run) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (run->finished || run->windowsChecked) {
        return;
    }
    run->windowsChecked = true;
    run->windows = store_->orderedWindows();
    probeActivation(run);
}

void IntegrationDiagnostics::probeActivation(const std::shared_ptr<Run>& run) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!hasSwitch(dependencies_.arguments, probeActivationSwitch)) {
        run->probeStatus = "notRequested";
        checkPreviewCapture(run);
        return;
    }
    std::shared_ptr<const PrivateAPIBridge> bridge = PrivateAPIBridge::shared();
    if (!exactActivationBridgeIsComplete(*bridge)) {
        run->probeStatus = "bridgeUnavailable";
        checkPreviewCapture(run);
        return;
    }
    auto system = std::make_shared<MacWindowActivationSystem>(bridge);
    // Only the window that already has the focus qualifies, so the probe
    // runs the whole activation path without moving the focus.
    const WindowModel* probeWindow = nullptr;
    for (const WindowModel& window : run->windows) {
        if (isPlainlyReachable(window) &&
            system->focusedWindowMatches(window) == WindowActivationResult::activated) {
            probeWindow = &window;
            break;
        }
    }
    if (probeWindow == nullptr) {
        run->probeStatus = "noEligibleWindow";
        checkPreviewCapture(run);
        return;
    }
    WindowActivator::Configuration configuration;
    configuration.system = system;
    run->probeActivator = WindowActivator::make(std::move(configuration));
    std::weak_ptr<IntegrationDiagnostics> weak = weak_from_this();
    run->probeActivator->activate(*probeWindow, [weak, run](WindowActivationResult result) {
        run->probeStatus = probeStatusName(result);
        if (auto self = weak.lock()) {
            self->checkPreviewCapture(run);
        }
    });
}

void IntegrationDiagnostics::checkPreviewCapture(const std::shared_ptr<Run>& run) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!screenCapture().preflightAccess()) {
        finish(run, "permissionMissing");
        return;
    }
    ShareableContentOptions options;
    options.excludesDesktopWindows = false;
    options.onScreenWindowsOnly = false;
    std::weak_ptr<IntegrationDiagnostics> weak = weak_from_this();
    std::weak_ptr<Run> weakRun = run;
    screenCapture().requestShareableContent(
        options, [weak, weakRun](std::optional<ShareableContent> content,
                                 std::optional<ScreenCaptureError>) {
            // The answer may come on any thread; the run's state is the main
            // queue's.
            std::optional<std::vector<std::uint32_t>> numbers;
            if (content) {
                numbers.emplace();
                for (const ShareableWindow& window : content->windows) {
                    numbers->push_back(window.windowID);
                }
            }
            runtime().mainQueue()->async([weak, weakRun, numbers = std::move(numbers)] {
                auto self = weak.lock();
                auto run = weakRun.lock();
                if (self && run) {
                    self->shareableContentDidArrive(run, numbers);
                }
            });
        });
    // The deadline holds the run, so it ends even when nothing else answers.
    std::weak_ptr<IntegrationDiagnostics> weakSelf = weak_from_this();
    runtime().mainQueue()->asyncAfter(previewCheckTimeout, [weakSelf, run] {
        if (auto self = weakSelf.lock()) {
            self->finish(run, "timedOut");
        }
    });
}

void IntegrationDiagnostics::shareableContentDidArrive(
    const std::shared_ptr<Run>& run, std::optional<std::vector<std::uint32_t>> windowNumbers) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (run->finished) {
        return;
    }
    if (!windowNumbers) {
        finish(run, "shareableContentUnavailable");
        return;
    }
    const std::set<std::uint32_t> shareable(windowNumbers->begin(), windowNumbers->end());
    run->shareableWindowCount = static_cast<std::int64_t>(shareable.size());
    std::vector<std::size_t> matched;
    for (std::size_t index = 0; index < run->windows.size(); ++index) {
        if (shareable.count(run->windows[index].captureWindowIdentifier) != 0) {
            matched.push_back(index);
        }
    }
    run->matchedWindowCount = static_cast<std::int64_t>(matched.size());
    auto chosen = std::find_if(matched.begin(), matched.end(), [&](std::size_t index) {
        return isPlainlyReachable(run->windows[index]);
    });
    if (chosen == matched.end()) {
        finish(run, "noEligibleWindow");
        return;
    }
    std::weak_ptr<IntegrationDiagnostics> weak = weak_from_this();
    std::weak_ptr<Run> weakRun = run;
    auto finishWeakly = [weak, weakRun](const char* status) {
        auto self = weak.lock();
        auto strongRun = weakRun.lock();
        if (self && strongRun) {
            self->finish(strongRun, status);
        }
    };
    PreviewCache::PreviewRequest request;
    request.windows = run->windows;
    request.selectedIndex = static_cast<std::ptrdiff_t>(*chosen);
    request.previewsEnabled = true;
    request.canCapture = true;
    request.maximumSize = Size{previewWidth, previewHeight};
    request.onChange = [finishWeakly] { finishWeakly("unavailableForCurrentWindows"); };
    request.onPreview = [finishWeakly](const WindowIdentity&) { finishWeakly("passed"); };
    // A window that cannot be captured, or whose stored image is still fresh,
    // queues nothing: the deadline then ends the run.
    run->previewCache->requestPreview(std::move(request));
}

IntegrationDiagnostics::Result IntegrationDiagnostics::gatherResult(
    const Run& run, std::string previewCaptureStatus) const {
    Result result;
    result.accessibilityPermission = Installed<Accessibility>::get().isProcessTrusted();
    result.screenRecordingPermission = screenCapture().preflightAccess();
    result.previewCaptureStatus = std::move(previewCaptureStatus);
    result.shareableWindowCount = run.shareableWindowCount;
    result.matchedWindowCount = run.matchedWindowCount;
    result.exactActivationBridgeAvailable =
        exactActivationBridgeIsComplete(*PrivateAPIBridge::shared());
    result.exactActivationProbeStatus = run.probeStatus;
    result.eventTapAvailable = run.eventTapAvailable;
    result.launchAtLoginStatus = launchAtLoginStatusName(
        dependencies_.launchAtLoginServiceStatus ? dependencies_.launchAtLoginServiceStatus() : 0);
    result.welcomeCompleted = dependencies_.standardDefaults &&
                              dependencies_.standardDefaults->boolForKey(completedWelcomeKey);
    result.displayCount = dependencies_.screens
                              ? static_cast<std::int64_t>(dependencies_.screens->screens().size())
                              : 0;
    result.trackedWindowCount = static_cast<std::int64_t>(run.windows.size());
    for (const WindowModel& window : run.windows) {
        result.minimizedWindowCount += window.state.contains(WindowState::minimized()) ? 1 : 0;
        result.hiddenWindowCount += window.state.contains(WindowState::hidden()) ? 1 : 0;
        result.fullscreenWindowCount += window.state.contains(WindowState::fullscreen()) ? 1 : 0;
        result.otherSpaceWindowCount += window.state.contains(WindowState::otherSpace()) ? 1 : 0;
    }
    result.tabsAvailable = dependencies_.tabsAvailable && dependencies_.tabsAvailable();
    result.windowManagerAvailable =
        !dependencies_.windowManagerAvailable || dependencies_.windowManagerAvailable();
    return result;
}

void IntegrationDiagnostics::finish(const std::shared_ptr<Run>& run,
                                    std::string previewCaptureStatus) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (run->finished) {
        return;
    }
    run->finished = true;
    // Close the private panel's session as the interceptor does when it stops.
    run->panelController->cancelApplicationMenuTracking();
    run->panelController->endSession();
    if (auto sessionDidEnd = run->panelController->sessionDidEnd()) {
        sessionDidEnd();
    }
    const Result result = gatherResult(*run, std::move(previewCaptureStatus));
    // Stopping the tracker waits for its queue, which a tracker stuck in its
    // first reading never frees: it is stopped once that reading ends.
    if (run->firstReadingEnded) {
        tracker_->stopTracking();
    }
    dependencies_.writeResult(result.toJson());
    run->suite->removePersistentDomain(modeSuiteName(CommandLineModeKind::diagnostics));
    // The deadline may still hold the run until the process ends, after the
    // desktop's services are gone; the parts that use them go now.
    run->interceptor.reset();
    run->panelController.reset();
    run->probeActivator.reset();
    run->activator.reset();
    run->catalog.reset();
    run->previewCache.reset();
    run->completion();
}

}  // namespace vorsett
