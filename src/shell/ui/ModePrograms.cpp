#include <QApplication>
#include <filesystem>
#include <memory>
#include <optional>

#include "control/ui/QtOverlayEventMonitors.h"
#include "control/ui/QtPanelSurface.h"
#include "inventory/WindowTracker.h"
#include "modes/PermissionManager.h"
#include "modes/benchmark/PerformanceBenchmark.h"
#include "platform/ProcessInfo.h"
#include "platform/ProcessMeasurements.h"
#include "platform/qt/QtMainLoop.h"
#include "settings/AppSettings.h"
#include "shell/AppController.h"
#include "shell/DesktopChoice.h"
#include "shell/InstanceChannel.h"
#include "shell/LaunchAtLogin.h"
#include "shell/ProgramSwitcher.h"
#include "shell/ReplacementLaunch.h"
#include "shell/SingleInstance.h"
#include "shell/ui/ProgramSetup.h"
#include "shell/ui/QtApplicationHost.h"
#include "shell/ui/QtModeRunner.h"
#include "shell/ui/X11ResidentDesktop.h"

// The command-line modes run in this process: a private stack of the
// switcher's components over the desktop a mode looks at.

namespace vorsett {

namespace {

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
    void showWelcomeUnasked() override {}
    void showSettings() override {}
    void showInsights() override {}
    void stopShortcutRecording() override {}
};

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
QtModeRunner::DiagnosticsDependencies diagnosticsOn(
    ResidentDesktop* desktop, std::optional<std::filesystem::path> residentChannel) {
    if (desktop == nullptr) {
        return {};
    }
    return [desktop, residentChannel] {
        IntegrationDiagnostics::Dependencies dependencies;
        dependencies.standardDefaults = desktop->defaults();
        dependencies.applicationRoots = desktop->applicationRoots();
        dependencies.tabsAvailable = [desktop] { return !desktop->tabsUnavailableReason(); };
        dependencies.windowManagerAvailable = [desktop] { return desktop->windowManagerRuns(); };
        dependencies.launchAtLoginServiceStatus = [] {
            return launchAtLoginServiceStatus(makeLaunchAtLoginManager());
        };
        if (residentChannel) {
            dependencies.residentEventTap = [path = *residentChannel]() -> std::optional<bool> {
                // A running instance answers at once from its main loop.
                std::optional<std::string> answer =
                    InstanceChannel::ask(path, InstanceChannel::eventTapRequest, 2.0);
                if (!answer || (*answer != "on" && *answer != "off")) {
                    return std::nullopt;
                }
                return *answer == "on";
            };
        }
        return dependencies;
    };
}

}  // namespace

int runMode(int argc, char** argv, const std::vector<std::string>& arguments,
            const CommandLineRequest& request, CommandLineModeKind mode) {
    // The self-test looks at a desktop: the X server's, or the simulated one
    // when asked for.
    const bool needsDesktop = mode == CommandLineModeKind::diagnostics;
    DesktopEnvironment environment;
    environment.simulatedRequested = request.simulatedDesktop;
    environment.display = environmentValue("DISPLAY");
    environment.waylandDisplay = environmentValue("WAYLAND_DISPLAY");
    environment.probeXServer = probeXServer;
    const DesktopKind desktopKind = needsDesktop ? chooseDesktop(environment) : DesktopKind::none;
    if (needsDesktop) {
        if (std::optional<std::string> line = desktopUnavailableLine(desktopKind, environment)) {
            writeStandardError(*line);
            return 1;
        }
    }
    chooseOffscreenPlatformWithoutDisplay();
    std::unique_ptr<QApplication> application = startToolkit(argc, argv);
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
        desktop =
            startX11ResidentDesktop(runtime, *environment.display, whyNot, X11DesktopUser::tool);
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
    // A mode counts no switches: it names no statistics file, and the
    // termination opens none, so the user's counts are never read or moved.
    dependencies.host = std::make_shared<QtApplicationHost>();
    // The self-test asks the resident instance on the same X server, if one
    // runs, whether it holds the shortcuts.
    std::optional<std::filesystem::path> residentChannel;
    if (desktopKind == DesktopKind::x11) {
        residentChannel =
            SingleInstanceLock::channelPath(SingleInstanceLock::folder(), *environment.display);
    }
    auto output = std::make_shared<ModeOutput>(STDOUT_FILENO);
    dependencies.modes =
        std::make_shared<QtModeRunner>(diagnosticsOn(desktop.get(), residentChannel), output);
    // Never asked for anything in a mode: the controller creates no
    // interceptor and no inventory there, at launch or at termination.
    dependencies.switcher = std::make_shared<ProgramSwitcher>(ProgramSwitcher::Dependencies{});
    dependencies.arguments = arguments;
    std::shared_ptr<AppController> controller = AppController::make(std::move(dependencies));
    runtime->mainQueue()->async([controller] { controller->finishLaunching(); });
    const int status = QApplication::exec();
    controller->prepareForTermination();
    // No worker may outlive the desktop's ports, which go with the locals.
    runtime->shutDown();
    return output->exitStatus(status);
}

// The benchmark measures the switcher on a desktop, so unlike the other
// modes it starts one; it takes no instance lock and reads no script, since
// its standard output is its result.
int runBenchmark(int argc, char** argv, const std::vector<std::string>& arguments,
                 const DesktopMaker& makeDesktop) {
    std::unique_ptr<QApplication> application = startToolkit(argc, argv);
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
    dependencies.openSuite = [] { return makeModeSuite(CommandLineModeKind::benchmark); };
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
    auto output = std::make_shared<ModeOutput>(STDOUT_FILENO);
    dependencies.printResult = [output](const nlohmann::json& result) {
        output->writeJsonResult(result);
    };
    std::shared_ptr<PerformanceBenchmark> benchmark =
        PerformanceBenchmark::make(std::move(dependencies));
    runtime->mainQueue()->async([benchmark] { benchmark->run([] { QCoreApplication::exit(0); }); });
    const int status = QApplication::exec();
    runtime->shutDown();
    return output->exitStatus(status);
}

}  // namespace vorsett
