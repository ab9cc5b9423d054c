#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorsett::test {

// A private X11 desktop for tests: an Xvfb server on a display number the
// server picks itself, openbox as the window manager with every key binding
// off and two desktops, and whatever clients a test starts. Every process it
// starts dies with it, and with the test process should that crash.
class XvfbDesktop {
  public:
    // Nothing (and a reason in `whyNot`) when the server or the window
    // manager cannot be started.
    struct Options {
        // Off: the server runs without the RandR extension, as some
        // nested and virtual servers do.
        bool randr = true;
        // On: the window manager binds Alt+Tab for its own switcher, as
        // most desktops' managers do out of the box.
        bool windowManagerBindsAltTab = false;
        // Off: the server cannot say which client made a window (no
        // X-Resource extension), so a window's "_NET_WM_PID" is all there is.
        bool resourceExtension = true;
        // The screen's size in pixels, "<width>x<height>".
        std::string screenSize = "1280x800";
        // Off: the server runs bare, until `startWindowManager`.
        bool windowManager = true;
    };
    static std::unique_ptr<XvfbDesktop> start(std::string& whyNot, Options options);
    static std::unique_ptr<XvfbDesktop> start(std::string& whyNot) { return start(whyNot, {}); }

    ~XvfbDesktop();
    XvfbDesktop(const XvfbDesktop&) = delete;
    XvfbDesktop& operator=(const XvfbDesktop&) = delete;

    // ":N", for $DISPLAY and for connections.
    const std::string& display() const { return display_; }
    pid_t serverPid() const { return server_; }
    pid_t windowManagerPid() const { return windowManager_; }

    // Starts an xterm titled `title`; answers its window id once the window
    // manager manages it (0 when it never appears).
    unsigned long startXterm(const std::string& title,
                             const std::vector<std::string>& options = {});
    // Starts `count` xterms titled `titlePrefix` and their number (from 1)
    // at once; answers how many new windows the window manager manages
    // once all have appeared, or when waiting for them took too long.
    std::size_t startXterms(int count, const std::string& titlePrefix = "terminal ");
    pid_t pidOfLastClient() const { return clients_.empty() ? 0 : clients_.back(); }

    // Runs a tool such as xdotool on this display and waits for it; answers
    // its exit status (-1 when it could not run or did not end within `limit`).
    int run(const std::vector<std::string>& arguments,
            std::chrono::seconds limit = std::chrono::seconds(60));

    // Asks the window manager to activate `window` and waits until it is active;
    // false when it never becomes so.
    bool activate(unsigned long window);

    // Ends one client as a crash would.
    void kill(pid_t client);

    // Ends the window manager and waits for it, leaving the clients
    // unmanaged on a bare server.
    void stopWindowManager();
    // Starts the window manager on a server without one and waits until it
    // manages windows; false (and why in `whyNot`) when it does not.
    bool startWindowManager(std::string& whyNot);

    // Ends the X server, as the end of a session does; every client's
    // connection breaks.
    void stopServer();

    // Polls `condition` until it holds or about thirty seconds pass. For
    // readiness only, never to measure anything.
    static bool waitFor(const std::function<bool()>& condition);

  private:
    XvfbDesktop() = default;
    pid_t spawn(const std::vector<std::string>& arguments, int stdoutFd = -1);

    std::string display_;
    std::string configFolder_;
    bool windowManagerBindsAltTab_ = false;
    pid_t server_ = 0;
    pid_t windowManager_ = 0;
    std::vector<pid_t> clients_;
};

}  // namespace vorsett::test
