// The overlay's "…" menu of the built program on a real X11 desktop: a
// private Xvfb with openbox and two xterms, `vorsett` run as a process of its
// own, keys and clicks typed by xdotool. What is checked is what the user
// sees: which windows are mapped, which is active and holds the focus.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <xcb/xcb.h>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/x11/X11Connection.h"
#include "settings/AppSettings.h"
#include "shell/ProgramDesktopProbes.h"
#include "support/TemporaryFolder.h"
#include "support/X11WindowProbes.h"
#include "support/desktop/XvfbDesktop.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett {
namespace {

// The bounds on the waits only keep a hung program from hanging the tests.
constexpr int generousMilliseconds = 60000;

// Stops a process the moment a window of its own is mapped on the root
// without the window manager (as a menu is), before it can do anything
// more, and lets it go on when asked or when this ends: what the user does
// then meets the program as a busy machine may leave it when the window
// appears. The watch blocks on the server's connection on a thread of its
// own from the start, so that the stop follows the map at once whatever the
// test is doing meanwhile.
class StopAtNextPopUp {
  public:
    StopAtNextPopUp(const std::string& display, pid_t pid, int milliseconds)
        : connection_(X11Connection::open(display)), pid_(pid) {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_->raw(), connection_->root(), XCB_CW_EVENT_MASK,
                                     &mask);
        connection_->sync();
        watch_ = std::thread([this, milliseconds] { stopped_ = waitAndStop(milliseconds); });
    }
    ~StopAtNextPopUp() { resume(); }

    StopAtNextPopUp(const StopAtNextPopUp&) = delete;
    StopAtNextPopUp& operator=(const StopAtNextPopUp&) = delete;

    // Whether the process was stopped at a map, once the watch has ended.
    bool stopped() {
        if (watch_.joinable()) {
            watch_.join();
        }
        return stopped_;
    }

    void resume() {
        if (stopped()) {
            ::kill(pid_, SIGCONT);
            stopped_ = false;
        }
    }

  private:
    bool waitAndStop(int milliseconds) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->raw())) {
                const bool popUp =
                    (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                    reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect != 0;
                std::free(event);
                if (popUp) {
                    return ::kill(pid_, SIGSTOP) == 0;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(connection_->raw()) != 0) {
                return false;
            }
            pollfd descriptor{xcb_get_file_descriptor(connection_->raw()), POLLIN, 0};
            ::poll(&descriptor, 1, static_cast<int>(left.count()));
        }
    }

    std::shared_ptr<X11Connection> connection_;
    pid_t pid_;
    std::thread watch_;
    bool stopped_ = false;  // written by the watch until it is joined
};

