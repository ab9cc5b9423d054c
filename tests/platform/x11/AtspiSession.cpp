#include "platform/x11/AtspiSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace vorsett::test {

namespace {

// Forks `arguments` into process group `group` (0: a group of its own) with
// `environment` added, its standard input and output on the given
// descriptors (-1: /dev/null).
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            pid_t group, int input, int output) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        setpgid(0, group);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        int devNull = open("/dev/null", O_RDWR);
        dup2(input >= 0 ? input : devNull, 0);
        dup2(output >= 0 ? output : devNull, 1);
        dup2(devNull, 2);
        for (std::string& variable : variables) {
            putenv(variable.data());
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid > 0) {
        setpgid(pid, group == 0 ? pid : group);  // either side may win the race
    }
    return pid;
}

}  // namespace

std::unique_ptr<AtspiSession> AtspiSession::start(std::string& whyNot) {
    std::unique_ptr<AtspiSession> session(new AtspiSession);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        whyNot = "no pipe";
        return nullptr;
    }
    // The accessibility bus's launcher puts its socket in the runtime folder;
    // a folder of the session's own keeps sessions that run at the same time
    // apart.
    char folderTemplate[] = "/tmp/vorsett-atspi-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        whyNot = "no temporary folder";
        return nullptr;
    }
    session->runtimeFolder_ = folderTemplate;
    session->bus_ = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                          {"XDG_RUNTIME_DIR=" + session->runtimeFolder_}, 0, -1, out[1]);
    close(out[1]);
    session->address_ = session->readLine(out[0]);
    close(out[0]);
    if (session->bus_ <= 0 || session->address_.empty()) {
        whyNot = "dbus-daemon did not start (is the dbus-daemon package installed?)";
        return nullptr;
    }
    if (const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        session->savedAddress_ = saved;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", session->address_.c_str(), 1);
    return session;
}

AtspiSession::~AtspiSession() {
    if (fixtureInput_ >= 0) {
        close(fixtureInput_);
    }
    if (fixtureOutput_ >= 0) {
        close(fixtureOutput_);
    }
    // Everything the session started (the fixture, the buses and the
    // registry the bus started on demand) is in the bus's process group.
    if (bus_ > 0) {
        ::kill(-bus_, SIGTERM);
        for (int attempt = 0; attempt < 100; ++attempt) {
            bool busEnded = waitpid(bus_, nullptr, WNOHANG) != 0;
            bool fixtureEnded = fixture_ <= 0 || waitpid(fixture_, nullptr, WNOHANG) != 0;
            if (busEnded && fixtureEnded) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(-bus_, SIGKILL);
        waitpid(bus_, nullptr, WNOHANG);
        if (fixture_ > 0) {
            waitpid(fixture_, nullptr, WNOHANG);
        }
    }
    if (!runtimeFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeFolder_, ignored);
    }
    if (savedAddress_.empty()) {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
        setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_.c_str(), 1);
    }
}

std::string AtspiSession::readLine(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (read(fd, &c, 1) != 1) {
            break;
        }
        if (c == '\n') {
            return line;
        }
        line.push_back(c);
    }
    return line;
}

bool AtspiSession::startFixture(const std::string& display,
                                const std::vector<std::string>& arguments, bool alwaysOn) {
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        return false;
    }
    std::vector<std::string> command{VORSETT_ATSPI_FIXTURE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment{
        "DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + address_, "QT_QPA_PLATFORM=xcb"};
    if (alwaysOn) {
        environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    }
    fixture_ = spawn(command, environment, bus_, input[0], output[1]);
    close(input[0]);
    close(output[1]);
    fixtureInput_ = input[1];
    fixtureOutput_ = output[0];
    return fixture_ > 0 && readLine(fixtureOutput_) == "ready";
}

pid_t AtspiSession::startChatMenuFixture(const std::string& display, const std::string& windowClass,
                                         const std::vector<std::string>& workspaces) {
#ifdef VORSETT_CHAT_MENU_FIXTURE
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        return 0;
    }
    std::vector<std::string> command{VORSETT_CHAT_MENU_FIXTURE, windowClass};
    command.insert(command.end(), workspaces.begin(), workspaces.end());
    // GTK publishes its tree over the bridge whether or not a reader asked.
    pid_t pid = spawn(command,
                      {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + address_,
                       "GDK_BACKEND=x11", "NO_AT_BRIDGE=0", "GTK_A11Y=atspi"},
                      bus_, -1, output[1]);
    close(output[1]);
    const bool ready = pid > 0 && readLine(output[0]) == "ready";
    close(output[0]);
    return ready ? pid : 0;
#else
    (void)display;
    (void)windowClass;
    (void)workspaces;
    return 0;
#endif
}

pid_t AtspiSession::startProgram(const std::string& display,
                                 const std::vector<std::string>& command) {
    pid_t pid = spawn(command, {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + address_}, bus_,
                      -1, -1);
    return pid > 0 ? pid : 0;
}

bool AtspiSession::command(const std::string& line, bool wait) {
    std::string text = line + "\n";
    if (write(fixtureInput_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return false;
    }
    return !wait || readLine(fixtureOutput_) == "done";
}

}  // namespace vorsett::test

namespace vorsett::test {

bool AtspiSession::finishedCommand(bool wait) {
    pollfd ready{fixtureOutput_, POLLIN, 0};
    if (!wait && poll(&ready, 1, 0) <= 0) {
        return false;
    }
    return readLine(fixtureOutput_) == "done";
}

}  // namespace vorsett::test
