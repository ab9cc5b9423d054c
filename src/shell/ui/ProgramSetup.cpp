#include "shell/ui/ProgramSetup.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QThreadPool>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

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

namespace {

// How long the program waits for an X server to answer a first connection.
// A server answers in milliseconds; one that takes the connection and says
// nothing (stopped, hung) would otherwise hold the program forever, since
// the connection's setup waits for the answer without a bound.
constexpr int xServerAnswerMilliseconds = 5000;

#ifdef VORSETT_HAS_X11
// Tries the connection in a child process, which can be ended when the
// server does not answer in time; the child says what became of it in one
// byte. Called before the program starts any thread, so the child, a copy
// of this one thread, may do what the connection needs.
XServerAnswer probeInChild(const std::string& display) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        return X11Connection::open(display) ? XServerAnswer::answered : XServerAnswer::unreachable;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const char answer = X11Connection::open(display) ? 'y' : 'n';
        [[maybe_unused]] ssize_t written = ::write(channel[1], &answer, 1);
        ::_exit(0);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return X11Connection::open(display) ? XServerAnswer::answered : XServerAnswer::unreachable;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(xServerAnswerMilliseconds);
    XServerAnswer answer = XServerAnswer::silent;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd entry{channel[0], POLLIN, 0};
        const int ready = left > 0 ? ::poll(&entry, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready > 0) {
            char byte = 0;
            // A child that ended without a word could not connect either.
            answer = ::read(channel[0], &byte, 1) == 1 && byte == 'y' ? XServerAnswer::answered
                                                                      : XServerAnswer::unreachable;
        }
        break;
    }
    ::close(channel[0]);
    if (answer == XServerAnswer::silent) {
        ::kill(child, SIGKILL);
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return answer;
}
#endif

}  // namespace

XServerAnswer probeXServer(const std::string& display) {
#ifdef VORSETT_HAS_X11
    // Asked more than once in a start (which desktop, which drawing
    // platform); the server is tried once.
    static std::map<std::string, XServerAnswer> answers;
    auto found = answers.find(display);
    if (found == answers.end()) {
        found = answers.emplace(display, probeInChild(display)).first;
    }
    return found->second;
#else
    (void)display;
    return XServerAnswer::unreachable;
#endif
}

void chooseOffscreenPlatformWithoutDisplay() {
    const std::optional<std::string> chosen = environmentValue("QT_QPA_PLATFORM");
    const std::string platform = chosen ? chosen->substr(0, chosen->find(':')) : std::string();
    // A platform chosen explicitly is kept, but for the X11 one exported in
    // a shell's profile: without an X server it cannot start, while these
    // runs need no display to draw.
    if (!platform.empty() && platform != "xcb") {
        return;
    }
    // The toolkit gives up on a display it cannot open by aborting the
    // process, so the display is tried first: an empty DISPLAY, or one that
    // names no server or a server that does not answer, is no display. The
    // program draws on X11 only, so a Wayland session without a reachable X
    // server counts as none either.
    const std::optional<std::string> display = environmentValue("DISPLAY");
    const bool hasDisplay = display && !display->empty();
    if (hasDisplay && probeXServer(*display) == XServerAnswer::answered) {
        return;
    }
    if (!platform.empty()) {
        writeStandardError("vorsett: QT_QPA_PLATFORM=" + *chosen + " asks for an X server, but " +
                           (hasDisplay ? "none answers at DISPLAY=" + *display
                                       : std::string("DISPLAY is not set")) +
                           "; drawing offscreen.");
    }
    const std::filesystem::path screens = resourcesDirectory() / "offscreen-screen.json";
    std::error_code error;
    // The platform's options are separated by colons and commas, so a
    // location holding one cannot be passed; the default screen serves then.
    const std::string location = screens.string();
    if (std::filesystem::is_regular_file(screens, error) &&
        location.find_first_of(":,") == std::string::npos) {
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + location).c_str(), 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

namespace {

// Set while the toolkit starts its display platform, with the last thing it
// said meanwhile (the cause, as "could not connect to display :5").
bool platformStarting = false;
std::string platformStartWarning;

}  // namespace

void quietToolkitMessages() {
    const char* level = std::getenv("VORSETT_LOG");
    const bool showsEverything = level != nullptr && *level != '\0';
    static QtMessageHandler toolkitDefault = nullptr;
    static bool everything = false;
    everything = showsEverything;
    toolkitDefault = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            // A platform that cannot start makes the toolkit abort, telling
            // the user to reinstall; the program says what failed instead
            // and ends as any failed start does.
            if (platformStarting && type == QtFatalMsg) {
                const std::optional<std::string> chosen = environmentValue("QT_QPA_PLATFORM");
                writeStandardError(
                    "vorsett: the display platform " +
                    (chosen && !chosen->empty() ? "QT_QPA_PLATFORM=" + *chosen + " " : "") +
                    "could not start" +
                    (platformStartWarning.empty() ? "" : ": " + platformStartWarning) + ".");
                std::_Exit(1);
            }
            if (platformStarting && type == QtWarningMsg) {
                platformStartWarning = message.section('\n', 0, 0).toStdString();
            }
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

std::unique_ptr<QApplication> startToolkit(int& argc, char** argv) {
    quietToolkitMessages();
    platformStarting = true;
    auto application = std::make_unique<QApplication>(argc, argv);
    platformStarting = false;
    platformStartWarning.clear();
    return application;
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
        // The end of the script (Ctrl+D, the end of a piped file, or no
        // input at all, as from /dev/null) ends the demonstration as its
        // quit command does; nothing could drive it any more.
        reader_ = std::make_unique<QtScriptReader>(
            STDIN_FILENO,
            [this](const std::string& line, QtScriptReader::Reply reply) {
                session_.runScriptLine(line, std::move(reply));
            },
            [this] {
                if (session_.quitRequested) {
                    session_.quitRequested();
                }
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
