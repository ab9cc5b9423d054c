// The built program on a real X11 desktop, started as a user starts it: a
// private Xvfb with openbox (no key bindings of its own) and three xterms,
// `vorsett` run as a process of its own, and keys typed by xdotool. What is
// checked is what the user sees: the window manager's active window, the
// stacking order, the server's input focus and whether the overlay is mapped.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <xcb/xcb.h>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Installed.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/VirtualRuntime.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keys.h"
#include "settings/AppSettings.h"
#include "shell/ProgramDesktopProbes.h"
#include "support/X11WindowProbes.h"
#include "support/desktop/XvfbDesktop.h"
#ifdef VORSETT_HAS_ATSPI
#include "inventory/TabReading.h"
#include "platform/ThreadRuntime.h"
#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/X11Accessibility.h"
#include "support/desktop/AccessibilityPort.h"
#include "support/desktop/AtspiSession.h"
#endif
#include "support/TemporaryFolder.h"
#include "windows/SwitchStatisticsStore.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett {
namespace {

// The bounds on the waits only keep a hung program from hanging the tests.
constexpr int generousMilliseconds = 60000;

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// Whether the program's overlay was mapped at any moment since the watch
// began, told from the server's structure events: the window manager
// reparents a client window into its frame when it maps it, and an
// override-redirect window is mapped on the root itself.
class OverlayMapWatch {
  public:
    OverlayMapWatch(const std::string& display, std::uint32_t programPid)
        : connection_(X11Connection::open(display)), programPid_(programPid) {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_->raw(), connection_->root(), XCB_CW_EVENT_MASK,
                                     &mask);
        connection_->sync();
    }

    bool sawOverlayMapped() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->raw())) {
            Owned<xcb_generic_event_t> owned(event, &std::free);
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_REPARENT_NOTIFY) {
                auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
                seen_ = seen_ ||
                        (reparent->parent != connection_->root() && isOverlay(reparent->window));
            } else if (type == XCB_MAP_NOTIFY) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                seen_ = seen_ || (map->override_redirect != 0 && isOverlay(map->window));
            }
        }
        return seen_;
    }

  private:
    // The program keeps a one-pixel probe window of its own; the overlay is
    // any larger window of the program.
    bool isOverlay(xcb_window_t window) {
        if (connection_->windowPID(window) != programPid_) {
            return false;
        }
        Owned<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_->raw(), xcb_get_geometry(connection_->raw(), window),
                                   nullptr),
            &std::free);
        return geometry && geometry->width > 1 && geometry->height > 1;
    }

    std::shared_ptr<X11Connection> connection_;
    std::uint32_t programPid_;
    bool seen_ = false;
};

