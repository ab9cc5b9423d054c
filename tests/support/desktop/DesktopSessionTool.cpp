// Starts the tests' desktop session for shell scripts and measurements, and
// keeps it until it is told to end (SIGTERM, SIGINT or SIGHUP) or its parent
// ends:
//   vorsett_desktop_session [--xterms N] [--qt WxT] [--gtk WxT] [--no-bus]
//                           [--window-manager-alt-tab] [--screen WxH]
// --qt and --gtk start the Qt and GTK 3 fixture applications with W more
// windows of T tabs each (0x0: only their two own windows); --screen sets the
// screen's size (1280x800 unless given). Once everything is
// up it prints how to reach the session, one NAME=value a line, then "ready":
// DISPLAY, DBUS_SESSION_BUS_ADDRESS ("disabled:" without a bus), HOME and the
// XDG folders of a home of the session's own for the program,
// VORSETT_SESSION_WINDOWS (the window manager's client count) and the pids
// VORSETT_SESSION_XVFB_PID, _OPENBOX_PID, _BUS_PID, _QT_PID and _GTK_PID (0
// when not started). tests/support/desktop/desktop-session.sh wraps it.

#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/x11/X11Connection.h"
#include "support/desktop/DesktopSession.h"

using namespace vorsett;
using namespace vorsett::test;

namespace {

struct Fixture {
    bool wanted = false;
    int windows = 0;
    int tabs = 0;
};

bool parseShape(const char* text, Fixture& fixture) {
    return std::sscanf(text, "%dx%d", &fixture.windows, &fixture.tabs) == 2 &&
           fixture.windows >= 0 && fixture.tabs >= 0 && (fixture.wanted = true);
}

int usage() {
    std::fprintf(stderr,
                 "usage: vorsett_desktop_session [--xterms N] [--qt WxT] [--gtk WxT] [--no-bus] "
                 "[--window-manager-alt-tab] [--screen WxH]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    DesktopSession::Options options;
    Fixture qt;
    Fixture gtk;
    for (int index = 1; index < argc; ++index) {
        const std::string option = argv[index];
        const char* value = index + 1 < argc ? argv[index + 1] : nullptr;
        if (option == "--no-bus") {
            options.bus = false;
        } else if (option == "--window-manager-alt-tab") {
            options.desktop.windowManagerBindsAltTab = true;
        } else if (option == "--screen" && value != nullptr) {
            options.desktop.screenSize = value;
            ++index;
        } else if (option == "--xterms" && value != nullptr) {
            options.xterms = std::atoi(value);
            ++index;
        } else if (option == "--qt" && value != nullptr && parseShape(value, qt)) {
            ++index;
        } else if (option == "--gtk" && value != nullptr && parseShape(value, gtk)) {
            ++index;
        } else {
            return usage();
        }
    }
    // Blocked before anything starts, so a signal that comes early is kept
    // for the wait below instead of ending the tool before it cleans up.
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&ending, signal);
    }
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    std::string whyNot;
    std::unique_ptr<DesktopSession> session = DesktopSession::start(options, whyNot);
    if (!session) {
        std::fprintf(stderr, "vorsett_desktop_session: %s\n", whyNot.c_str());
        return 1;
    }
    auto start = [&](const Fixture& fixture, FixtureApplication::Toolkit toolkit) -> pid_t {
        if (!fixture.wanted) {
            return 0;
        }
        FixtureApplication* application =
            session->startApplication(toolkit, fixture.windows, fixture.tabs, whyNot);
        return application != nullptr ? application->pid() : -1;
    };
    const pid_t qtPid = start(qt, FixtureApplication::Toolkit::qt);
    const pid_t gtkPid = start(gtk, FixtureApplication::Toolkit::gtk);
    if (qtPid < 0 || gtkPid < 0) {
        std::fprintf(stderr, "vorsett_desktop_session: %s\n", whyNot.c_str());
        return 1;
    }
    std::shared_ptr<X11Connection> connection = X11Connection::open(session->display());
    const std::size_t windows = connection ? connection->clientListStacking().size() : 0;

    for (const auto& [name, value] : session->programEnvironment()) {
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    }
    std::printf("VORSETT_SESSION_WINDOWS=%zu\n", windows);
    std::printf("VORSETT_SESSION_XVFB_PID=%d\n", session->desktop().serverPid());
    std::printf("VORSETT_SESSION_OPENBOX_PID=%d\n", session->desktop().windowManagerPid());
    std::printf("VORSETT_SESSION_BUS_PID=%d\n", session->bus() ? session->bus()->busPid() : 0);
    std::printf("VORSETT_SESSION_QT_PID=%d\nVORSETT_SESSION_GTK_PID=%d\nready\n", qtPid, gtkPid);
    std::fflush(stdout);

    int received = 0;
    sigwait(&ending, &received);
    return 0;
}
