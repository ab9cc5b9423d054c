// The program's entry: chooses a command-line mode from the arguments and runs
// it on Qt's event loop.

#include <unistd.h>

#include <QApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "modes/CommandLineMode.h"
#include "modes/MarketingMockup.h"
#include "modes/ui/QtMockupOverlay.h"
#include "modes/ui/QtMockupWorldSystem.h"
#include "platform/HeapSettings.h"
#include "platform/Installed.h"
#include "platform/ProcessInfo.h"
#include "platform/Strings.h"
#include "platform/SystemAppearance.h"
#include "platform/ThreadRuntime.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtSystemAppearance.h"
#include "switching/ApplicationCatalog.h"

namespace {

using namespace vorsett;

// Without a display server the modes draw on Qt's offscreen platform, on a
// screen of a common laptop's size rather than the platform's small default,
// so the overlay gets the room it has on a desktop. A platform chosen
// explicitly is left alone.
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

// The modes promise exactly their own lines on the standard streams, so the
// toolkit's chatter (warnings about the session's environment and the like)
// is shown only when logging to standard error was asked for.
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

int runMockup(int argc, char** argv, const std::vector<std::string>& arguments) {
    chooseOffscreenPlatformWithoutDisplay();
    quietToolkitMessages();
    QApplication application(argc, argv);
    auto runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> installRuntime(runtime);
    auto screens = std::make_shared<QtScreens>();
    ScopedInstall<Screens> installScreens(screens);
    auto appearance = std::make_shared<QtSystemAppearance>();
    ScopedInstall<SystemAppearance> installAppearance(appearance);
    QtMainLoop mainLoop(*runtime);
    QtMockupHostPorts hostPorts;

    SystemProcessInfo process;
    std::filesystem::path home = mockupHomeFolder();
    MarketingMockup::Dependencies dependencies;
    dependencies.overlay = makeQtMockupOverlay(screens);
    dependencies.system = std::make_shared<QtMockupWorldSystem>(
        ApplicationCatalog::defaultApplicationRoots(process.environment(), home));
    dependencies.systemAppearance =
        OverlayAppearanceEnvironment::forAppearance(appearance->currentAppearance(), *appearance);
    if (std::optional<Screen> main = screens->mainScreen()) {
        dependencies.mainDisplayBounds = main->frame;
    }
    std::error_code error;
    dependencies.currentDirectory = std::filesystem::current_path(error);
    dependencies.home = home;
    dependencies.output = MockupRunOutput::process();

    auto mockup = std::make_shared<MarketingMockup>(std::move(dependencies));
    ModeCompletion completion([] { QCoreApplication::quit(); });
    runtime->mainQueue()->async(
        [mockup, arguments, completion] { mockup->run(arguments, completion); });
    return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
    keepLargeBlocksInHeap();
    std::vector<std::string> arguments(argv, argv + argc);
    LaunchChoice choice = chooseLaunch(
        arguments, std::getenv(std::string(testHostEnvironmentVariable).c_str()) != nullptr);
    switch (choice.kind) {
        case LaunchChoice::Kind::testHost:
            return 0;
        case LaunchChoice::Kind::normalStart:
            writeLineToDescriptor(STDOUT_FILENO,
                                  "Vorsett: the resident switcher is not available yet; "
                                  "try --mockup <scene.json> [--output <image.png>].");
            return 0;
        case LaunchChoice::Kind::mode:
            break;
    }
    if (choice.mode != CommandLineModeKind::mockup) {
        writeLineToDescriptor(
            STDOUT_FILENO,
            "Vorsett: " + std::string(commandLineModeEntry(*choice.mode).switchText) +
                " is not available yet.");
        return 0;
    }
    return runMockup(argc, argv, arguments);
}