// Three xterms used in the order third, second, first before the program
// starts, so it finds them most recent first as first, second, third.
class X11ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = test::XvfbDesktop::start(whyNot, desktopOptions());
        ASSERT_TRUE(desktop) << whyNot;
        server = X11Connection::open(desktop->display());
        ASSERT_TRUE(server);
        first = desktop->startXterm("first");
        second = desktop->startXterm("second");
        third = desktop->startXterm("third");
        ASSERT_NE(first, 0u);
        ASSERT_NE(second, 0u);
        ASSERT_NE(third, 0u);
        ASSERT_TRUE(desktop->activate(third));
        ASSERT_TRUE(desktop->activate(second));
        ASSERT_TRUE(desktop->activate(first));
        prepareDesktop();
        if (HasFatalFailure()) {
            return;
        }

        ::chmod(home.path().c_str(), 0700);
        // A first run opens the welcome window, which would take the focus
        // the switches below are measured against.
        UserDefaults::suite(UserDefaults::standardDomainName, home.path() / "config" / "vorsett")
            ->set(AppSettings::Key::completedWelcome, !isFirstRun());
        startProgram(program);
        ASSERT_TRUE(program.waitForStarted(generousMilliseconds));
        if (programTakesAltTab()) {
            ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
                return program.state() != QProcess::Running || altTabIsHeldByAnotherClient();
            }));
            ASSERT_EQ(program.state(), QProcess::Running) << errorOutput();
            ASSERT_TRUE(altTabIsHeldByAnotherClient()) << errorOutput();
        }
        watch = std::make_unique<OverlayMapWatch>(desktop->display(),
                                                  static_cast<std::uint32_t>(program.processId()));
    }

    virtual test::XvfbDesktop::Options desktopOptions() const { return {}; }
    // Whether the program starts as on the user's first run, with its
    // welcome window.
    virtual bool isFirstRun() const { return false; }
    // Starts what a case needs on the desktop besides the xterms, before the
    // program starts.
    virtual void prepareDesktop() {}
    // The session bus the program is given; by default none, as on a
    // desktop without one.
    virtual std::string sessionBusAddress() const { return "disabled:"; }
    // Whether the program can take Alt+Tab on this desktop; the start waits
    // until it has.
    virtual bool programTakesAltTab() const { return true; }

    void TearDown() override {
        // Ended as a session ends it; a program that does not quit is
        // killed, so no test leaves it behind.
        if (test::terminateAsASessionDoes(program, generousMilliseconds)) {
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0) << errorOutput();
        }
        watch.reset();
        server.reset();
        desktop.reset();
    }

    void startProgram(QProcess& target) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("VORSETT_REPLACING_INSTANCE");
        environment.insert("DISPLAY", QString::fromStdString(desktop->display()));
        // The log comes with a failure's message.
        environment.insert("VORSETT_LOG", "info");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(sessionBusAddress()));
        environment.insert("HOME", QString::fromStdString(home.path().string()));
        environment.insert("XDG_CONFIG_HOME",
                           QString::fromStdString((home.path() / "config").string()));
        environment.insert("XDG_DATA_HOME",
                           QString::fromStdString((home.path() / "data").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.path().string()));
        target.setProcessEnvironment(environment);
        target.start(QStringLiteral(VORSETT_PROGRAM), {});
    }

    std::string errorOutput() {
        // Without an event loop the process's output is read only while it is
        // waited for: what it has said so far is taken in first.
        for (int read = 0; read < 50 && program.waitForReadyRead(10); ++read) {
        }
        stderrSoFar += program.readAllStandardError().toStdString();
        return stderrSoFar;
    }

    bool altTabIsHeldByAnotherClient() { return test::altTabIsHeldByAnotherClient(*server); }

    bool type(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return desktop->run(command) == 0;
    }

    bool isXterm(xcb_window_t window) const {
        return window == first || window == second || window == third;
    }

    // Where a switch really went: the window manager's active window, the
    // topmost of the xterms in its stacking order (the program's own probe
    // window may stay above them), and the client holding the input focus
    // (which may sit on a window inside the client).
    bool isActiveInFrontAndFocused(xcb_window_t window) {
        if (server->activeWindow() != window) {
            return false;
        }
        xcb_window_t top = XCB_WINDOW_NONE;
        for (xcb_window_t stacked : server->clientListStacking()) {
            if (isXterm(stacked)) {
                top = stacked;
            }
        }
        if (top != window) {
            return false;
        }
        Owned<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(server->raw(), xcb_get_input_focus(server->raw()), nullptr),
            &std::free);
        xcb_window_t focused = focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
        while (focused != XCB_WINDOW_NONE && focused != server->root() && focused != window) {
            Owned<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(server->raw(), xcb_query_tree(server->raw(), focused),
                                     nullptr),
                &std::free);
            focused = tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
        }
        return focused == window;
    }

    ::testing::AssertionResult becomesActiveInFrontAndFocused(xcb_window_t window) {
        if (test::XvfbDesktop::waitFor([&] { return isActiveInFrontAndFocused(window); })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "window " << window << " is not active, in front and focused; active "
               << server->activeWindow().value_or(0) << "\n"
               << errorOutput();
    }

    std::optional<xcb_window_t> mappedOverlay() {
        return test::mappedOverlay(*server, static_cast<std::uint32_t>(program.processId()));
    }

    // Opens the overlay, begins the search with Alt+S (the overlay takes the
    // focus for the typing), lets go of Alt, types `text` and Return.
    void searchAndReturn(const std::string& text) {
        ASSERT_TRUE(holdAltTabUntilTheOverlayIsMapped());
        const xcb_window_t overlay = mappedOverlay().value_or(XCB_WINDOW_NONE);
        ASSERT_TRUE(type({"key", "s"}));
        ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
            return test::holdsInputFocus(*server, overlay);
        })) << errorOutput();
        ASSERT_TRUE(type({"keyup", "alt"}));
        ASSERT_TRUE(type({"type", text}));
        ASSERT_TRUE(type({"key", "Return"}));
    }

    ::testing::AssertionResult holdAltTabUntilTheOverlayIsMapped() {
        if (!type({"keydown", "alt", "key", "Tab"})) {
            return ::testing::AssertionFailure() << "xdotool could not type Alt+Tab";
        }
        if (!test::XvfbDesktop::waitFor([&] { return mappedOverlay().has_value(); })) {
            return ::testing::AssertionFailure() << "no overlay was mapped\n" << errorOutput();
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult overlayIsUnmapped() {
        if (test::XvfbDesktop::waitFor([&] { return !mappedOverlay(); })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the overlay stays mapped\n" << errorOutput();
    }

    // From a held Alt-Tab, searches for `query` and presses Return, until `done` holds after
    // the Return (`reached` says whether it came to). A row the program finds later than the
    // test types (read on a queue or over the bus after the start) is not there yet, and a
    // Return before it does nothing and leaves the overlay open: such an attempt is closed
    // with Escape and begun again, until a ceiling that only guards a hang.
    void searchAndReturnUntil(const std::string& query, const std::function<bool()>& done,
                              bool& reached) {
        reached = false;
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!reached && std::chrono::steady_clock::now() < giveUpAt) {
            ASSERT_NO_FATAL_FAILURE(searchAndReturn(query));
            for (int check = 0; check < 250 && !reached; ++check) {
                reached = done();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!reached) {
                ASSERT_TRUE(type({"key", "Escape"}));
                ASSERT_TRUE(overlayIsUnmapped());
                std::this_thread::sleep_for(std::chrono::seconds(2));
            }
        }
    }

    test::TemporaryFolder home;
    std::unique_ptr<test::XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> server;
    xcb_window_t first = 0;
    xcb_window_t second = 0;
    xcb_window_t third = 0;
    QProcess program;
    std::string stderrSoFar;
    std::unique_ptr<OverlayMapWatch> watch;
};

TEST_F(X11ProgramTest, HeldAltTabMapsTheOverlayAndReleaseBringsTheSecondWindowToTheFront) {
    ASSERT_TRUE(holdAltTabUntilTheOverlayIsMapped());
    // Showing the overlay leaves the user's window active until the choice.
    EXPECT_EQ(server->activeWindow(), first);
    EXPECT_TRUE(watch->sawOverlayMapped());

    ASSERT_TRUE(type({"keyup", "alt"}));
    EXPECT_TRUE(becomesActiveInFrontAndFocused(second));
    EXPECT_TRUE(overlayIsUnmapped());
    // Without a session bus windows are switched all the same, and the log
    // says why no tabs are shown.
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        program.waitForReadyRead(50);
        return errorOutput().find("tabs are not available: no session bus") != std::string::npos;
    })) << errorOutput();
}