class X11ProgramOverlayMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = test::XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
        server = X11Connection::open(desktop->display());
        ASSERT_TRUE(server);
        first = desktop->startXterm("first");
        second = desktop->startXterm("second");
        ASSERT_NE(first, 0u);
        ASSERT_NE(second, 0u);
        ASSERT_TRUE(desktop->activate(second));
        ASSERT_TRUE(desktop->activate(first));

        ::chmod(home.path().c_str(), 0700);
        UserDefaults::suite(UserDefaults::standardDomainName, home.path() / "config" / "vorsett")
            ->set(AppSettings::Key::completedWelcome, true);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("VORSETT_REPLACING_INSTANCE");
        environment.insert("DISPLAY", QString::fromStdString(desktop->display()));
        environment.insert("VORSETT_LOG", "info");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        environment.insert("HOME", QString::fromStdString(home.path().string()));
        environment.insert("XDG_CONFIG_HOME",
                           QString::fromStdString((home.path() / "config").string()));
        environment.insert("XDG_DATA_HOME",
                           QString::fromStdString((home.path() / "data").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.path().string()));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VORSETT_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(generousMilliseconds));
        ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
            return program.state() != QProcess::Running ||
                   test::altTabIsHeldByAnotherClient(*server);
        }));
        ASSERT_EQ(program.state(), QProcess::Running) << errorOutput();
    }

    void TearDown() override {
        if (test::terminateAsASessionDoes(program, generousMilliseconds)) {
            EXPECT_EQ(program.exitCode(), 0) << errorOutput();
        }
        server.reset();
        desktop.reset();
    }

    std::uint32_t pid() { return static_cast<std::uint32_t>(program.processId()); }

    std::string errorOutput() {
        for (int read = 0; read < 50 && program.waitForReadyRead(10); ++read) {
        }
        stderrSoFar += program.readAllStandardError().toStdString();
        return stderrSoFar;
    }

    bool type(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return desktop->run(command) == 0;
    }

    std::optional<xcb_window_t> mappedOverlay() { return test::mappedOverlay(*server, pid()); }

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

    // The program's menu on screen: a window of its own on the root, not the
    // overlay, taller than a tooltip.
    std::optional<Rect> shownMenu() {
        const std::optional<xcb_window_t> overlay = mappedOverlay();
        test::X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(server->raw(), xcb_query_tree(server->raw(), server->root()),
                                 nullptr),
            &std::free);
        if (!tree) {
            return std::nullopt;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
            const xcb_window_t window = children[index];
            if (window == overlay || server->windowPID(window) != pid() ||
                !server->isViewable(window).value_or(false)) {
                continue;
            }
            std::optional<Rect> frame = server->windowFrame(window);
            if (frame && frame->size.width > 100 && frame->size.height > 100) {
                return frame;
            }
        }
        return std::nullopt;
    }

    ::testing::AssertionResult clickTheMenuButton() {
        const std::optional<xcb_window_t> overlay = mappedOverlay();
        const std::optional<Rect> frame = overlay ? server->windowFrame(*overlay) : std::nullopt;
        if (!frame) {
            return ::testing::AssertionFailure() << "no overlay";
        }
        // The "…" button sits at the right end of the search bar.
        const int x = static_cast<int>(frame->maxX()) - 31;
        const int y = static_cast<int>(frame->minY()) + 26;
        if (!type({"mousemove", std::to_string(x), std::to_string(y), "click", "1"})) {
            return ::testing::AssertionFailure() << "xdotool could not click";
        }
        return menuIsShown();
    }

    ::testing::AssertionResult menuIsShown() {
        if (test::XvfbDesktop::waitFor([&] { return shownMenu().has_value(); })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no menu was shown\n" << errorOutput();
    }

    // Escape closes the program's window that has the focus: none of its
    // windows is active after.
    ::testing::AssertionResult escapeClosesTheProgramsWindow() {
        if (!type({"key", "Escape"})) {
            return ::testing::AssertionFailure() << "xdotool could not type Escape";
        }
        if (test::XvfbDesktop::waitFor([&] {
                const std::optional<xcb_window_t> active = server->activeWindow();
                return !active || server->windowPID(*active) != pid();
            })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "Escape left the window open\n" << errorOutput();
    }

    // The program's window the window manager has made active and given the
    // keyboard focus, titled `title`.
    ::testing::AssertionResult programWindowIsActive(const std::string& title) {
        std::optional<xcb_window_t> active;
        const bool shown = test::XvfbDesktop::waitFor([&] {
            active = server->activeWindow();
            return active && server->windowPID(*active) == pid() &&
                   server->windowTitle(*active) == title && test::holdsInputFocus(*server, *active);
        });
        if (shown) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "no window \"" << title << "\" of the program is active; the active one is \""
               << (active ? server->windowTitle(*active).value_or("") : std::string()) << "\"\n"
               << errorOutput();
    }

    test::TemporaryFolder home;
    std::unique_ptr<test::XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> server;
    xcb_window_t first = 0;
    xcb_window_t second = 0;
    QProcess program;
    std::string stderrSoFar;
};

// Chosen from the menu, About and Check for Updates open once the overlay has
// gone: nothing of the overlay stays over them, and they have the keyboard.
TEST_F(X11ProgramOverlayMenuTest, AboutAndCheckForUpdatesOpenWithTheOverlayGone) {
    struct Case {
        int row;
        std::string title;
    } cases[] = {{0, localizedString("menu_about")}, {1, localizedString("update_check_title")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(holdAltTabUntilTheOverlayIsMapped());
        ASSERT_TRUE(clickTheMenuButton());
        const Rect menu = *shownMenu();
        // The rows are 22 pixels apart, the first one's middle 11 below the top.
        ASSERT_TRUE(
            type({"mousemove", std::to_string(static_cast<int>(menu.minX()) + 40),
                  std::to_string(static_cast<int>(menu.minY()) + 11 + 22 * c.row), "click", "1"}));
        ASSERT_TRUE(type({"keyup", "alt"}));
        EXPECT_TRUE(overlayIsUnmapped());
        ASSERT_TRUE(programWindowIsActive(c.title));
        ASSERT_TRUE(escapeClosesTheProgramsWindow());
    }
}

// The menu opens from the keyboard (Shift+F10 or the Menu key) and its keys
// work in it as in any menu, Alt held or let go: the arrows move, Return
// chooses, Escape closes it with the overlay. With no tray icon this is the
// keyboard's way to About and Insights.
TEST_F(X11ProgramOverlayMenuTest, TheMenuOpensFromTheKeyboardAndItsKeysWorkInIt) {
    const std::optional<xcb_window_t> before = server->activeWindow();
    ASSERT_TRUE(holdAltTabUntilTheOverlayIsMapped());
    ASSERT_TRUE(type({"key", "Menu"}));
    ASSERT_TRUE(menuIsShown());
    ASSERT_TRUE(type({"key", "Escape"}));
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] { return !shownMenu(); })) << errorOutput();
    EXPECT_TRUE(overlayIsUnmapped());
    ASSERT_TRUE(type({"keyup", "alt"}));
    EXPECT_EQ(server->activeWindow(), before) << "closing the menu switched";

    // About is the first item: down twice, up once, with Alt held and then
    // without.
    ASSERT_TRUE(holdAltTabUntilTheOverlayIsMapped());
    ASSERT_TRUE(type({"key", "shift+F10"}));
    ASSERT_TRUE(menuIsShown());
    ASSERT_TRUE(type({"key", "Down", "key", "Down"}));
    ASSERT_TRUE(type({"keyup", "alt"}));
    ASSERT_TRUE(type({"key", "Up", "key", "Return"}));
    EXPECT_TRUE(overlayIsUnmapped());
    ASSERT_TRUE(programWindowIsActive(localizedString("menu_about")));
    ASSERT_TRUE(type({"key", "Escape"}));

    // Insights is the fourth (the separators are passed over).
    ASSERT_TRUE(holdAltTabUntilTheOverlayIsMapped());
    ASSERT_TRUE(type({"key", "shift+F10"}));
    ASSERT_TRUE(menuIsShown());
    ASSERT_TRUE(type({"keyup", "alt"}));
    ASSERT_TRUE(
        type({"key", "Down", "key", "Down", "key", "Down", "key", "Down", "key", "Return"}));
    EXPECT_TRUE(overlayIsUnmapped());
    ASSERT_TRUE(programWindowIsActive(localizedString("insights_title")));
}

