#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/ListViewportRules.h"
#include "control/MacWindowActivationSystem.h"
#include "control/SwitcherPanelController.h"
#include "control/WindowActivator.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/PermissionProviding.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "platform/sim/SimulatedScreens.h"
#include "previews/PreviewCache.h"
#include "settings/AppSettings.h"
#include "support/RecordingPanelSurface.h"
#include "support/SwitcherPanelControllerTestApi.h"
#include "support/TrackerWorld.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett::test {

// Answers the permission questions as the test sets them.
class FixedPermissions final : public PermissionProviding {
  public:
    bool accessibility = true;
    bool screenRecording = false;

    bool isAccessibilityGranted() const override { return accessibility; }
    bool isScreenRecordingGranted() const override { return screenRecording; }
    void requestAccessibility() override {}
    void requestScreenRecording() override {}
};

// A screen of the simulated desktop with a display number.
inline Screen numberedScreen(std::uint32_t display, const Rect& frame) {
    Screen screen = SimulatedScreens::screen(frame, 25);
    screen.name = "Display " + std::to_string(display);
    screen.displayIdentifier = display;
    return screen;
}

// The panel controller as the program wires it, over a tracked simulated
// desktop in virtual time, with recording panels. Build the desktop, then
// `make` (which starts the tracker) and drive the controller.
struct ControllerWorld : TrackerWorld {
    std::shared_ptr<RecordingAccessibilityAnnouncer> announcer =
        std::make_shared<RecordingAccessibilityAnnouncer>();
    ScopedInstall<AccessibilityAnnouncer> installedAnnouncer{announcer};
    std::shared_ptr<UserDefaults> defaults = UserDefaults::makeVolatile("controller");
    std::shared_ptr<AppSettings> appSettings = std::make_shared<AppSettings>(defaults);
    std::shared_ptr<FixedPermissions> permissions = std::make_shared<FixedPermissions>();
    std::shared_ptr<SimulatedScreens> screens = std::make_shared<SimulatedScreens>(
        std::vector<Screen>{numberedScreen(1, Rect{0, 0, 1440, 900})});
    std::shared_ptr<ManualEventMonitors> monitors = std::make_shared<ManualEventMonitors>();
    std::shared_ptr<RecordingSurfaceFactory> factory =
        std::make_shared<RecordingSurfaceFactory>(screens);
    std::shared_ptr<PreviewCache> previewCache;
    std::shared_ptr<ApplicationCatalog> catalog;
    std::shared_ptr<WindowActivator> activator;
    std::shared_ptr<SwitcherPanelController> controller;
    LogCapture log;

    // What the controller reported.
    std::vector<std::pair<OverlayOpenOutcome, double>> outcomes;
    std::vector<SwitchRecord> records;
    int sessionDidEndCount = 0;
    int sessionDidPresentCount = 0;
    // What `shortcutSessionIsActive` answers; nothing leaves it unset.
    std::optional<bool> shortcutActive;

    // The windows and processes `addSingleWindowApplications` made, by title.
    std::map<std::string, WindowNumber> numbers;
    std::map<std::string, ProcessIdentifier> processes;

    ControllerWorld() { runtime->setConcurrentWaits(true); }

    struct FrontApplication {
        ProcessIdentifier process = 0;
        std::vector<WindowNumber> windows;
    };

    // Starts `name` with these windows, makes it frontmost and focuses its
    // last window, and lets the tracker see it.
    FrontApplication addFrontApplication(const std::string& name,
                                         const std::vector<WindowSpec>& windows) {
        FrontApplication added{addApp(*desktop, name), {}};
        for (const WindowSpec& window : windows) {
            added.windows.push_back(desktop->addWindow(added.process, window));
        }
        desktop->activate(added.process);
        if (!added.windows.empty()) {
            desktop->focus(added.windows.back());
        }
        runtime->runUntilIdle();
        return added;
    }

    // For each title in order, an application "App<title>" with one window of
    // that title, made frontmost and focused, so the last title is the most
    // recent. Window left edges start at `firstX` and step by `stepX`.
    void addSingleWindowApplications(const std::vector<std::string>& titles, double firstX = 100,
                                     double stepX = 0) {
        double x = firstX;
        for (const std::string& title : titles) {
            const FrontApplication added = addFrontApplication("App" + title, {titled(title, x)});
            numbers[title] = added.windows.front();
            processes[title] = added.process;
            x += stepX;
        }
    }

    // Whether `make` starts the tracker; a world that does not is a program
    // whose tracker has not read the desktop yet.
    bool startsTracking = true;

