#include "shell/ui/QtModeRunner.h"

#include <unistd.h>

#include <QGuiApplication>
#include <filesystem>

#include "control/ui/QtOverlayEventMonitors.h"
#include "control/ui/QtPanelSurface.h"
#include "modes/MarketingMockup.h"
#include "modes/MockupScene.h"
#include "modes/ui/QtMockupOverlay.h"
#include "modes/ui/QtMockupWorldSystem.h"
#include "platform/Installed.h"
#include "platform/ProcessInfo.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtSystemAppearance.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

struct QtModeRunner::MockupRun {
    std::shared_ptr<QtScreens> screens = std::make_shared<QtScreens>();
    ScopedInstall<Screens> installScreens{screens};
    std::shared_ptr<QtSystemAppearance> appearance = std::make_shared<QtSystemAppearance>();
    ScopedInstall<SystemAppearance> installAppearance{appearance};
    QtMockupHostPorts hostPorts;
    std::shared_ptr<MarketingMockup> mockup;
};

struct QtModeRunner::DiagnosticsRun {
    std::shared_ptr<QtScreens> screens = std::make_shared<QtScreens>();
    ScopedInstall<Screens> installScreens{screens};
    std::shared_ptr<IntegrationDiagnostics> diagnostics;
};

void QtModeRunner::runDiagnostics(const std::vector<std::string>& arguments,
                                  std::function<void()> completion) {
    diagnostics_ = std::make_shared<DiagnosticsRun>();
    IntegrationDiagnostics::Dependencies dependencies = diagnosticsDependencies_();
    dependencies.arguments = arguments;
    dependencies.writeResult = [output = output_](const nlohmann::json& result) {
        output->writeJsonResult(result);
    };
    dependencies.screens = diagnostics_->screens;
    // The private panel is never shown; it is there so that the shortcut
    // interceptor has the panel it drives.
    dependencies.surfaceFactory = std::make_shared<QtPanelSurfaceFactory>();
    dependencies.eventMonitors = std::make_shared<QtOverlayEventMonitors>();
    diagnostics_->diagnostics = std::make_shared<IntegrationDiagnostics>(std::move(dependencies));
    diagnostics_->diagnostics->run(ModeCompletion(std::move(completion)));
}

void QtModeRunner::run(CommandLineModeKind mode, const std::vector<std::string>& arguments,
                       std::function<void()> completion) {
    if (mode == CommandLineModeKind::diagnostics && diagnosticsDependencies_) {
        runDiagnostics(arguments, std::move(completion));
        return;
    }
    if (mode != CommandLineModeKind::mockup) {
        output_->writeLine("Vorsett: " + std::string(commandLineModeEntry(mode).switchText) +
                           " is not available yet.");
        completion();
        return;
    }
    mockup_ = std::make_shared<MockupRun>();
    SystemProcessInfo process;
    std::filesystem::path home = mockupHomeFolder();
    MarketingMockup::Dependencies dependencies;
    dependencies.overlay = makeQtMockupOverlay(mockup_->screens);
    dependencies.system = std::make_shared<QtMockupWorldSystem>(
        ApplicationCatalog::defaultApplicationRoots(process.environment(), home));
    dependencies.systemAppearance = OverlayAppearanceEnvironment::forAppearance(
        mockup_->appearance->currentAppearance(), *mockup_->appearance);
    if (std::optional<Screen> main = mockup_->screens->mainScreen()) {
        dependencies.mainDisplayBounds = main->frame;
    }
    std::error_code error;
    dependencies.currentDirectory = std::filesystem::current_path(error);
    dependencies.home = home;
    dependencies.output = MockupRunOutput::process(output_);
    // Drawn offscreen, as without a display, the overlay is never seen.
    const QString platform = QGuiApplication::platformName();
    dependencies.overlayIsSeen = platform != "offscreen" && platform != "minimal";
    mockup_->mockup = std::make_shared<MarketingMockup>(std::move(dependencies));
    mockup_->mockup->run(arguments, ModeCompletion(std::move(completion)));
}

}  // namespace vorsett