TEST_F(X11ProgramTest, AQuickAltTabSwitchesWithoutMappingTheOverlayAndASecondGoesBack) {
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    const std::filesystem::path statistics = home.path() / "data" / "vorsett" / "statistics.json";
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    ASSERT_TRUE(becomesActiveInFrontAndFocused(second));
    // The program counts a switch once it has seen the focus arrive, which
    // may be a little after the window manager shows it; a second switch
    // asked for before that supersedes the first, which then goes uncounted.
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        return SwitchStatisticsStore(statistics).statistics().total == 1;
    })) << errorOutput();
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    EXPECT_TRUE(becomesActiveInFrontAndFocused(first));
    EXPECT_FALSE(watch->sawOverlayMapped()) << "a quick switch mapped the overlay";

    // Ended at once, while it may still be confirming the second switch: it
    // finishes that switch before it quits, so both are counted, and the
    // counts are on disk once it has quit.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(generousMilliseconds)) << errorOutput();
    EXPECT_EQ(program.exitCode(), 0) << errorOutput();
    EXPECT_EQ(SwitchStatisticsStore(statistics).statistics().total, 2) << errorOutput();
}

// The end of the session takes the X server away: the program runs its
// termination steps, says so in one line and ends as a quit does, instead of
// being ended with a failure by the toolkit.
TEST_F(X11ProgramTest, WhenTheXServerGoesAwayItQuitsThroughItsTerminationSteps) {
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    ASSERT_TRUE(becomesActiveInFrontAndFocused(second));
    // The switch counts once the window manager has confirmed it.
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    const std::filesystem::path statistics = home.path() / "data" / "vorsett" / "statistics.json";
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        return SwitchStatisticsStore(statistics).statistics().total == 1;
    })) << errorOutput();

    watch.reset();
    server.reset();
    desktop->stopServer();
    ASSERT_TRUE(program.waitForFinished(generousMilliseconds)) << errorOutput();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << errorOutput();
    const std::string said = errorOutput();
    const std::string line = "vorsett: the display went away (the session ended); quitting.\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << "said more than once";
    EXPECT_EQ(SwitchStatisticsStore(statistics).statistics().total, 1) << said;
}

