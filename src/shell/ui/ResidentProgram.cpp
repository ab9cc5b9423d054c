#include "shell/ui/ResidentProgram.h"

#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "control/ui/QtOverlayEventMonitors.h"
#include "control/ui/QtOverlayMenu.h"
#include "control/ui/QtPanelSurface.h"
#include "inventory/MRUStore.h"
#include "inventory/WindowTracker.h"
#include "modes/CommandLineMode.h"
#include "modes/CrashDiagnostics.h"
#include "modes/PermissionManager.h"
#include "platform/CrashSignalReports.h"
#include "platform/DamagedFiles.h"
#include "platform/EventTap.h"
#include "platform/HeapSettings.h"
#include "platform/Installed.h"
#include "platform/PrivateDirectory.h"
#include "platform/ProcessInfo.h"
#include "platform/Strings.h"
#include "platform/ThreadRuntime.h"
#include "platform/XdgEmailComposer.h"
#include "platform/qt/QtImageDataDecoder.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/qt/QtScreens.h"
#include "previews/PreviewCache.h"
#include "settings/AppSettings.h"
#include "shell/AppController.h"
#include "shell/CommandLine.h"
#include "shell/DesktopChoice.h"
#include "shell/InstanceChannel.h"
#include "shell/InstanceStart.h"
#include "shell/LaunchAtLogin.h"
#include "shell/ProgramSwitcher.h"
#include "shell/ReplacementLaunch.h"
#include "shell/SingleInstance.h"
#include "shell/ui/DisplayLossExit.h"
#include "shell/ui/ProgramSetup.h"
#include "shell/ui/ProgramWindowOpening.h"
#include "shell/ui/QtApplicationHost.h"
#include "shell/ui/QtInstanceChannelServer.h"
#include "shell/ui/ResidentDesktop.h"
#include "shell/ui/TerminationSignals.h"
#include "shell/ui/X11ResidentDesktop.h"
#include "switching/ApplicationCatalog.h"
#include "windows/SettingsApplications.h"
#include "windows/SwitchStatisticsStore.h"