    // Starts the tracker and builds the controller. `configure` may replace
    // dependencies before construction.
    SwitcherPanelController& make(
        std::function<void(SwitcherPanelController::Dependencies&)> configure = nullptr) {
        if (startsTracking) {
            start();
        } else {
            TrackerWorld::make();
        }
        previewCache = PreviewCache::make();
        catalog = std::make_shared<ApplicationCatalog>(
            runtime->makeQueue("catalog", QualityOfService::userInitiated),
            std::vector<std::string>{});
        WindowActivator::Configuration activation;
        activation.system = std::make_shared<MacWindowActivationSystem>(
            std::make_shared<PrivateAPIBridge>(desktop->privateFunctions()->resolve()));
        activator = WindowActivator::make(std::move(activation));

        SwitcherPanelController::Dependencies dependencies;
        dependencies.tracker = tracker;
        dependencies.activator = activator;
        dependencies.previewCache = previewCache;
        dependencies.settings = appSettings;
        dependencies.permissions = permissions;
        dependencies.applicationCatalog = catalog;
        dependencies.surfaceFactory = factory;
        dependencies.screens = screens;
        dependencies.eventMonitors = monitors;
        if (configure) {
            configure(dependencies);
        }
        controller = SwitcherPanelController::make(std::move(dependencies));
        controller->setOverlayOpenDidEnd([this](OverlayOpenOutcome outcome, double seconds) {
            outcomes.emplace_back(outcome, seconds);
        });
        controller->setSwitchDidActivate([this](const SwitchRecord& r) { records.push_back(r); });
        controller->setSessionDidEnd([this] { sessionDidEndCount += 1; });
        controller->setSessionDidPresent([this] { sessionDidPresentCount += 1; });
        controller->setShortcutSessionIsActive([this] { return shortcutActive.value_or(true); });
        return *controller;
    }

    void run() { runtime->runUntilIdle(); }

    // Posts `name` on the default notification centre, as the system does
    // when the displays or the colours change, and lets it arrive.
    void postNotification(const std::string& name) {
        Installed<Workspace>::get().defaultNotificationCenter().post(Notification{name, {}});
        run();
    }

    std::shared_ptr<RecordingPanelSurface> primary() const {
        return std::static_pointer_cast<RecordingPanelSurface>(controller->primarySurface());
    }

    // The titles of the session's rows, in order.
    std::vector<std::string> rowTitles() const {
        std::vector<std::string> titles;
        if (const SwitchSession* session = controller->session()) {
            for (const SwitchTarget& target : session->targets()) {
                if (const WindowModel* window = targetWindow(target)) {
                    titles.push_back(window->title);
                } else if (const ApplicationTarget* application = targetApplication(target)) {
                    titles.push_back(application->application.name);
                }
            }
        }
        return titles;
    }

    std::optional<std::string> selectedTitle() const {
        const SwitchSession* session = controller->session();
        if (!session) {
            return std::nullopt;
        }
        std::vector<std::string> titles = rowTitles();
        const int index = session->selectedIndex();
        if (index < 0 || index >= static_cast<int>(titles.size())) {
            return std::nullopt;
        }
        return titles[index];
    }

    // The title of the focused window of the frontmost application.
    std::optional<std::string> focusedTitle() const {
        auto front = desktop->frontmostProcess();
        if (!front) {
            return std::nullopt;
        }
        auto window = desktop->focusedWindow(*front);
        if (!window) {
            return std::nullopt;
        }
        for (const WindowModel& model : store->orderedWindows()) {
            if (model.identity.windowIdentifier == *window) {
                return model.title;
            }
        }
        return std::nullopt;
    }

    // Opens the overlay and lets the preparation finish.
    void open(SwitchDirection direction = SwitchDirection::forward) {
        controller->requestOverlayOpen(direction);
        run();
    }
};

// Whether the selected row lies wholly inside the list's visible part.
inline bool selectedRowIsInView(const ControllerWorld& world) {
    const SwitchSession& session = *world.controller->session();
    const ListViewportMeasure list = ListViewportMeasure::make(
        static_cast<std::int64_t>(session.targets().size()), session.sections(),
        session.showsTree(), world.appSettings->density() != Density::compact);
    const WindowListViewport& viewport = world.controller->viewport();
    const double top = list.rowTop(session.selectedIndex());
    return top >= viewport.offsetInPoints &&
           top + list.rowHeight <= viewport.offsetInPoints + list.visibleHeight(viewport);
}

}  // namespace vorsett::test