TEST_F(X11ProgramTest, AltTabTabReachesTheThirdWindow) {
    ASSERT_TRUE(type({"keydown", "alt", "key", "Tab", "key", "Tab", "keyup", "alt"}));
    EXPECT_TRUE(becomesActiveInFrontAndFocused(third));
    EXPECT_TRUE(overlayIsUnmapped());
}

TEST_F(X11ProgramTest, EscapeClosesTheOverlayAndChangesNothing) {
    ASSERT_TRUE(holdAltTabUntilTheOverlayIsMapped());
    ASSERT_TRUE(type({"key", "Escape"}));
    EXPECT_TRUE(overlayIsUnmapped());
    ASSERT_TRUE(type({"keyup", "alt"}));
    EXPECT_EQ(server->activeWindow(), first);
    // Had Escape switched, the first window would now be the previous one
    // and a quick switch would go back to it; it goes to the second.
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    EXPECT_TRUE(becomesActiveInFrontAndFocused(second));
}

// Off until Return in the search field activates on the real desktop: the
// field takes the focus and the typing, but Return leaves the overlay open.
TEST_F(X11ProgramTest, TypingFiltersAndReturnActivatesTheMatch) {
    ASSERT_NO_FATAL_FAILURE(searchAndReturn("thi"));
    EXPECT_TRUE(becomesActiveInFrontAndFocused(third));
    EXPECT_TRUE(overlayIsUnmapped());
}

// A window the user focuses as soon as a switch has brought its window
// forward keeps the focus: while the program makes sure of the switch it does
// not take the focus back from a window on the desktop shown.
TEST_F(X11ProgramTest, AWindowFocusedRightAfterASwitchKeepsTheFocus) {
    ASSERT_NO_FATAL_FAILURE(searchAndReturn("thi"));
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        return server->activeWindow() == std::optional<xcb_window_t>(third);
    })) << errorOutput();
    ASSERT_TRUE(desktop->activate(first));
    // Once the switch has ended, whatever it did on the way is done.
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        return errorOutput().find("Activation activated after") != std::string::npos;
    })) << errorOutput();
    EXPECT_TRUE(isActiveInFrontAndFocused(first)) << "active " << server->activeWindow().value_or(0)
                                                  << " (the switch went to " << third << ")\n"
                                                  << errorOutput();
}

// Showing the desktop (Super+D on most desktops) hides every window the
// window manager manages. None of the program's own windows may be among
// them: it keeps switching, and no list of windows another switcher or a
// taskbar reads holds anything of it.
TEST_F(X11ProgramTest, ShowingTheDesktopLeavesAltTabWorkingAndNoWindowOfTheProgramIsListed) {
    const auto pid = static_cast<std::uint32_t>(program.processId());
    auto clientList = [&] {
        return server->cardinals(server->root(), server->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)
            .value_or(std::vector<std::uint32_t>{});
    };
    for (xcb_window_t window : clientList()) {
        EXPECT_NE(server->windowPID(window), pid) << "the window manager lists window " << window;
    }
    // Whatever the program keeps mapped draws nothing: an input-only window
    // has no pixels of its own, so not even a dot of it shows.
    Owned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(server->raw(), xcb_query_tree(server->raw(), server->root()), nullptr),
        &std::free);
    ASSERT_TRUE(tree);
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (server->windowPID(children[i]) != pid ||
            !server->isViewable(children[i]).value_or(false)) {
            continue;
        }
        Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                server->raw(), xcb_get_window_attributes(server->raw(), children[i]), nullptr),
            &std::free);
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->_class, XCB_WINDOW_CLASS_INPUT_ONLY)
            << "window " << children[i] << " of the program can be seen";
    }

    const std::uint32_t show = 1;
    server->sendRootMessage(server->root(), server->atom("_NET_SHOWING_DESKTOP"),
                            {show, 0, 0, 0, 0});
    server->flush();
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        auto showing = server->cardinals(server->root(), server->atom("_NET_SHOWING_DESKTOP"),
                                         XCB_ATOM_CARDINAL);
        return showing && !showing->empty() && showing->front() == 1 &&
               !server->isViewable(first).value_or(true);
    }));
    // A block of the shortcut would follow the second of two once-a-second
    // looks at the program's windows; the shortcut must stay the program's
    // well past both.
    for (int check = 0; check < 8; ++check) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(altTabIsHeldByAnotherClient()) << "the program let go of Alt+Tab\n"
                                                   << errorOutput();
    }
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    EXPECT_TRUE(becomesActiveInFrontAndFocused(second));
    EXPECT_EQ(errorOutput().find("Screen Time"), std::string::npos) << errorOutput();
}

