#include "app/shell/ui/ResidentProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/AppSettings.h"
#include "app/PermissionManager.h"
#include "app/shell/AppController.h"
#include "app/shell/CommandLine.h"
#include "app/shell/DesktopChoice.h"
#include "app/shell/LaunchAtLogin.h"
#include "app/shell/ProgramSwitcher.h"
#include "app/shell/ReplacementLaunch.h"
#include "app/shell/SimulatedDesktopSession.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/ui/ProgramWindowOpening.h"
#include "app/shell/ui/QtApplicationHost.h"
#include "app/shell/ui/QtModeRunner.h"
#include "app/shell/ui/QtScriptReader.h"
#include "app/shell/ui/ResidentDesktop.h"
#include "app/shell/ui/X11ResidentDesktop.h"
#include "control/ui/QtOverlayEventMonitors.h"
#include "control/ui/QtOverlayMenu.h"
#include "control/ui/QtPanelSurface.h"
#include "inventory/WindowTracker.h"
#include "modes/CommandLineMode.h"
#include "modes/CrashDiagnostics.h"
#include "modes/benchmark/PerformanceBenchmark.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/CrashSignalReports.h"
#include "platform/DamagedFiles.h"
#include "platform/EventTap.h"
#include "platform/ImageScaler.h"
#include "platform/Installed.h"
#include "platform/ProcessInfo.h"
#include "platform/ProcessMeasurements.h"
#include "platform/Strings.h"
#include "platform/SymbolImageSource.h"
#include "platform/SystemAppearance.h"
#include "platform/TextMeasurer.h"
#include "platform/ThreadRuntime.h"
#include "platform/XdgEmailComposer.h"
#include "platform/qt/QtImageDataDecoder.h"
#include "platform/qt/QtImageScaler.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtSystemAppearance.h"
#include "platform/qt/QtTextMeasurer.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "previews/PreviewCache.h"
#include "switching/ApplicationCatalog.h"
#include "windows/SwitchStatisticsStore.h"

#ifdef VORSETT_HAS_X11
#include "platform/x11/X11Connection.h"
#endif

namespace vorsett {

namespace {

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

bool reachesXServer(const std::string& display) {
#ifdef VORSETT_HAS_X11
    return X11Connection::open(display) != nullptr;
#else
    (void)display;
    return false;
#endif
}

// Without a display server the program draws on Qt's offscreen platform, on
// a screen of a common laptop's size rather than the platform's small
// default. A platform chosen explicitly is left alone.
void chooseOffscreenPlatformWithoutDisplay() {
    if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
        std::getenv("QT_QPA_PLATFORM") != nullptr) {
        return;
    }
    const std::filesystem::path screens = resourcesDirectory() / "offscreen-screen.json";
    std::error_code error;
    // The platform's options are separated by colons and commas, so a
    // location holding one cannot be passed; the default screen serves then.
    const std::string location = screens.string();
    if (std::filesystem::is_regular_file(screens, error) &&
        location.find_first_of(":,") == std::string::npos) {
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + location).c_str(), 0);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
}

// The program promises exactly its own lines on the standard streams, so the
// toolkit's chatter is shown only when logging to standard error was asked for.
void quietToolkitMessages() {
    const char* level = std::getenv("VORSETT_LOG");
    if (level != nullptr && *level != '\0') {
        return;
    }
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            writeStandardError(message.toStdString());
        }
    });
}

std::string operatingSystemLine() {
    struct utsname name {};
    if (::uname(&name) != 0) {
        return "Linux";
    }
    return std::string(name.sysname) + " " + name.release;
}

// Ctrl+C and `kill` end the program through the same termination steps as
// the Quit command: the signal handler only writes a byte to a pipe, and the
// event loop reads it. The handler is installed before anything slow starts,
// so a signal that comes early is kept until the loop runs.
class TerminationSignals {
  public:
    TerminationSignals() {
        if (::pipe2(pipe_, O_CLOEXEC) != 0) {
            pipe_[0] = pipe_[1] = -1;
            return;
        }
        writeEnd_ = pipe_[1];
        struct sigaction action {};
        action.sa_handler = [](int) {
            const char byte = 1;
            [[maybe_unused]] ssize_t n = ::write(writeEnd_, &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
    }
    ~TerminationSignals() {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        notifier_.reset();
        writeEnd_ = -1;
        if (pipe_[0] >= 0) {
            ::close(pipe_[0]);
            ::close(pipe_[1]);
        }
    }
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Quits Qt's event loop at the first signal; call once the Qt
    // application exists.
    void watch() {
        if (pipe_[0] < 0) {
            return;
        }
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            char byte = 0;
            [[maybe_unused]] ssize_t n = ::read(pipe_[0], &byte, 1);
            QCoreApplication::quit();
        });
    }

