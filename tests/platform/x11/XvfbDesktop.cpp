#include "platform/x11/XvfbDesktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/x11/X11Connection.h"

namespace vorsett::test {

namespace {

std::string openboxConfiguration(bool bindsAltTab) {
    const std::string keyboard =
        bindsAltTab ? R"(<keybind key="A-Tab"><action name="NextWindow"/></keybind>)" : "";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>)" +
           keyboard +
           R"(</keyboard>
  <mouse></mouse>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>2</number><popupTime>0</popupTime></desktops>
</openbox_config>
)";
}

void endProcess(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    ::kill(pid, SIGTERM);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

bool XvfbDesktop::waitFor(const std::function<bool()>& condition) {
    for (int attempt = 0; attempt < 1500; ++attempt) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

pid_t XvfbDesktop::spawn(const std::vector<std::string>& arguments, int stdoutFd) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::string displayVariable = "DISPLAY=" + display_;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        if (stdoutFd >= 0) {
            dup2(stdoutFd, 1);
        }
        int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, 0);
            dup2(devNull, 2);
            if (stdoutFd < 0) {
                dup2(devNull, 1);
            }
        }
        if (!display_.empty()) {
            putenv(displayVariable.data());
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

std::unique_ptr<XvfbDesktop> XvfbDesktop::start(std::string& whyNot, Options options) {
    std::unique_ptr<XvfbDesktop> desktop(new XvfbDesktop);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        whyNot = "no pipe";
        return nullptr;
    }
    // The server writes its display number to the pipe once it accepts
    // connections, which is also how we know it is ready.
    std::vector<std::string> server{"Xvfb", "-displayfd",  "1",         "-screen",
                                    "0",    "1280x800x24", "-nolisten", "tcp"};
    if (!options.randr) {
        server.insert(server.end(), {"-extension", "RANDR"});
    }
    desktop->server_ = desktop->spawn(server, pipeFds[1]);
    close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') {
        number.push_back(c);
    }
    close(pipeFds[0]);
    if (desktop->server_ <= 0 || number.empty()) {
        whyNot = "Xvfb did not start (is the xvfb package installed?)";
        return nullptr;
    }
    desktop->display_ = ":" + number;

    char folderTemplate[] = "/tmp/vorsett-openbox-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        whyNot = "no temporary folder";
        return nullptr;
    }
    desktop->configFolder_ = folderTemplate;
    std::string configPath = desktop->configFolder_ + "/rc.xml";
    std::ofstream(configPath) << openboxConfiguration(options.windowManagerBindsAltTab);
    desktop->windowManager_ = desktop->spawn({"openbox", "--config-file", configPath});

    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display_);
    if (!connection) {
        whyNot = "cannot connect to " + desktop->display_;
        return nullptr;
    }
    bool managed = waitFor([&] {
        auto check =
            connection->cardinals(connection->root(), connection->atom("_NET_SUPPORTING_WM_CHECK"));
        return check && !check->empty() && connection->desktopCount().value_or(0) == 2;
    });
    if (!managed) {
        whyNot = "openbox did not start (is the openbox package installed?)";
        return nullptr;
    }
    return desktop;
}

XvfbDesktop::~XvfbDesktop() {
    for (auto client = clients_.rbegin(); client != clients_.rend(); ++client) {
        endProcess(*client);
    }
    endProcess(windowManager_);
    endProcess(server_);
    if (!configFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(configFolder_, ignored);
    }
}

unsigned long XvfbDesktop::startXterm(const std::string& title,
                                      const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"xterm", "-title", title, "-geometry", "60x10"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    pid_t pid = spawn(arguments);
    clients_.push_back(pid);
    std::shared_ptr<X11Connection> connection = X11Connection::open(display_);
    unsigned long found = 0;
    waitFor([&] {
        for (xcb_window_t window : connection->clientListStacking()) {
            if (connection->windowPID(window) == static_cast<std::uint32_t>(pid)) {
                found = window;
                return true;
            }
        }
        return false;
    });
    return found;
}

int XvfbDesktop::run(const std::vector<std::string>& arguments, std::chrono::seconds limit) {
    pid_t pid = spawn(arguments);
    if (pid <= 0) {
        return -1;
    }
    // Some commands wait for the window manager (xdotool's --sync waits until
    // a window is active, which a busy or unwilling manager may never make
    // it); a command that does not end in time is ended and counts as failed,
    // so a test fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool XvfbDesktop::activate(unsigned long window) {
    // On a busy machine the manager has been seen to leave an activation
    // request unanswered; a request sent again is honoured.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (run({"xdotool", "windowactivate", "--sync", std::to_string(window)},
                std::chrono::seconds(20)) == 0) {
            return true;
        }
    }
    return false;
}

void XvfbDesktop::kill(pid_t client) {
    ::kill(client, SIGKILL);
    waitpid(client, nullptr, 0);
    std::erase(clients_, client);
}

void XvfbDesktop::stopWindowManager() {
    endProcess(windowManager_);
    windowManager_ = 0;
}

void XvfbDesktop::stopServer() {
    endProcess(server_);
    server_ = 0;
}

}  // namespace vorsett::test