// Started again (from the desktop's menu, say), the program does not start a
// second switcher: the running one opens its settings window, and the start
// ends at once, saying where its window went.
TEST_F(X11ProgramTest, ASecondStartOpensTheRunningInstancesSettingsAndEnds) {
    const auto pid = static_cast<std::uint32_t>(program.processId());
    auto activeWindowOfTheProgram = [&]() -> std::optional<xcb_window_t> {
        std::optional<xcb_window_t> active = server->activeWindow();
        return active && server->windowPID(*active) == pid ? active : std::nullopt;
    };
    ASSERT_FALSE(activeWindowOfTheProgram());
    QProcess secondStart;
    startProgram(secondStart);
    ASSERT_TRUE(secondStart.waitForFinished(generousMilliseconds));
    EXPECT_EQ(secondStart.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(secondStart.exitCode(), 0);
    EXPECT_EQ(secondStart.readAllStandardError().toStdString(),
              "vorsett: already running on display " + desktop->display() +
                  "; it opened its settings there (its welcome window until that is done).\n");
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] { return activeWindowOfTheProgram().has_value(); }))
        << "the running instance showed no window\n"
        << errorOutput();
    const xcb_window_t settings = *activeWindowOfTheProgram();

    // Closed again, the user's windows switch as before.
    ASSERT_TRUE(type({"key", "ctrl+w"}));
    ASSERT_TRUE(
        test::XvfbDesktop::waitFor([&] { return !server->isViewable(settings).value_or(false); }));
    ASSERT_TRUE(desktop->activate(first));
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    EXPECT_TRUE(becomesActiveInFrontAndFocused(second));
}

// Two monitors side by side, the focused window and the pointer on the one
// to the right, which is not the primary one.
class X11ProgramOnTwoMonitorsTest : public X11ProgramTest {
  protected:
    test::XvfbDesktop::Options desktopOptions() const override {
        test::XvfbDesktop::Options options;
        options.screenSize = "2560x800";
        return options;
    }
    void prepareDesktop() override {
        ASSERT_EQ(
            desktop->run({"xrandr", "--setmonitor", "LEFT", "1280/338x800/211+0+0", "screen"}), 0);
        ASSERT_EQ(
            desktop->run({"xrandr", "--setmonitor", "RIGHT", "1280/338x800/211+1280+0", "none"}),
            0);
        ASSERT_EQ(desktop->run({"xdotool", "windowmove", std::to_string(first), "1500", "200"}), 0);
        ASSERT_TRUE(desktop->activate(first));
        ASSERT_EQ(desktop->run({"xdotool", "mousemove", "1900", "400"}), 0);
    }
};

// The settings open where the user is, on the display the overlay would
// open on, not on the primary one.
TEST_F(X11ProgramOnTwoMonitorsTest, ASecondStartOpensTheSettingsOnTheFocusedWindowsMonitor) {
    const auto pid = static_cast<std::uint32_t>(program.processId());
    QProcess secondStart;
    startProgram(secondStart);
    ASSERT_TRUE(secondStart.waitForFinished(generousMilliseconds));
    std::optional<xcb_window_t> settings;
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        settings = server->activeWindow();
        return settings && server->windowPID(*settings) == pid;
    })) << "the running instance showed no window\n"
        << errorOutput();
    const std::optional<Rect> frame = server->windowFrame(*settings);
    ASSERT_TRUE(frame);
    EXPECT_GE(frame->minX(), 1280) << frame->minX();
    EXPECT_LE(frame->maxX(), 2560) << frame->maxX();
}

