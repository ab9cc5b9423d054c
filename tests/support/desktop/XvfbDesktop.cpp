#include "support/desktop/XvfbDesktop.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/x11/X11Connection.h"
#include "support/desktop/ChildProcess.h"

namespace vorsett::test {

namespace {

// Openbox animates a minimise and a restore by moving the frame across the
// screen for a moment; on a busy machine a test's read of the window lands in
// that flight and sees moves nobody made, so the tests' desktop does without it.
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
  <theme><animateIconify>no</animateIconify></theme>
</openbox_config>
)";
}

// Openbox names itself on the root window before it takes the windows that
// ask to be mapped: a window mapped in between stays unmapped and unmanaged.
// A probe window is mapped (again, until it is managed) and closed, so that a
// test's first window is managed at once.
bool windowManagerTakesWindows(X11Connection& connection) {
    xcb_connection_t* raw = connection.raw();
    const xcb_window_t probe = xcb_generate_id(raw);
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, probe, connection.root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t state = connection.atom("WM_STATE");
    int attempt = 0;
    const bool taken = XvfbDesktop::waitFor([&] {
        if (attempt++ % 25 == 0) {
            xcb_map_window(raw, probe);
            connection.sync();
        }
        std::optional<std::vector<std::uint32_t>> value = connection.cardinals(probe, state);
        return value && !value->empty();
    });
    xcb_destroy_window(raw, probe);
    connection.sync();
    // Until openbox has let the probe go, the connection stays: its window
    // number is given to the next client that connects, and openbox letting
    // go of the probe late would unmap that client's first window.
    return taken && XvfbDesktop::waitFor([&] {
               const std::vector<xcb_window_t> listed = connection.clientListStacking();
               return std::find(listed.begin(), listed.end(), probe) == listed.end();
           });
}

}  // namespace

bool XvfbDesktop::waitFor(const std::function<bool()>& condition) {
    return ChildProcess::waitFor(condition);
}

pid_t XvfbDesktop::spawn(const std::vector<std::string>& arguments, int stdoutFd) {
    ChildProcess::Options options;
    if (!display_.empty()) {
        options.environment.push_back("DISPLAY=" + display_);
    }
    options.output = stdoutFd;
    return ChildProcess::spawn(arguments, options);
}

std::unique_ptr<XvfbDesktop> XvfbDesktop::start(std::string& whyNot, Options options) {
    std::unique_ptr<XvfbDesktop> desktop(new XvfbDesktop);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        whyNot = "no pipe";
        return nullptr;
    }
    // The server writes its display number to the pipe once it accepts
    // connections, which is also how we know it is ready. It never resets
    // when its last client leaves, which would turn away a client that
    // comes meanwhile. Room for a thousand clients: the benchmark's desktops
    // have that many windows.
    std::vector<std::string> server{"Xvfb",
                                    "-displayfd",
                                    "1",
                                    "-noreset",
                                    "-screen",
                                    "0",
                                    options.screenSize + "x24",
                                    "-nolisten",
                                    "tcp",
                                    "-maxclients",
                                    "2048"};
    if (!options.randr) {
        server.insert(server.end(), {"-extension", "RANDR"});
    }
    if (!options.resourceExtension) {
        server.insert(server.end(), {"-extension", "X-Resource"});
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

    desktop->windowManagerBindsAltTab_ = options.windowManagerBindsAltTab;
    if (options.windowManager && !desktop->startWindowManager(whyNot)) {
        return nullptr;
    }
    return desktop;
}

bool XvfbDesktop::startWindowManager(std::string& whyNot) {
    if (configFolder_.empty()) {
        char folderTemplate[] = "/tmp/vorsett-openbox-XXXXXX";
        if (mkdtemp(folderTemplate) == nullptr) {
            whyNot = "no temporary folder";
            return false;
        }
        configFolder_ = folderTemplate;
    }
    std::string configPath = configFolder_ + "/rc.xml";
    std::ofstream(configPath) << openboxConfiguration(windowManagerBindsAltTab_);
    windowManager_ = spawn({"openbox", "--config-file", configPath});

    std::shared_ptr<X11Connection> connection = X11Connection::open(display_);
    if (!connection) {
        whyNot = "cannot connect to " + display_;
        return false;
    }
    bool managed = waitFor([&] {
        auto check =
            connection->cardinals(connection->root(), connection->atom("_NET_SUPPORTING_WM_CHECK"));
        return check && !check->empty() && connection->desktopCount().value_or(0) == 2;
    });
    if (!managed || !windowManagerTakesWindows(*connection)) {
        whyNot = "openbox did not start (is the openbox package installed?)";
        return false;
    }
    return true;
}

XvfbDesktop::~XvfbDesktop() {
    for (auto client = clients_.rbegin(); client != clients_.rend(); ++client) {
        ChildProcess::end(*client);
    }
    ChildProcess::end(windowManager_);
    ChildProcess::end(server_);
    if (!configFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(configFolder_, ignored);
    }
}

std::size_t XvfbDesktop::startXterms(int count, const std::string& titlePrefix) {
    std::shared_ptr<X11Connection> connection = X11Connection::open(display_);
    if (!connection) {
        return 0;
    }
    const std::size_t before = connection->clientListStacking().size();
    for (int index = 0; index < count; ++index) {
        // Spread over the screen like a user's windows, each a little apart.
        const std::string geometry = "40x10+" + std::to_string(20 + (index * 37) % 900) + "+" +
                                     std::to_string(20 + (index * 23) % 500);
        clients_.push_back(spawn(
            {"xterm", "-title", titlePrefix + std::to_string(index + 1), "-geometry", geometry}));
    }
    // Hundreds of terminals take a while to start on a busy machine; eight
    // desktops starting theirs at once on two cores take minutes.
    std::size_t listed = 0;
    ChildProcess::waitFor(
        [&] {
            listed = connection->clientListStacking().size();
            return listed >= before + static_cast<std::size_t>(count);
        },
        std::chrono::seconds(120 + count));
    return listed - std::min(listed, before);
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
    return ChildProcess::wait(pid, limit);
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
    // Never 0 or less: that would signal the tests' whole process group.
    if (client <= 0) {
        return;
    }
    ::kill(client, SIGKILL);
    waitpid(client, nullptr, 0);
    std::erase(clients_, client);
}

void XvfbDesktop::stopWindowManager() {
    ChildProcess::end(windowManager_);
    windowManager_ = 0;
}

void XvfbDesktop::stopServer() {
    ChildProcess::end(server_);
    server_ = 0;
}

}  // namespace vorsett::test