// Keys typed the moment the menu appears reach it, however late the program
// gets to run again after showing it: they wait for the menu instead of going
// to the window with the focus. The program is stopped as the menu is mapped,
// which may come too late for the fault in one round: three rounds.
TEST_F(X11ProgramOverlayMenuTest, KeysTypedAsTheMenuAppearsReachItWhileTheProgramIsBusy) {
    const std::string about = localizedString("menu_about");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(holdAltTabUntilTheOverlayIsMapped());
        StopAtNextPopUp stop(desktop->display(), static_cast<pid_t>(program.processId()),
                             generousMilliseconds);
        ASSERT_TRUE(type({"key", "shift+F10"}));
        ASSERT_TRUE(stop.stopped()) << "no menu was mapped\n" << errorOutput();
        ASSERT_TRUE(shownMenu()) << "what was mapped is not the menu";
        ASSERT_TRUE(type({"keyup", "alt"}));
        // About is the first item.
        ASSERT_TRUE(type({"key", "Down", "key", "Return"}));
        stop.resume();
        EXPECT_TRUE(overlayIsUnmapped());
        ASSERT_TRUE(programWindowIsActive(about));
        ASSERT_TRUE(escapeClosesTheProgramsWindow());
    }
}

// The menu shows Quit with Alt+Q: held with the overlay open, the keys quit.
TEST_F(X11ProgramOverlayMenuTest, AltQQuitsWhileTheOverlayIsOpen) {
    ASSERT_TRUE(holdAltTabUntilTheOverlayIsMapped());
    ASSERT_TRUE(type({"key", "q"}));
    ASSERT_TRUE(type({"keyup", "alt"}));
    ASSERT_TRUE(program.waitForFinished(generousMilliseconds)) << "Alt+Q did not quit\n"
                                                               << errorOutput();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << errorOutput();
}

}  // namespace
}  // namespace vorsett