// The first run on the same two monitors: the welcome opens where the user
// is, on the display the overlay would open on, not on the primary one.
class X11ProgramFirstRunOnTwoMonitorsTest : public X11ProgramOnTwoMonitorsTest {
  protected:
    bool isFirstRun() const override { return true; }
};

TEST_F(X11ProgramFirstRunOnTwoMonitorsTest, TheWelcomeOpensOnTheFocusedWindowsMonitor) {
    const auto pid = static_cast<std::uint32_t>(program.processId());
    std::optional<xcb_window_t> welcome;
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        welcome = server->activeWindow();
        return welcome && server->windowPID(*welcome) == pid;
    })) << "the welcome window never had the focus\n"
        << errorOutput();
    // Where it settles once the window manager has framed and placed it.
    std::optional<Rect> frame;
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        frame = server->windowFrame(*welcome);
        return frame && frame->minX() >= 1280 && frame->maxX() <= 2560;
    })) << (frame ? std::to_string(frame->minX()) + " to " + std::to_string(frame->maxX())
                  : std::string("no frame"));
}

// Chosen from the overlay's menu on the right monitor, the insights open
// there too, where the overlay was, not on the primary display.
TEST_F(X11ProgramOnTwoMonitorsTest,
       InsightsChosenFromTheOverlaysMenuOpenOnTheFocusedWindowsMonitor) {
    const auto pid = static_cast<std::uint32_t>(program.processId());
    ASSERT_TRUE(type({"keydown", "alt", "key", "Tab"}));
    std::optional<xcb_window_t> overlay;
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        overlay = test::mappedOverlay(*server, pid);
        return overlay.has_value();
    })) << "no overlay was mapped\n"
        << errorOutput();
    ASSERT_TRUE(type({"key", "shift+F10"}));
    // The menu: a viewable window of the program's own beside the overlay,
    // larger than a tooltip.
    const auto menuIsShown = [&] {
        test::X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(server->raw(), xcb_query_tree(server->raw(), server->root()),
                                 nullptr),
            &std::free);
        if (!tree) {
            return false;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
            const xcb_window_t window = children[index];
            if (window == *overlay || server->windowPID(window) != pid ||
                !server->isViewable(window).value_or(false)) {
                continue;
            }
            const std::optional<Rect> frame = server->windowFrame(window);
            if (frame && frame->size.width > 100 && frame->size.height > 100) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(test::XvfbDesktop::waitFor(menuIsShown)) << "no menu was shown\n" << errorOutput();
    ASSERT_TRUE(type({"keyup", "alt"}));
    // Insights is the menu's fourth item.
    ASSERT_TRUE(
        type({"key", "Down", "key", "Down", "key", "Down", "key", "Down", "key", "Return"}));
    const std::string title = localizedString("insights_title");
    std::optional<xcb_window_t> insights;
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        insights = server->activeWindow();
        return insights && server->windowPID(*insights) == pid &&
               server->windowTitle(*insights) == title;
    })) << "the insights never had the focus\n"
        << errorOutput();
    std::optional<Rect> frame;
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        frame = server->windowFrame(*insights);
        return frame && frame->minX() >= 1280 && frame->maxX() <= 2560;
    })) << (frame ? std::to_string(frame->minX()) + " to " + std::to_string(frame->maxX())
                  : std::string("no frame"));
}

// The program's first run: its welcome window opens and has the focus.
// An installed application of the user's own: a desktop entry in the
// home's applications folder that starts an xterm with a title no other
// window has, and asks for startup notification as most entries do.
class X11ProgramInstalledApplicationTest : public X11ProgramTest {
  protected:
    static constexpr const char* launchedTitle = "Quillwort started from the switcher";

    void prepareDesktop() override {
        home.write("data/applications/org.example.Quillwort.desktop",
                   std::string("[Desktop Entry]\nType=Application\nName=Quillwort Terminal\n"
                               "Exec=xterm -title \"") +
                       launchedTitle + "\"\nStartupNotify=true\nTerminal=false\n");
    }

    // The managed window with the launched title, if one is there.
    std::optional<xcb_window_t> launchedWindow() {
        for (xcb_window_t window : server->clientListStacking()) {
            if (server->windowTitle(window) == launchedTitle) {
                return window;
            }
        }
        return std::nullopt;
    }
};