namespace vorsett {

namespace {

// How long a second start waits for the running instance to answer; it may
// be starting up itself on a busy machine.
constexpr double reopenAnswerTimeout = 15.0;
// How long a quit waits for a switch still under way; an application that
// does not answer holds the quit up no longer.
constexpr double switchFinishLimitAtQuit = 2.0;

// Where the resident switcher keeps what outlives a run.
struct ResidentFiles {
    std::filesystem::path autostartDirectory;
    std::filesystem::path statisticsFile;
    // The crash records of earlier runs and the store they go to; none when
    // no crash is recorded.
    std::optional<std::filesystem::path> pendingCrashes;
    std::optional<std::filesystem::path> diagnosticsDirectory;
};

// The user's own files, where the program keeps them.
ResidentFiles userFiles() {
    const std::optional<std::string> dataHome = environmentValue("XDG_DATA_HOME");
    const std::optional<std::string> home = environmentValue("HOME");
    ResidentFiles files;
    files.autostartDirectory =
        LaunchAtLoginManager::defaultAutostartDirectory(environmentValue("XDG_CONFIG_HOME"), home)
            .value_or(std::filesystem::path());
    files.statisticsFile = statisticsFileURLIn(SystemProcessInfo().applicationSupportDirectory());
    files.pendingCrashes = CrashSignalReports::defaultPendingDirectory(dataHome, home);
    files.diagnosticsDirectory = CrashDiagnostics::defaultDiagnosticsDirectory(dataHome, home);
    return files;
}

// A demonstration leaves every file of the user as it was: what it would
// keep (the login item, the usage counts) goes into a scratch folder that
// goes with it, and a crash of it records nothing.
ResidentFiles demonstrationFiles(const std::filesystem::path& scratch) {
    ResidentFiles files;
    files.autostartDirectory = scratch / "autostart";
    files.statisticsFile = scratch / "statistics.json";
    return files;
}

int runResident(int argc, char** argv, const std::vector<std::string>& arguments,
                TerminationSignals& terminationSignals, const DesktopMaker& makeDesktop,
                const ResidentFiles& files, std::optional<InstanceChannel> channel = std::nullopt) {
    // Installed before anything slow starts, so that a crash at any point of
    // the run leaves its report.
    if (files.pendingCrashes) {
        CrashSignalReports::install(*files.pendingCrashes, std::string(programVersion()),
                                    operatingSystemLine());
    }
    std::unique_ptr<QApplication> application = startToolkit(argc, argv);
    // The program lives in its status item: closing its last window (an
    // about panel, a message) does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    keepImageWorkerThreads();
    auto runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> installRuntime(runtime);
    QtMainLoop mainLoop(*runtime);
    auto qtScreens = std::make_shared<QtScreens>();
    QtHostPorts hostPorts(qtScreens);
    terminationSignals.watch();

    std::unique_ptr<ResidentDesktop> desktop = makeDesktop(runtime);
    if (!desktop) {
        return 1;
    }
    std::shared_ptr<UserDefaults> defaults = desktop->defaults();
    auto settings = std::make_shared<AppSettings>(defaults);
    auto permissions = std::make_shared<PermissionManager>(defaults);
    auto host = std::make_shared<QtApplicationHost>(
        [desktopPointer = desktop.get()] { return desktopPointer->panelTextColor(); });
    auto previewCache = PreviewCache::make();
    // The panel controller's callbacks reach the controller made after it.
    auto controllerSlot = std::make_shared<std::weak_ptr<AppController>>();
    // Quiet for a little longer than the overlay's hidden panels keep their
    // surfaces (10 s), so what they let go of is given back too.
    auto freedMemory = std::make_shared<FreedMemoryReturn>(runtime->mainQueue(), 12);

    ProgramSwitcher::Dependencies switcher;
    switcher.settings = settings;
    switcher.permissions = permissions;
    switcher.previewCache = previewCache;
    switcher.defaults = defaults;
    switcher.surfaceFactory = std::make_shared<QtPanelSurfaceFactory>(desktop->iconImages());
    switcher.screens = qtScreens;
    switcher.eventMonitors = std::make_shared<QtOverlayEventMonitors>();
    switcher.applicationRoots = desktop->applicationRoots();
    switcher.applicationIconLoader = desktop->applicationIconLoader();
    switcher.imageDecoder = std::make_shared<QtImageDataDecoder>();
    switcher.screenRecordingPermissionAtLaunch = permissions->isScreenRecordingGranted();
    ResidentDesktop* desktopPointer = desktop.get();
    switcher.secureInputEnabled = [desktopPointer] { return desktopPointer->secureInputEnabled(); };
    switcher.screenIsLocked = [] { return sessionScreenIsLocked(); };
    switcher.settingsRequested = [controllerSlot] {
        if (auto controller = controllerSlot->lock()) {
            controller->showSettings();
        }
    };
    switcher.switchDidActivate = [controllerSlot, freedMemory](const SwitchRecord& record) {
        freedMemory->workEnded();
        if (auto controller = controllerSlot->lock()) {
            controller->switchDidActivate(record);
        }
    };
    switcher.applicationOpenDidFail = [controllerSlot](const std::string& name,
                                                       const std::string& reason) {
        if (auto controller = controllerSlot->lock()) {
            controller->applicationOpenDidFail(name, reason);
        }
    };
    switcher.applicationMenu = [controllerSlot]() -> std::shared_ptr<OverlayMenu> {
        auto controller = controllerSlot->lock();
        return std::make_shared<QtOverlayMenu>(controller ? controller->makeStatusMenu()
                                                          : std::vector<MenuItemDescription>{});
    };

    SystemProcessInfo process;
    const std::map<std::string, std::string> variables = process.environment();
    auto variable = [&variables](const std::string& name) -> std::optional<std::string> {
        auto found = variables.find(name);
        return found != variables.end() ? std::optional<std::string>(found->second) : std::nullopt;
    };
    const std::optional<std::filesystem::path> executable = currentExecutable();

    auto launchAtLogin = std::make_shared<LaunchAtLoginManager>(
        files.autostartDirectory, executable.value_or(std::filesystem::path()));
    ProgramWindowOpening::Parts windowParts;
    windowParts.settings = settings;
    windowParts.permissions = permissions;
    windowParts.launchAtLogin = launchAtLogin;
    windowParts.previewCache = previewCache;
    windowParts.iconImages = desktop->iconImages();
    // Asked each time: the accessibility bus may answer after the program started.
    windowParts.tabsUnavailableReason = [desktop = desktop.get()] {
        return desktop->tabsUnavailableReason();
    };
    if (desktop->canAskApplicationsForTabs()) {
        windowParts.askApplicationsForTabs = [desktop = desktop.get()](bool on) {
            desktop->askApplicationsForTabs(on);
        };
    }
    windowParts.fileNotices = [] { return FileNotices::shared().all(); };
    windowParts.screenRecordingAtLaunch = switcher.screenRecordingPermissionAtLaunch;
    windowParts.controller = controllerSlot;
    std::weak_ptr<ApplicationHost> weakHost = host;
    windowParts.quit = [weakHost] {
        if (auto strong = weakHost.lock()) {
            strong->requestTermination();
        }
    };
    switcher.quitRequested = windowParts.quit;

    auto programSwitcher = std::make_shared<ProgramSwitcher>(std::move(switcher));
    desktop->watchSwitches([weakSwitcher = std::weak_ptr<ProgramSwitcher>(programSwitcher)] {
        auto strong = weakSwitcher.lock();
        return strong && strong->hasSwitchUnderWay();
    });
    desktop->watchInstalledApplications(
        [weakSwitcher = std::weak_ptr<ProgramSwitcher>(programSwitcher)] {
            if (auto strong = weakSwitcher.lock()) {
                strong->installedApplicationsChanged();
            }
        });
    windowParts.discordServerIconAvailability =
        [weakSwitcher = std::weak_ptr<ProgramSwitcher>(programSwitcher)] {
            auto strong = weakSwitcher.lock();
            return strong ? strong->tracker()->discordServerIconAvailability()
                          : DiscordServerIconAvailability::unavailable;
        };

    windowParts.openingScreen = [weakSwitcher = std::weak_ptr<ProgramSwitcher>(
                                     programSwitcher)]() -> std::optional<Screen> {
        auto strong = weakSwitcher.lock();
        return strong ? strong->panelController()->openingScreen() : std::nullopt;
    };

    // The inventory's windows as the overlay's next session would take them.
    windowParts.applicationListsTabs = [weakSwitcher =
                                            std::weak_ptr<ProgramSwitcher>(programSwitcher),
                                        settings](const std::string& bundleIdentifier) {
        auto strong = weakSwitcher.lock();
        if (!strong) {
            return false;
        }
        return overlayListsTabsOf(*strong->store()->orderedWindowRecords(), bundleIdentifier,
                                  [settings](const std::string& identifier) {
                                      return settings->eligibleWindowTabPresentation(identifier);
                                  });
    };

    windowParts.installedApplication =
        [weakSwitcher = std::weak_ptr<ProgramSwitcher>(programSwitcher)](
            const std::string& bundleIdentifier) -> std::optional<InstalledApplication> {
        auto strong = weakSwitcher.lock();
        return strong ? strong->applicationCatalog()->installedApplication(bundleIdentifier)
                      : std::nullopt;
    };
    windowParts.installedApplications = [weakSwitcher =
                                             std::weak_ptr<ProgramSwitcher>(programSwitcher)]() {
        auto strong = weakSwitcher.lock();
        return strong ? strong->applicationCatalog()->installedApplications()
                      : std::vector<InstalledApplication>{};
    };
    windowParts.locateInstalledApplication =
        [installed = windowParts.installedApplication](
            const std::string& bundleIdentifier) -> std::optional<std::string> {
        auto application = installed(bundleIdentifier);
        return application ? std::optional<std::string>(application->url) : std::nullopt;
    };

    AppController::Dependencies dependencies;
    dependencies.settings = settings;
    dependencies.permissions = permissions;
    dependencies.launchAtLogin = launchAtLogin;
    dependencies.switcher = programSwitcher;
    dependencies.windows = std::make_shared<ProgramWindowOpening>(std::move(windowParts));
    dependencies.host = host;
    dependencies.modes = std::make_shared<QtModeRunner>();
    dependencies.sentinel = desktop->sentinel();
    dependencies.previewCache = previewCache;
    dependencies.secureInputEnabled = [desktopPointer] {
        return desktopPointer->secureInputEnabled();
    };
    dependencies.screenIsLocked = [] { return sessionScreenIsLocked(); };
    dependencies.launchReplacement = [executable,
                                      arguments](ApplicationCoordinator::Completion done) {
        done(spawnReplacement({executable.value_or(std::filesystem::path()), arguments}));
    };
    dependencies.arguments = arguments;
    dependencies.operatingSystem = operatingSystemLine();
    dependencies.statisticsFile = files.statisticsFile;
    if (files.diagnosticsDirectory) {
        const std::optional<std::string> searchPath = variable("PATH");
        dependencies.crashDiagnostics = CrashDiagnostics::make(
            *files.diagnosticsDirectory, [searchPath]() -> std::shared_ptr<MailComposer> {
                return XdgEmailComposer::find(searchPath);
            });
    }
    if (files.pendingCrashes) {
        dependencies.pastDiagnosticPayloads = [pending = *files.pendingCrashes] {
            return pendingCrashPayloads(pending);
        };
    }
    std::shared_ptr<AppController> controller = AppController::make(std::move(dependencies));
    *controllerSlot = controller;
    // Later starts reach this instance through its channel.
    std::optional<QtInstanceChannelServer> channelServer;
    if (channel) {
        channelServer.emplace(std::move(*channel),
                              [weak = std::weak_ptr<AppController>(controller)](
                                  const std::string& request) -> std::string {
                                  auto strong = weak.lock();
                                  return strong ? strong->answerInstanceRequest(request)
                                                : std::string(InstanceChannel::unknownAnswer);
                              });
    }

    runtime->mainQueue()->async([controller, host, desktopPointer, freedMemory] {
        controller->finishLaunching();
        desktopPointer->didFinishLaunching(host);
        // What reading the desktop for the first time built and dropped.
        freedMemory->workEnded();
    });
    int status = 0;
    {
        // The end of the session (the X server going away) ends the program
        // through its termination steps too.
        DisplayLossExit displayLoss(
            [desktopPointer] { return desktopPointer->displayConnectionBroke(); },
            [controller] { controller->prepareForTermination(); },
            "vorsett: the display went away (the session ended); quitting.");
        status = QApplication::exec();
    }
    // A switch the user made just before the quit (or the end of the
    // session) finishes first, so that it is counted with the others.
    mainLoop.pumpUntil([&programSwitcher] { return !programSwitcher->isActivatingWindow(); },
                       switchFinishLimitAtQuit);
    controller->prepareForTermination();
    // Lets the work the stops queued for the main queue run while every
    // service it may touch is still there.
    mainLoop.pumpUntil([] { return false; }, 0.05);
    // Work still running on a worker (a tab read, an icon load) finishes
    // here, while the desktop's ports it reads through are still installed;
    // nothing runs after.
    runtime->shutDown();
    return status;
}

int runOnSimulatedDesktop(int argc, char** argv, const std::vector<std::string>& arguments) {
    TerminationSignals terminationSignals;
    chooseOffscreenPlatformWithoutDisplay();
    std::optional<TemporaryPrivateDirectory> scratch =
        TemporaryPrivateDirectory::make("vorsett-demonstration-");
    if (!scratch) {
        writeStandardError("vorsett: cannot make a scratch folder for the demonstration.");
        return 1;
    }
    return runResident(
        argc, argv, arguments, terminationSignals,
        [](std::shared_ptr<ThreadRuntime> runtime) {
            return makeSimulatedResidentDesktop(std::move(runtime));
        },
        demonstrationFiles(scratch->path()));
}

int runOnX11(int argc, char** argv, const std::vector<std::string>& arguments,
             const std::string& display) {
#ifdef VORSETT_HAS_X11
    // One resident instance per user and X server. A replacement started by
    // a relaunch waits until the instance it replaces has quit, so the old
    // instance gives the shortcut and the system hot keys back before the new
    // one takes them; Ctrl+C or kill ends the wait.
    TerminationSignals terminationSignals;
    const bool replacing =
        std::getenv(std::string(replacementEnvironmentVariable).c_str()) != nullptr;
    ::unsetenv(std::string(replacementEnvironmentVariable).c_str());
    const std::filesystem::path folder = SingleInstanceLock::folder();
    if (std::optional<std::string> whyNot = SingleInstanceLock::preparePrivateFolder(folder)) {
        writeStandardError("vorsett: " + *whyNot + ".");
        return 1;
    }
    const std::filesystem::path channelPath = SingleInstanceLock::channelPath(folder, display);
    // Started again (from the desktop's menu, say): the running instance
    // shows its window, as reopening an application does.
    InstanceStart start = InstanceStart::begin(
        SingleInstanceLock::lockPath(folder, display), channelPath,
        replacing ? SingleInstanceLock::Wait::untilReleased : SingleInstanceLock::Wait::no,
        [&terminationSignals] { return terminationSignals.waitForSignal(100); },
        reopenAnswerTimeout, terminationSignals.descriptor());
    switch (start.kind) {
        case InstanceStart::Kind::instance:
            break;
        case InstanceStart::Kind::reopened:
            // Said, so that a start from a terminal that seems to do nothing
            // tells where its window went.
            writeStandardError("vorsett: already running on display " + display +
                               "; it opened its settings there (its welcome window until that "
                               "is done).");
            return 0;
        case InstanceStart::Kind::stopped:
            // Given up by Ctrl+C or kill before it began: the status a shell
            // gives a command a signal ended (130 for Ctrl+C), so a script
            // that started it learns that it did not run.
            terminationSignals.waitForSignal(0);
            return terminationSignals.signalNumber() > 0 ? 128 + terminationSignals.signalNumber()
                                                         : 1;
        case InstanceStart::Kind::unanswered:
            writeStandardError("vorsett: already running on display " + display +
                               ", but it does not answer.");
            return 1;
        case InstanceStart::Kind::failed:
            writeStandardError("vorsett: " + start.error);
            return 1;
    }
    std::string whyNoChannel;
    std::optional<InstanceChannel> channel = InstanceChannel::listen(channelPath, whyNoChannel);
    if (!channel) {
        // Said where the user sees it: a later start would wait for this
        // instance's answer and give up saying it does not answer.
        writeStandardError("vorsett: a later start cannot reach this instance: " + whyNoChannel +
                           ".");
    }
    return runResident(
        argc, argv, arguments, terminationSignals,
        [display](std::shared_ptr<ThreadRuntime> runtime) {
            std::string whyNot;
            std::unique_ptr<ResidentDesktop> desktop =
                startX11ResidentDesktop(std::move(runtime), display, whyNot);
            if (!desktop) {
                writeStandardError("vorsett: " + whyNot + ".");
            }
            return desktop;
        },
        userFiles(), std::move(channel));
#else
    (void)argc;
    (void)argv;
    (void)arguments;
    (void)display;
    writeStandardError("vorsett: this build has no X11 backend; try --simulated-desktop.");
    return 1;
#endif
}

}  // namespace

int runProgram(int argc, char** argv, const std::vector<std::string>& arguments,
               const CommandLineRequest& request) {
    const LaunchChoice choice = chooseLaunch(arguments, false);
    const bool benchmark = choice.mode == CommandLineModeKind::benchmark;
    if (choice.kind == LaunchChoice::Kind::mode && !benchmark) {
        return runMode(argc, argv, arguments, request, *choice.mode);
    }

    DesktopEnvironment environment;
    environment.simulatedRequested = request.simulatedDesktop;
    environment.display = environmentValue("DISPLAY");
    environment.waylandDisplay = environmentValue("WAYLAND_DISPLAY");
    environment.probeXServer = probeXServer;
    const DesktopKind desktopKind = chooseDesktop(environment);
    if (std::optional<std::string> line = desktopUnavailableLine(desktopKind, environment)) {
        writeStandardError(*line);
        return 1;
    }
    if (benchmark && desktopKind == DesktopKind::x11) {
        const std::string display = *environment.display;
        return runBenchmark(
            argc, argv, arguments, [display](std::shared_ptr<ThreadRuntime> runtime) {
                std::string whyNot;
                std::unique_ptr<ResidentDesktop> desktop = startX11ResidentDesktop(
                    std::move(runtime), display, whyNot, X11DesktopUser::tool);
                if (!desktop) {
                    writeStandardError("vorsett: " + whyNot + ".");
                }
                return desktop;
            });
    }
    if (benchmark) {
        chooseOffscreenPlatformWithoutDisplay();
        return runBenchmark(argc, argv, arguments, [](std::shared_ptr<ThreadRuntime> runtime) {
            return makeSimulatedResidentDesktop(std::move(runtime));
        });
    }
    if (desktopKind == DesktopKind::x11) {
        return runOnX11(argc, argv, arguments, *environment.display);
    }
    return runOnSimulatedDesktop(argc, argv, arguments);
}

}  // namespace vorsett