  private:
    static inline volatile sig_atomic_t writeEnd_ = -1;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Permissions for a process without a desktop (the command-line modes
// bring their own): nothing is granted, nothing is asked.
class NoDesktopPermissions final : public PermissionProviding {
  public:
    bool isAccessibilityGranted() const override { return false; }
    bool isScreenRecordingGranted() const override { return false; }
    void requestAccessibility() override {}
    void requestScreenRecording() override {}
};

// A command-line mode opens none of the program's windows.
class NoWindowsInMode final : public WindowOpening {
  public:
    void showWelcome() override {}
    void showSettings() override {}
    void showInsights() override {}
    void stopShortcutRecording() override {}
};

// The ports the Qt host gives the overlay, installed while Qt runs.
struct QtHostPorts {
    ScopedInstall<Screens> screens;
    ScopedInstall<SystemAppearance> appearance{std::make_shared<QtSystemAppearance>()};
    ScopedInstall<TextMeasurer> measurer{std::make_shared<QtTextMeasurer>()};
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<ImageScaler> scaler{std::make_shared<QtImageScaler>()};
    // Nothing on this host speaks to a screen reader yet; announcements are kept.
    ScopedInstall<AccessibilityAnnouncer> announcer{
        std::make_shared<RecordingAccessibilityAnnouncer>()};

    explicit QtHostPorts(std::shared_ptr<QtScreens> qtScreens) : screens(std::move(qtScreens)) {}
};

// The built-in simulated desktop (defined below with the resident program).
std::unique_ptr<ResidentDesktop> makeSimulatedResidentDesktop(
    std::shared_ptr<ThreadRuntime> runtime);

// The launch-at-login registration as a raw status of the login-item service.
std::int64_t launchAtLoginServiceStatus(const LaunchAtLoginManaging& launchAtLogin) {
    switch (launchAtLogin.status()) {
        case LaunchAtLoginStatus::disabled:
            return 0;
        case LaunchAtLoginStatus::enabled:
            return 1;
        case LaunchAtLoginStatus::requiresApproval:
            return 2;
        case LaunchAtLoginStatus::unavailable:
            return 3;
    }
    return -1;
}

LaunchAtLoginManager makeLaunchAtLoginManager() {
    return LaunchAtLoginManager(LaunchAtLoginManager::defaultAutostartDirectory(
                                    environmentValue("XDG_CONFIG_HOME"), environmentValue("HOME"))
                                    .value_or(std::filesystem::path()),
                                currentExecutable().value_or(std::filesystem::path()));
}

// The self-test's view of the desktop the mode runs on.
QtModeRunner::DiagnosticsDependencies diagnosticsOn(ResidentDesktop* desktop) {
    if (desktop == nullptr) {
        return {};
    }
    return [desktop] {
        IntegrationDiagnostics::Dependencies dependencies;
        dependencies.standardDefaults = desktop->defaults();
        dependencies.applicationRoots = desktop->applicationRoots();
        dependencies.tabsAvailable = [desktop] { return !desktop->tabsUnavailableReason(); };
        dependencies.launchAtLoginServiceStatus = [] {
            return launchAtLoginServiceStatus(makeLaunchAtLoginManager());
        };
        return dependencies;
    };
}

int runMode(int argc, char** argv, const std::vector<std::string>& arguments,
            const CommandLineRequest& request, CommandLineModeKind mode) {
    // The self-test looks at a desktop: the X server's, or the simulated one
    // when asked for.
    const bool needsDesktop = mode == CommandLineModeKind::diagnostics;
    DesktopEnvironment environment;
    environment.simulatedRequested = request.simulatedDesktop;
    environment.display = environmentValue("DISPLAY");
    environment.waylandDisplay = environmentValue("WAYLAND_DISPLAY");
    environment.reachesXServer = reachesXServer;
    const DesktopKind desktopKind = needsDesktop ? chooseDesktop(environment) : DesktopKind::none;
    if (needsDesktop) {
        if (std::optional<std::string> line = desktopUnavailableLine(desktopKind, environment)) {
            writeStandardError(*line);
            return 1;
        }
    }
    chooseOffscreenPlatformWithoutDisplay();
    quietToolkitMessages();
    QApplication application(argc, argv);
    auto runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> installRuntime(runtime);
    QtMainLoop mainLoop(*runtime);
    // The self-test builds a private overlay, which measures and draws
    // through the Qt host's ports like the resident one.
    std::optional<QtHostPorts> hostPorts;
    if (needsDesktop) {
        hostPorts.emplace(std::make_shared<QtScreens>());
    }
    std::unique_ptr<ResidentDesktop> desktop;
    if (needsDesktop && desktopKind == DesktopKind::x11) {
#ifdef VORSETT_HAS_X11
        std::string whyNot;
        desktop = startX11ResidentDesktop(runtime, *environment.display, whyNot, true);
        if (!desktop) {
            writeStandardError("vorsett: " + whyNot + ".");
            return 1;
        }
#endif
    } else if (needsDesktop) {
        desktop = makeSimulatedResidentDesktop(runtime);
    }

    AppController::Dependencies dependencies;
    // A mode keeps its own settings suite; the shell's settings object is
    // there only for the controller, which reads nothing of it in a mode.
    dependencies.settings = std::make_shared<AppSettings>(UserDefaults::makeVolatile("mode"));
    dependencies.permissions = std::make_shared<NoDesktopPermissions>();
    dependencies.windows = std::make_shared<NoWindowsInMode>();
    // The mode's own ports are gone by termination, when the statistics
    // store is first asked for, so its file is named here.
    dependencies.statisticsFile =
        statisticsFileURLIn(SystemProcessInfo().applicationSupportDirectory());
    dependencies.host = std::make_shared<QtApplicationHost>();
    dependencies.modes = std::make_shared<QtModeRunner>(diagnosticsOn(desktop.get()));
    // Never asked for anything in a mode: the controller creates no
    // interceptor and no inventory there, at launch or at termination.
    dependencies.switcher = std::make_shared<ProgramSwitcher>(ProgramSwitcher::Dependencies{});
    dependencies.arguments = arguments;
    std::shared_ptr<AppController> controller = AppController::make(std::move(dependencies));
    runtime->mainQueue()->async([controller] { controller->finishLaunching(); });
    const int status = application.exec();
    controller->prepareForTermination();
    // No worker may outlive the desktop's ports, which go with the locals.
    runtime->shutDown();
    return status;
}

// The built-in simulated desktop, driven by script lines on standard input.
class SimulatedResidentDesktop final : public ResidentDesktop {
  public:
    explicit SimulatedResidentDesktop(std::shared_ptr<Runtime> runtime)
        : session_(std::move(runtime)) {}

    // A demonstration must not change the user's own settings, so it keeps
    // its settings in memory.
    std::shared_ptr<UserDefaults> defaults() override { return defaults_; }
    std::shared_ptr<ScreenTimeSentinel> sentinel() override { return session_.makeSentinel(); }
    bool secureInputEnabled() override {
        return session_.desktop().keyboard().isSecureEventInputEnabled();
    }
    std::vector<std::string> applicationRoots() override { return {}; }

    void didFinishLaunching(const std::shared_ptr<ApplicationHost>& host) override {
        std::weak_ptr<ApplicationHost> weak = host;
        session_.quitRequested = [weak] {
            if (auto strong = weak.lock()) {
                strong->requestTermination();
            }
        };
        reader_ = std::make_unique<QtScriptReader>(STDIN_FILENO, [this](const std::string& line) {
            return session_.handleScriptLine(line);
        });
        writeLineToDescriptor(STDOUT_FILENO, "ready");
    }

  private:
    std::shared_ptr<UserDefaults> defaults_ = UserDefaults::makeVolatile("simulated-desktop");
    SimulatedDesktopSession session_;
    std::unique_ptr<QtScriptReader> reader_;
};

std::unique_ptr<ResidentDesktop> makeSimulatedResidentDesktop(
    std::shared_ptr<ThreadRuntime> runtime) {
    return std::make_unique<SimulatedResidentDesktop>(std::move(runtime));
}

using DesktopMaker =
    std::function<std::unique_ptr<ResidentDesktop>(std::shared_ptr<ThreadRuntime>)>;

int runResident(int argc, char** argv, const std::vector<std::string>& arguments,
                TerminationSignals& terminationSignals, const DesktopMaker& makeDesktop) {
    // Installed before anything slow starts, so that a crash at any point of
    // the run leaves its report.
    const std::filesystem::path pendingCrashes = CrashSignalReports::defaultPendingDirectory(
        environmentValue("XDG_DATA_HOME"), environmentValue("HOME"));
    CrashSignalReports::install(pendingCrashes, std::string(programVersion()),
                                operatingSystemLine());
    quietToolkitMessages();
    QApplication application(argc, argv);
    // The program lives in its status item: closing its last window (an
    // about panel, a message) does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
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
    auto host = std::make_shared<QtApplicationHost>();
    auto previewCache = PreviewCache::make();
    // The panel controller's callbacks reach the controller made after it.
    auto controllerSlot = std::make_shared<std::weak_ptr<AppController>>();

    ProgramSwitcher::Dependencies switcher;
    switcher.settings = settings;
    switcher.permissions = permissions;
    switcher.previewCache = previewCache;
    switcher.defaults = defaults;
    switcher.surfaceFactory = std::make_shared<QtPanelSurfaceFactory>(desktop->iconImages());
    switcher.screens = qtScreens;
    switcher.eventMonitors = std::make_shared<QtOverlayEventMonitors>();
    switcher.applicationRoots = desktop->applicationRoots();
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
    switcher.switchDidActivate = [controllerSlot](const SwitchRecord& record) {
        if (auto controller = controllerSlot->lock()) {
            controller->switchDidActivate(record);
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

    auto launchAtLogin =
        std::make_shared<LaunchAtLoginManager>(LaunchAtLoginManager::defaultAutostartDirectory(
                                                   variable("XDG_CONFIG_HOME"), variable("HOME"))
                                                   .value_or(std::filesystem::path()),
                                               executable.value_or(std::filesystem::path()));
    ProgramWindowOpening::Parts windowParts;
    windowParts.settings = settings;
    windowParts.permissions = permissions;
    windowParts.launchAtLogin = launchAtLogin;
    windowParts.previewCache = previewCache;
    windowParts.iconImages = desktop->iconImages();
    // Decided once, when the desktop's accessibility port started.
    windowParts.tabsUnavailableReason = [reason = desktop->tabsUnavailableReason()] {
        return reason;
    };
    windowParts.fileNotices = [] { return FileNotices::shared().all(); };
    windowParts.screenRecordingAtLaunch = switcher.screenRecordingPermissionAtLaunch;
    windowParts.controller = controllerSlot;
    std::weak_ptr<ApplicationHost> weakHost = host;
    windowParts.quit = [weakHost] {
        if (auto strong = weakHost.lock()) {
            strong->requestTermination();
        }
    };

    auto programSwitcher = std::make_shared<ProgramSwitcher>(std::move(switcher));
    windowParts.discordServerIconAvailability =
        [weakSwitcher = std::weak_ptr<ProgramSwitcher>(programSwitcher)] {
            auto strong = weakSwitcher.lock();
            return strong ? strong->tracker()->discordServerIconAvailability()
                          : DiscordServerIconAvailability::unavailable;
        };

    windowParts.locateInstalledApplication =
        [weakSwitcher = std::weak_ptr<ProgramSwitcher>(programSwitcher)](
            const std::string& bundleIdentifier) -> std::optional<std::string> {
        auto strong = weakSwitcher.lock();
        if (!strong) {
            return std::nullopt;
        }
        auto application = strong->applicationCatalog()->installedApplication(bundleIdentifier);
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
    dependencies.statisticsFile = statisticsFileURLIn(process.applicationSupportDirectory());
    const std::optional<std::string> searchPath = variable("PATH");
    dependencies.crashDiagnostics = CrashDiagnostics::make(
        CrashDiagnostics::defaultDiagnosticsDirectory(variable("XDG_DATA_HOME"), variable("HOME")),
        [searchPath]() -> std::shared_ptr<MailComposer> {
            return XdgEmailComposer::find(searchPath);
        });
    dependencies.pastDiagnosticPayloads = [pendingCrashes] {
        return pendingCrashPayloads(pendingCrashes);
    };
    std::shared_ptr<AppController> controller = AppController::make(std::move(dependencies));
    *controllerSlot = controller;

    runtime->mainQueue()->async([controller, host, desktopPointer] {
        controller->finishLaunching();
        desktopPointer->didFinishLaunching(host);
    });
    const int status = application.exec();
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

// The benchmark measures the switcher on a desktop, so unlike the other
// modes it starts one; it takes no instance lock and reads no script, since
// its standard output is its result.
int runBenchmark(int argc, char** argv, const std::vector<std::string>& arguments,
                 const DesktopMaker& makeDesktop) {
    quietToolkitMessages();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    auto runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> installRuntime(runtime);
    QtMainLoop mainLoop(*runtime);
    auto qtScreens = std::make_shared<QtScreens>();
    QtHostPorts hostPorts(qtScreens);
    std::unique_ptr<ResidentDesktop> desktop = makeDesktop(runtime);
    if (!desktop) {
        return 1;
    }
    ResidentDesktop* desktopPointer = desktop.get();
    PerformanceBenchmark::Dependencies dependencies;
    dependencies.arguments = arguments;
    dependencies.openSuite = [] { return openWipedModeSuite(CommandLineModeKind::benchmark); };
    dependencies.measurements = std::make_shared<ProcFileMeasurements>();
    dependencies.surfaceFactory = std::make_shared<QtPanelSurfaceFactory>(desktop->iconImages());
    dependencies.screens = qtScreens;
    dependencies.eventMonitors = std::make_shared<QtOverlayEventMonitors>();
    dependencies.applicationRoots = desktop->applicationRoots();
    dependencies.standardDefaults = desktop->defaults();
    dependencies.permissions = std::make_shared<PermissionManager>(desktop->defaults());
    dependencies.screenIsLocked = [] { return sessionScreenIsLocked(); };
    dependencies.secureInputEnabled = [desktopPointer] {
        return desktopPointer->secureInputEnabled();
    };
    dependencies.executablePath = currentExecutable();
    std::shared_ptr<PerformanceBenchmark> benchmark =
        PerformanceBenchmark::make(std::move(dependencies));
    runtime->mainQueue()->async([benchmark] { benchmark->run([] { QCoreApplication::exit(0); }); });
    const int status = application.exec();
    runtime->shutDown();
    return status;
}

int runOnSimulatedDesktop(int argc, char** argv, const std::vector<std::string>& arguments) {
    TerminationSignals terminationSignals;
    chooseOffscreenPlatformWithoutDisplay();
    return runResident(argc, argv, arguments, terminationSignals,
                       [](std::shared_ptr<ThreadRuntime> runtime) {
                           return std::make_unique<SimulatedResidentDesktop>(std::move(runtime));
                       });
}

int runOnX11(int argc, char** argv, const std::vector<std::string>& arguments,
             const std::string& display) {
#ifdef VORSETT_HAS_X11
    // One resident instance per user and display. A replacement started by a
    // relaunch waits until the instance it replaces has quit, so the old
    // instance gives the shortcut and the system hot keys back before the new
    // one takes them.
    TerminationSignals terminationSignals;
    const bool replacing =
        std::getenv(std::string(replacementEnvironmentVariable).c_str()) != nullptr;
    ::unsetenv(std::string(replacementEnvironmentVariable).c_str());
    SingleInstanceLock::Attempt lock = SingleInstanceLock::acquire(
        SingleInstanceLock::lockPath(environmentValue("XDG_RUNTIME_DIR"), display),
        replacing ? SingleInstanceLock::Wait::untilReleased : SingleInstanceLock::Wait::no);
    if (lock.heldByAnotherInstance) {
        writeStandardError("vorsett: already running on display " + display + ".");
        return 0;
    }
    if (!lock.lock) {
        writeStandardError("vorsett: " + lock.error);
        return 1;
    }
    return runResident(argc, argv, arguments, terminationSignals,
                       [display](std::shared_ptr<ThreadRuntime> runtime) {
                           std::string whyNot;
                           std::unique_ptr<ResidentDesktop> desktop =
                               startX11ResidentDesktop(std::move(runtime), display, whyNot);
                           if (!desktop) {
                               writeStandardError("vorsett: " + whyNot + ".");
                           }
                           return desktop;
                       });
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
    environment.reachesXServer = reachesXServer;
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
                std::unique_ptr<ResidentDesktop> desktop =
                    startX11ResidentDesktop(std::move(runtime), display, whyNot, true);
                if (!desktop) {
                    writeStandardError("vorsett: " + whyNot + ".");
                }
                return desktop;
            });
    }
    if (benchmark) {
        chooseOffscreenPlatformWithoutDisplay();
        return runBenchmark(argc, argv, arguments, [](std::shared_ptr<ThreadRuntime> runtime) {
            return std::make_unique<SimulatedResidentDesktop>(std::move(runtime));
        });
    }
    if (desktopKind == DesktopKind::x11) {
        return runOnX11(argc, argv, arguments, *environment.display);
    }
    return runOnSimulatedDesktop(argc, argv, arguments);
}

}  // namespace vorsett