TEST_F(X11ProgramInstalledApplicationTest, ReturnOnAnApplicationFoundInSearchStartsIt) {
    ASSERT_FALSE(launchedWindow());
    // The installed applications are searched on a queue of their own.
    bool closed = false;
    ASSERT_NO_FATAL_FAILURE(searchAndReturnUntil(
        "quillwort", [&] { return !mappedOverlay(); }, closed));
    ASSERT_TRUE(closed) << errorOutput();
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] { return launchedWindow().has_value(); }))
        << "the application did not start\n"
        << errorOutput();
    // Asked for by the user's key, it comes up in front with the focus.
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        const std::optional<xcb_window_t> launched = launchedWindow();
        return launched && server->activeWindow() == launched;
    })) << errorOutput();
}

class X11ProgramFirstRunTest : public X11ProgramTest {
  protected:
    bool isFirstRun() const override { return true; }

    // The program's window the window manager has made active, if any.
    std::optional<xcb_window_t> activeWindowOfTheProgram() {
        std::optional<xcb_window_t> active = server->activeWindow();
        if (active &&
            server->windowPID(*active) == static_cast<std::uint32_t>(program.processId())) {
            return active;
        }
        return std::nullopt;
    }
};

TEST_F(X11ProgramFirstRunTest, TheMainMenusKeysOpenSettingsCloseItAndQuit) {
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] { return activeWindowOfTheProgram().has_value(); }))
        << "the welcome window never had the focus\n"
        << errorOutput();
    const xcb_window_t welcome = *activeWindowOfTheProgram();
    // The window manager marks a window active before the keyboard focus
    // reaches it; keys typed in between go to the window that had it.
    ASSERT_TRUE(
        test::XvfbDesktop::waitFor([&] { return test::holdsInputFocus(*server, welcome); }));

    ASSERT_TRUE(type({"key", "ctrl+comma"}));
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        std::optional<xcb_window_t> active = activeWindowOfTheProgram();
        return active && *active != welcome;
    })) << "Ctrl+, opened no settings window\n"
        << errorOutput();
    const xcb_window_t settings = *activeWindowOfTheProgram();
    ASSERT_TRUE(
        test::XvfbDesktop::waitFor([&] { return test::holdsInputFocus(*server, settings); }));

    ASSERT_TRUE(type({"key", "ctrl+w"}));
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return !server->isViewable(settings).value_or(false);
    })) << "Ctrl+W left the settings window open\n"
        << errorOutput();
    EXPECT_TRUE(server->isViewable(welcome).value_or(false));

    ASSERT_TRUE(desktop->activate(welcome));
    ASSERT_TRUE(type({"key", "ctrl+q"}));
    ASSERT_TRUE(program.waitForFinished(generousMilliseconds)) << "Ctrl+Q did not quit\n"
                                                               << errorOutput();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << errorOutput();
}

// The same desktop with a window manager that binds Alt+Tab itself, as
// openbox, xfwm4 and most others do out of the box.
class X11ProgramOnATakenShortcutTest : public X11ProgramTest {
  protected:
    test::XvfbDesktop::Options desktopOptions() const override {
        test::XvfbDesktop::Options options;
        options.windowManagerBindsAltTab = true;
        return options;
    }
    bool programTakesAltTab() const override { return false; }

    // How many times the refusal was said on standard error so far.
    std::size_t refusalsSaid() {
        const std::string said = errorOutput();
        const std::string line =
            "vorsett: Alt+Tab is already taken by another program, most likely the window manager "
            "(Openbox). Remove that key binding in its keyboard settings, or choose another "
            "shortcut in Vorsett's settings.\n";
        std::size_t count = 0;
        for (std::size_t at = said.find(line); at != std::string::npos;
             at = said.find(line, at + line.size())) {
            ++count;
        }
        return count;
    }
};

TEST_F(X11ProgramOnATakenShortcutTest, SaysOnceWhoHoldsTheShortcutAndTakesItOnceFreed) {
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        program.waitForReadyRead(50);
        return program.state() != QProcess::Running || refusalsSaid() > 0;
    })) << errorOutput();
    ASSERT_EQ(program.state(), QProcess::Running) << "the refusal ended the program";

    // The window manager's switcher still has the shortcut, not ours.
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    EXPECT_FALSE(watch->sawOverlayMapped());

    // Once the binding is gone (here with the manager that held it), the
    // program's next attempt takes the shortcut, and the refusal it met at
    // every attempt before was said only once.
    desktop->stopWindowManager();
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] { return altTabIsHeldByAnotherClient(); }))
        << errorOutput();
    EXPECT_EQ(refusalsSaid(), 1u) << errorOutput();
}

