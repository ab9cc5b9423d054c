#include "shell/ui/ProgramSetup.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <QThreadPool>
#include <QtGlobal>
#include <cstdlib>
#include <filesystem>

#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "shell/SimulatedDesktopSession.h"
#include "shell/ui/DisplayLossExit.h"
#include "shell/ui/QtScriptReader.h"

#ifdef VORSETT_HAS_X11
#include "platform/x11/X11Connection.h"
#endif

namespace vorsett {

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

void chooseOffscreenPlatformWithoutDisplay() {
    const std::optional<std::string> chosen = environmentValue("QT_QPA_PLATFORM");
    if (chosen && !chosen->empty()) {
        return;
    }
    // The toolkit gives up on a display it cannot open by aborting the
    // process, so the display is tried first: an empty DISPLAY, or one that
    // names no server, is no display. The program draws on X11 only, so a
    // Wayland session without a reachable X server counts as none either.
    const std::optional<std::string> display = environmentValue("DISPLAY");
    if (display && !display->empty() && reachesXServer(*display)) {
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

void quietToolkitMessages() {
    const char* level = std::getenv("VORSETT_LOG");
    const bool showsEverything = level != nullptr && *level != '\0';
    static QtMessageHandler toolkitDefault = nullptr;
    static bool everything = false;
    everything = showsEverything;
    toolkitDefault = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            // The toolkit warns before it gives up on a display that went
            // away; the program gets its say first.
            if (type != QtDebugMsg && type != QtInfoMsg) {
                DisplayLossExit::toolkitWarned();
            }
            if (everything && toolkitDefault != nullptr) {
                toolkitDefault(type, context, message);
            } else if (type == QtCriticalMsg || type == QtFatalMsg) {
                writeStandardError(message.toStdString());
            }
        });
}

void keepImageWorkerThreads() {
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
}

std::string operatingSystemLine() {
    struct utsname name {};
    if (::uname(&name) != 0) {
        return "Linux";
    }
    return std::string(name.sysname) + " " + name.release;
}

namespace {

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

    void watchSwitches(std::function<bool()> switchUnderWay) override {
        session_.switchUnderWay = std::move(switchUnderWay);
    }

    void didFinishLaunching(const std::shared_ptr<ApplicationHost>& host) override {
        std::weak_ptr<ApplicationHost> weak = host;
        session_.quitRequested = [weak] {
            if (auto strong = weak.lock()) {
                strong->requestTermination();
            }
        };
        reader_ = std::make_unique<QtScriptReader>(
            STDIN_FILENO, [this](const std::string& line, QtScriptReader::Reply reply) {
                session_.runScriptLine(line, std::move(reply));
            });
        writeLineToDescriptor(STDOUT_FILENO, "ready");
    }

  private:
    std::shared_ptr<UserDefaults> defaults_ = UserDefaults::makeVolatile("simulated-desktop");
    SimulatedDesktopSession session_;
    std::unique_ptr<QtScriptReader> reader_;
};

}  // namespace

std::unique_ptr<ResidentDesktop> makeSimulatedResidentDesktop(
    std::shared_ptr<ThreadRuntime> runtime) {
    return std::make_unique<SimulatedResidentDesktop>(std::move(runtime));
}

}  // namespace vorsett