#ifdef VORSETT_HAS_ATSPI
// The same desktop with a session bus of its own (which starts the
// accessibility bus) and an application of the tests' own with a tab bar,
// used last before the program starts. The program reads the tabs from the
// application's accessibility tree; the tests check the application's tab
// the same way, in this process.
class X11ProgramTabsTest : public X11ProgramTest {
  protected:
    void prepareDesktop() override {
        std::string whyNot;
        session = test::AtspiSession::start(whyNot);
        ASSERT_TRUE(session) << whyNot;
        ASSERT_TRUE(session->startFixture(desktop->display()));
        ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
            tabsWindow = fixtureWindowTitled("Fixture Tabs");
            return tabsWindow != XCB_WINDOW_NONE;
        }));
        ASSERT_TRUE(desktop->activate(tabsWindow));
    }

    std::string sessionBusAddress() const override { return session->address(); }

    void TearDown() override {
        installedPort.reset();
        port.reset();
        X11ProgramTest::TearDown();
        session.reset();
    }

    xcb_window_t fixtureWindowTitled(const std::string& title) {
        for (xcb_window_t window : server->clientListStacking()) {
            if (server->windowPID(window) == static_cast<std::uint32_t>(session->fixturePid()) &&
                server->windowTitle(window) == title) {
                return window;
            }
        }
        return XCB_WINDOW_NONE;
    }

    // The fixture's window is the window manager's active window and the
    // topmost client but for the program's own.
    bool isActiveAndInFront(xcb_window_t window) {
        if (server->activeWindow() != window) {
            return false;
        }
        const auto programPid = static_cast<std::uint32_t>(program.processId());
        xcb_window_t top = XCB_WINDOW_NONE;
        for (xcb_window_t stacked : server->clientListStacking()) {
            if (server->windowPID(stacked) != programPid) {
                top = stacked;
            }
        }
        return top == window;
    }

    // The title of the tab the application shows, read through its
    // accessibility tree.
    std::optional<std::string> currentTab() {
        if (!port) {
            std::string whyNot;
            port = test::accessibilityPortOnTheBus(
                X11Connection::open(desktop->display()),
                [runtime = runtime]() -> Runtime& { return *runtime; },
                X11EventHub::start(desktop->display()), whyNot);
            EXPECT_TRUE(port->tabsAvailable()) << whyNot;
            installedPort = std::make_unique<ScopedInstall<Accessibility>>(port);
        }
        AXElement window = X11Accessibility::windowElement(session->fixturePid(), tabsWindow);
        port->setMessagingTimeout(window, 0.5f);
        for (const AccessibilityTabTarget& tab :
             readTabTargets(window, "", EligibleWindowTabPresentation::nested, false).first) {
            if (tab.isSelected) {
                return tab.title;
            }
        }
        return std::nullopt;
    }

    std::unique_ptr<test::AtspiSession> session;
    xcb_window_t tabsWindow = XCB_WINDOW_NONE;
    std::shared_ptr<ThreadRuntime> runtime = std::make_shared<ThreadRuntime>();
    std::shared_ptr<AtspiAccessibility> port;
    std::unique_ptr<ScopedInstall<Accessibility>> installedPort;
};

TEST_F(X11ProgramTabsTest, SearchingForASecondTabAndReturnShowsThatTabInFront) {
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] { return currentTab() == "alpha notes"; }));
    ASSERT_TRUE(desktop->activate(first));

    // The program reads the fixture's tabs over the bus after it starts. On a
    // busy machine that can take longer than this test takes to reach the
    // switch, and a search begun before the tabs are known matches nothing.
    bool switched = false;
    ASSERT_NO_FATAL_FAILURE(searchAndReturnUntil(
        "beta rep", [&] { return currentTab() == "beta report" || !mappedOverlay(); }, switched));

    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] { return currentTab() == "beta report"; }))
        << currentTab().value_or("no tab") << "\n"
        << errorOutput();
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] { return isActiveAndInFront(tabsWindow); }))
        << errorOutput();
    EXPECT_TRUE(overlayIsUnmapped());
}
#endif

}  // namespace
}  // namespace vorsett
