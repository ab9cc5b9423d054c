// The built program on a desktop as a user's session has it: a private Xvfb
// with openbox, a D-Bus session with the accessibility bus, the tests' GTK 3
// and Qt applications publishing their tabs on it, and xterms. `vorsett` runs
// as a process of its own and keys are typed by xdotool; what is checked is
// what the user sees (the active window, the tab shown) and what the program
// leaves on the desktop.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "inventory/TabReading.h"
#include "platform/Installed.h"
#include "platform/ThreadRuntime.h"
#include "platform/UserDefaults.h"
#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/AtspiEnablement.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventHub.h"
#include "platform/x11/X11Keys.h"
#include "settings/AppSettings.h"
#include "shell/ProgramDesktopProbes.h"
#include "shell/SingleInstance.h"
#include "support/desktop/AccessibilityPort.h"
#include "support/desktop/ChildProcess.h"
#include "support/desktop/DesktopSession.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett {
namespace {

using Toolkit = test::FixtureApplication::Toolkit;

// The bounds on the waits only keep a hung program from hanging the tests.
constexpr int generousMilliseconds = 60000;

bool anyNameHas(const std::vector<std::string>& names, const std::string& part) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return name.find(part) != std::string::npos;
    });
}

class X11ProgramOnTheSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        test::DesktopSession::Options options;
        options.xterms = 3;
        session = test::DesktopSession::start(options, whyNot);
        ASSERT_TRUE(session) << whyNot;
        server = X11Connection::open(session->display());
        ASSERT_TRUE(server);
        gtk = session->startApplication(Toolkit::gtk, 0, 0, whyNot);
        ASSERT_TRUE(gtk) << whyNot;
        qt = session->startApplication(Toolkit::qt, 0, 0, whyNot);
        ASSERT_TRUE(qt) << whyNot;
        ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
            return windowTitled("terminal 1") && windowTitled(gtk->title("Tabs")) &&
                   windowTitled(qt->title("Tabs"));
        }));
        // The program cannot list what an application never published, so
        // that is said here, with the application.
        bool gtkPublished = false;
        bool qtPublished = false;
        ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
            gtkPublished = gtkPublished || shownTab(*gtk).has_value();
            qtPublished = qtPublished || shownTab(*qt).has_value();
            return gtkPublished && qtPublished;
        })) << (gtkPublished ? "" : "the GTK application's tabs are not on the accessibility bus ")
            << (qtPublished ? "" : "the Qt application's tabs are not on the accessibility bus");
        // A first run opens the welcome window, which would take the focus.
        defaults()->set(AppSettings::Key::completedWelcome, true);
    }

    void TearDown() override {
        stopProgram();
        installedPort.reset();
        port.reset();
        server.reset();
        session.reset();
    }

    std::shared_ptr<UserDefaults> defaults() {
        return UserDefaults::suite(UserDefaults::standardDomainName,
                                   session->home() / "config" / "vorsett");
    }

    void startProgram(const QStringList& arguments = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}) {
            environment.remove(name);
        }
        // The log comes with a failure's message.
        environment.insert("VORSETT_LOG", "info");
        if (overlayOnTheBus) {
            // The overlay's rows and header are read on the bus.
            environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        }
        for (const auto& [name, value] : session->programEnvironment()) {
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        }
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VORSETT_PROGRAM), arguments);
    }

    // Starts the resident program and waits until it holds Alt+Tab.
    ::testing::AssertionResult startSwitcher() {
        startProgram();
        if (!program.waitForStarted(generousMilliseconds)) {
            return ::testing::AssertionFailure() << "the program did not start";
        }
        if (!test::XvfbDesktop::waitFor(
                [&] { return program.state() != QProcess::Running || altTabIsTaken(); }) ||
            program.state() != QProcess::Running) {
            return ::testing::AssertionFailure() << "no shortcut\n" << errorOutput();
        }
        return ::testing::AssertionSuccess();
    }

    // Ends the program as a session ends it.
    void stopProgram() {
        if (test::terminateAsASessionDoes(program, generousMilliseconds)) {
            EXPECT_EQ(program.exitCode(), 0) << errorOutput();
        }
    }

    std::string errorOutput() {
        // Without an event loop the process's output is read only while it is
        // waited for: what it has said so far is taken in first.
        for (int read = 0; read < 50 && program.waitForReadyRead(10); ++read) {
        }
        stderrSoFar += program.readAllStandardError().toStdString();
        return stderrSoFar;
    }

    // Whether some other client holds the passive grab of Alt+Tab.
    bool altTabIsTaken() {
        constexpr std::uint16_t tabKey = 48;
        std::optional<xcb_keycode_t> keycode = X11Keys::keycodeAt(tabKey);
        if (!keycode) {
            return false;
        }
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(server->raw(), 0, server->root(), XCB_MOD_MASK_1, *keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(server->raw(), cookie)) {
            std::free(error);
            return true;
        }
        xcb_ungrab_key(server->raw(), *keycode, server->root(), XCB_MOD_MASK_1);
        server->sync();
        return false;
    }

    bool type(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return session->desktop().run(command) == 0;
    }

    xcb_window_t windowTitled(const std::string& title) {
        return test::clientTitled(*server, title);
    }

    std::optional<xcb_window_t> mappedOverlay() {
        return test::mappedOverlay(*server, static_cast<std::uint32_t>(program.processId()));
    }

    ::testing::AssertionResult becomesActive(xcb_window_t window) {
        if (test::XvfbDesktop::waitFor([&] { return server->activeWindow() == window; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "window " << window << " is not active; active "
                                             << server->activeWindow().value_or(0) << "\n"
                                             << errorOutput();
    }

    // Holds Alt+Tab until the overlay is up, types `search` into it and
    // chooses the match with Return. The program reads the applications'
    // tabs over the bus after it starts; a search begun before they are
    // known matches nothing and leaves the overlay up, so such an attempt is
    // closed with Escape and begun again, until a ceiling that only guards a
    // hang (a loaded machine makes the applications' answers slow).
    ::testing::AssertionResult chooseBySearch(const std::string& search,
                                              const std::function<bool()>& chosen) {
        const auto giveUpAt =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * generousMilliseconds);
        while (std::chrono::steady_clock::now() < giveUpAt) {
            if (!type({"keydown", "alt", "key", "Tab"}) ||
                !test::XvfbDesktop::waitFor([&] { return mappedOverlay().has_value(); })) {
                return ::testing::AssertionFailure() << "no overlay\n" << errorOutput();
            }
            const xcb_window_t overlay = mappedOverlay().value_or(XCB_WINDOW_NONE);
            if (!type({"key", "s"}) || !test::XvfbDesktop::waitFor([&] {
                    return test::holdsInputFocus(*server, overlay);
                }) ||
                !type({"keyup", "alt"}) || !type({"type", search}) || !type({"key", "Return"})) {
                return ::testing::AssertionFailure() << "no search\n" << errorOutput();
            }
            bool done = false;
            for (int check = 0; check < 250 && !done; ++check) {
                done = chosen() || !mappedOverlay();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (done && test::XvfbDesktop::waitFor(chosen)) {
                return ::testing::AssertionSuccess();
            }
            type({"key", "Escape"});
            test::XvfbDesktop::waitFor([&] { return !mappedOverlay(); });
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return ::testing::AssertionFailure() << "\"" << search << "\" was never chosen\n"
                                             << errorOutput();
    }

    // The title of the tab the application shows in its tab window, read
    // through its accessibility tree from this process.
    std::optional<std::string> shownTab(const test::FixtureApplication& application) {
        if (!port) {
            std::string whyNot;
            port = test::accessibilityPortOnTheBus(
                X11Connection::open(session->display()),
                [runtime = runtime]() -> Runtime& { return *runtime; },
                X11EventHub::start(session->display()), whyNot);
            installedPort = std::make_unique<ScopedInstall<Accessibility>>(port);
        }
        AXElement window = X11Accessibility::windowElement(application.pid(),
                                                           windowTitled(application.title("Tabs")));
        port->setMessagingTimeout(window, 0.5f);
        for (const AccessibilityTabTarget& tab :
             readTabTargets(window, "", EligibleWindowTabPresentation::nested, false).first) {
            if (tab.isSelected) {
                return tab.title;
            }
        }
        return std::nullopt;
    }

    // The names the overlay's elements of `role` show on the bus.
    std::vector<std::string> overlayNames(std::uint32_t role) {
        return session->bus()->accessibleNames(static_cast<pid_t>(program.processId()), role);
    }

    bool overlayOnTheBus = false;
    std::unique_ptr<test::DesktopSession> session;
    std::shared_ptr<X11Connection> server;
    test::FixtureApplication* gtk = nullptr;
    test::FixtureApplication* qt = nullptr;
    QProcess program;
    std::string stderrSoFar;
    std::shared_ptr<ThreadRuntime> runtime = std::make_shared<ThreadRuntime>();
    std::shared_ptr<AtspiAccessibility> port;
    std::unique_ptr<ScopedInstall<Accessibility>> installedPort;
};

TEST_F(X11ProgramOnTheSessionTest, TheSelfTestReportsEveryWindowOfTheDesktop) {
    startProgram({"--diagnostics"});
    // Under the sanitizers on a loaded machine the self-test has taken more than a minute; the
    // wait only guards against a hang.
    ASSERT_TRUE(program.waitForFinished(5 * generousMilliseconds));
    ASSERT_EQ(program.exitCode(), 0) << errorOutput();
    const nlohmann::json document =
        nlohmann::json::parse(program.readAllStandardOutput().toStdString(), nullptr, false);
    ASSERT_TRUE(document.is_object());
    // Three xterms and each application's two windows; a window's tabs,
    // once read, stand in its place.
    EXPECT_GE(document["trackedWindowCount"], 7) << document.dump();
    EXPECT_EQ(document["tabsAvailable"], true);
    EXPECT_EQ(document["previewCaptureStatus"], "passed");
}

TEST_F(X11ProgramOnTheSessionTest, ATabOfEitherToolkitChosenInTheSwitcherComesToTheFront) {
    ASSERT_TRUE(startSwitcher());
    struct Case {
        test::FixtureApplication* application;
        std::string search;
        std::string tab;
    };
    for (const Case& chosen :
         {Case{gtk, "south ma", "south mail"}, Case{qt, "gamma li", "gamma list"}}) {
        SCOPED_TRACE(chosen.tab);
        const xcb_window_t tabs = windowTitled(chosen.application->title("Tabs"));
        ASSERT_TRUE(session->desktop().activate(windowTitled("terminal 2")));
        EXPECT_TRUE(chooseBySearch(chosen.search, [&] {
            return shownTab(*chosen.application) == chosen.tab && server->activeWindow() == tabs;
        }));
    }
    // Windows without tabs are listed too.
    EXPECT_TRUE(chooseBySearch(
        "GTK Sec", [&] { return server->activeWindow() == windowTitled(gtk->title("Second")); }));
}

// A dialog of its own that the user may minimise (an application's
// preferences) is a window to switch to.
TEST_F(X11ProgramOnTheSessionTest, ADialogTheUserMayMinimiseIsChosenInTheSwitcher) {
    ASSERT_TRUE(qt->command("dialog Fixture Preferences"));
    ASSERT_TRUE(test::XvfbDesktop::waitFor(
        [&] { return windowTitled("Fixture Preferences") != XCB_WINDOW_NONE; }));
    ASSERT_TRUE(startSwitcher());
    // The dialog took the focus as it opened; it must be the switch that
    // brings it back, not a return to the Qt application (whose focused
    // window the dialog is), so the windows before it are terminals.
    for (const char* terminal : {"terminal 1", "terminal 2"}) {
        ASSERT_TRUE(session->desktop().activate(windowTitled(terminal)));
        ASSERT_TRUE(becomesActive(windowTitled(terminal)));
    }
    EXPECT_TRUE(chooseBySearch("Fixture Pref", [&] {
        return server->activeWindow() == windowTitled("Fixture Preferences");
    }));
}

// An application installed while the program runs (its entry written into
// the user's application folder, which did not exist when the program
// started) is offered by the search, and opened from it.
TEST_F(X11ProgramOnTheSessionTest, AnApplicationInstalledWhileTheProgramRunsIsOfferedByTheSearch) {
    ASSERT_TRUE(startSwitcher());
    const std::filesystem::path folder = session->home() / "data" / "applications";
    ASSERT_FALSE(std::filesystem::exists(folder));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "fixture-notebook.desktop") << "[Desktop Entry]\n"
                                                          "Type=Application\n"
                                                          "Name=Fixture Notebook\n"
                                                          "Exec=xterm -class FixtureNotebook -T "
                                                          "\"notebook window\"\n"
                                                          "StartupWMClass=FixtureNotebook\n";
    for (const char* terminal : {"terminal 1", "terminal 2"}) {
        ASSERT_TRUE(session->desktop().activate(windowTitled(terminal)));
        ASSERT_TRUE(becomesActive(windowTitled(terminal)));
    }
    EXPECT_TRUE(chooseBySearch("Fixture Noteb", [&] {
        const xcb_window_t opened = windowTitled("notebook window");
        return opened != XCB_WINDOW_NONE && server->activeWindow() == opened;
    }));
}

TEST_F(X11ProgramOnTheSessionTest, AStoppedApplicationDoesNotKeepTheSwitcherFromSwitching) {
    ASSERT_TRUE(startSwitcher());
    const xcb_window_t gtkTabs = windowTitled(gtk->title("Tabs"));
    // The program has read the application's tabs before it stops.
    ASSERT_TRUE(chooseBySearch("east ch", [&] { return shownTab(*gtk) == "east chat"; }));
    ASSERT_TRUE(becomesActive(gtkTabs));
    // Used last: three terminals, then the application's window without tabs.
    std::vector<xcb_window_t> terminals;
    for (const char* title : {"terminal 1", "terminal 2", "terminal 3"}) {
        terminals.push_back(windowTitled(title));
        ASSERT_TRUE(session->desktop().activate(terminals.back()));
    }
    ASSERT_TRUE(session->desktop().activate(windowTitled(gtk->title("Second"))));

    // The frontmost application stops answering, as a hanging one does. The
    // switcher reads the frontmost application's tabs as it opens, yet
    // switching goes on while it is still stopped: a quick Alt+Tab reaches
    // the terminal used before it, and a held Alt+Tab with a second Tab
    // shows the overlay and reaches the one before that.
    gtk->stop();
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    EXPECT_TRUE(becomesActive(terminals[2]));
    ASSERT_TRUE(type({"keydown", "alt", "key", "Tab"}));
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] { return mappedOverlay().has_value(); }))
        << errorOutput();
    ASSERT_TRUE(type({"key", "Tab", "keyup", "alt"}));
    EXPECT_TRUE(becomesActive(terminals[1]));

    // Once it goes on, its tabs are there to choose again.
    gtk->resume();
    EXPECT_TRUE(chooseBySearch("north wi", [&] {
        return shownTab(*gtk) == "north wiki" && server->activeWindow() == gtkTabs;
    }));
}

// A terminal behind another renames itself, as a shell does with the command it runs,
// while the overlay is open with that terminal highlighted: its row and the header show the
// new title, and a search for the new title finds it.
TEST_F(X11ProgramOnTheSessionTest,
       ABackgroundTerminalThatRenamesItselfIsShownAndFoundByItsNewTitle) {
    // The terminal's shell sets its title to each line written to the pipe. It holds the
    // pipe open for writing too, so it never reads an end of file: opened anew for each line,
    // the pipe could be opened again while the test had not yet closed it after writing,
    // and the read after the test closed it found nothing, ended the shell and closed the
    // terminal.
    const std::filesystem::path titles = session->home() / "titles";
    ASSERT_EQ(::mkfifo(titles.c_str(), 0600), 0);
    const xcb_window_t renaming = session->desktop().startXterm(
        "build log",
        {"-e", "sh", "-c",
         "exec 3<> \"$0\"; while read -r title <&3; do printf '\\033]2;%s\\007' \"$title\"; done",
         titles.string()});
    ASSERT_NE(renaming, XCB_WINDOW_NONE);
    const pid_t renamingPid = session->desktop().pidOfLastClient();
    // For a failure's message: a rename that never came is told from a terminal that went.
    auto whatBecameOfTheTerminal = [&] {
        std::string said = "its title " + ::testing::PrintToString(server->windowTitle(renaming)) +
                           ", viewable " + ::testing::PrintToString(server->isViewable(renaming));
        int status = 0;
        if (::waitpid(renamingPid, &status, WNOHANG) != renamingPid) {
            return said + ", the terminal runs";
        }
        return said +
               (WIFEXITED(status)
                    ? ", the terminal exited with " + std::to_string(WEXITSTATUS(status))
                    : ", the terminal was killed by signal " + std::to_string(WTERMSIG(status)));
    };
    ASSERT_TRUE(session->desktop().activate(windowTitled("terminal 1")));
    overlayOnTheBus = true;
    ASSERT_TRUE(startSwitcher());
    auto rowsName = [&](const std::string& title) {
        return anyNameHas(overlayNames(ATSPI_ROLE_TABLE_ROW), title);
    };
    ASSERT_TRUE(type({"keydown", "alt", "key", "Tab"}));
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] { return mappedOverlay().has_value(); }))
        << errorOutput();
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] { return rowsName("build log"); }))
        << ::testing::PrintToString(overlayNames(ATSPI_ROLE_TABLE_ROW)) << "\n"
        << errorOutput();

    std::ofstream(titles) << "renamed-delta" << std::endl;
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        return server->windowTitle(renaming) == std::optional<std::string>("renamed-delta");
    })) << whatBecameOfTheTerminal()
        << "\n"
        << errorOutput();
    // The rename is told at once. Without that word the program reads the terminal again
    // only a minute after it last did, which is what the bound tells apart, with room to
    // spare for a loaded machine.
    EXPECT_TRUE(test::ChildProcess::waitFor(
        [&] {
            return rowsName("renamed-delta") && !rowsName("build log") &&
                   anyNameHas(overlayNames(ATSPI_ROLE_LABEL), "renamed-delta");
        },
        std::chrono::seconds(30)))
        << ::testing::PrintToString(overlayNames(ATSPI_ROLE_TABLE_ROW)) << "\n"
        << ::testing::PrintToString(overlayNames(ATSPI_ROLE_LABEL)) << "\n"
        << errorOutput();
    ASSERT_TRUE(mappedOverlay().has_value()) << "the overlay closed";
    // Escape while Alt is still down: letting go of it first would switch.
    ASSERT_TRUE(type({"key", "Escape", "keyup", "alt"}));
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] { return !mappedOverlay(); }));

    EXPECT_TRUE(chooseBySearch("renamed-de", [&] { return server->activeWindow() == renaming; }));
}

// The user is in a window's tabs, on its second tab, when the application
// closes every tab and keeps the window: the list goes back to the windows
// with that window highlighted, and letting go of Alt switches to it.
TEST_F(X11ProgramOnTheSessionTest, AWindowLosingEveryTabWhileItsTabsAreShownIsStillSwitchedTo) {
    ASSERT_TRUE(startSwitcher());
    const xcb_window_t gtkTabs = windowTitled(gtk->title("Tabs"));
    // The program has read the window's tabs; it is then the window used
    // before the terminal, so Alt+Tab highlights it.
    ASSERT_TRUE(chooseBySearch("east ch", [&] { return shownTab(*gtk) == "east chat"; }));
    ASSERT_TRUE(becomesActive(gtkTabs));
    const xcb_window_t terminal = windowTitled("terminal 1");
    ASSERT_TRUE(session->desktop().activate(terminal));
    ASSERT_TRUE(becomesActive(terminal));

    // What the overlay shows, read back from the server, once it has stopped
    // changing (icons and the tabs' answers arrive after the first frame).
    using Picture = std::vector<std::uint8_t>;
    const auto overlayPicture = [&]() -> std::optional<Picture> {
        const std::optional<xcb_window_t> overlay = mappedOverlay();
        const std::optional<Rect> frame = overlay ? server->windowFrame(*overlay) : std::nullopt;
        if (!frame) {
            return std::nullopt;
        }
        test::X11Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(server->raw(),
                                xcb_get_image(server->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, *overlay, 0,
                                              0, static_cast<std::uint16_t>(frame->size.width),
                                              static_cast<std::uint16_t>(frame->size.height), ~0u),
                                nullptr),
            &std::free);
        if (!image) {
            return std::nullopt;
        }
        const std::uint8_t* data = xcb_get_image_data(image.get());
        return Picture(data, data + xcb_get_image_data_length(image.get()));
    };
    const auto settledPicture =
        [&](const std::optional<Picture>& unlike) -> std::optional<Picture> {
        std::optional<Picture> last;
        std::optional<Picture> settled;
        test::XvfbDesktop::waitFor([&] {
            std::optional<Picture> now = overlayPicture();
            const bool same = now && now == last && now != unlike;
            last = std::move(now);
            if (same) {
                settled = last;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            return same;
        });
        return settled;
    };

    ASSERT_TRUE(type({"keydown", "alt", "key", "Tab"}));
    const std::optional<Picture> windowList = settledPicture(std::nullopt);
    ASSERT_TRUE(windowList) << "no overlay\n" << errorOutput();
    // Into the window's three tabs, then to the second one.
    ASSERT_TRUE(type({"key", "Right"}));
    const std::optional<Picture> tabList = settledPicture(windowList);
    ASSERT_TRUE(tabList) << "the window's tabs are not shown\n" << errorOutput();
    ASSERT_TRUE(type({"key", "Down"}));
    const std::optional<Picture> secondTab = settledPicture(tabList);
    ASSERT_TRUE(secondTab) << "the second tab is not highlighted\n" << errorOutput();

    for (int tab = 0; tab < 3; ++tab) {
        ASSERT_TRUE(gtk->command("close 0"));
    }
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] { return !shownTab(*gtk).has_value(); }));
    EXPECT_TRUE(settledPicture(secondTab)) << "the overlay does not follow the closed tabs\n"
                                           << errorOutput();
    ASSERT_TRUE(type({"keyup", "alt"}));
    EXPECT_TRUE(becomesActive(gtkTabs));
}

// Right after a start the program reads every application's windows and tabs
// over the accessibility bus, which takes a while on a desktop of many tabs.
// A held Alt+Tab while that first reading goes on lists what is on screen with
// the window used before the current one highlighted, and letting go of Alt
// switches back to it.
TEST_F(X11ProgramOnTheSessionTest, AHeldSwitchDuringTheFirstReadingGoesBackToThePreviousWindow) {
    // Windows of many tabs make the first reading long.
    constexpr int moreWindows = 20;
    for (test::FixtureApplication* application : {gtk, qt}) {
        ASSERT_TRUE(application->command("open " + std::to_string(moreWindows) + " 20"));
    }
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        const std::string last = "Window " + std::to_string(moreWindows - 1);
        return windowTitled(gtk->title(last)) && windowTitled(qt->title(last));
    }));
    // Used last: the previous window, then the current one.
    const xcb_window_t previous = windowTitled("terminal 2");
    const xcb_window_t current = windowTitled("terminal 1");
    for (const xcb_window_t window : {previous, current}) {
        ASSERT_TRUE(session->desktop().activate(window));
    }

    ASSERT_TRUE(startSwitcher());
    // The first reading begins a moment after the program takes the
    // shortcut; a switch asked for before then lists the windows before it
    // begins, and the reading starts from that list. The pause puts the press
    // inside the reading, which lasts more than a second on this desktop. A
    // press that misses it still has to switch back: a miss makes the test
    // weaker, never wrong.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_TRUE(type({"keydown", "alt", "key", "Tab"}));
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] { return mappedOverlay().has_value(); }))
        << "no overlay\n"
        << errorOutput();
    ASSERT_TRUE(type({"keyup", "alt"}));
    EXPECT_TRUE(becomesActive(previous));
}

TEST_F(X11ProgramOnTheSessionTest, AccessibilityIsOnOnlyWhileTheUserAsksForItAndTheProgramRuns) {
    std::string whyNot;
    // Without the user's choice the program leaves it alone.
    ASSERT_TRUE(startSwitcher());
    EXPECT_EQ(AtspiEnablement::isOn(whyNot), std::optional<bool>(false)) << whyNot;
    stopProgram();

    defaults()->set(AppSettings::Key::asksApplicationsForTabs, true);
    ASSERT_TRUE(startSwitcher());
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return AtspiEnablement::isOn(whyNot) == std::optional<bool>(true);
    })) << whyNot
        << "\n"
        << errorOutput();
    // The desktop keeps it in its settings while it is on.
    const std::string setting = "toolkit-accessibility";
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] { return session->bus()->storesSetting(setting); }));
    stopProgram();
    // Nothing of it stays after the program: off, and the desktop's setting
    // as the user had it (never set). The program puts the setting back as it
    // ends; the bus's launcher, which follows the setting, turns the status off
    // once it hears of it, a moment later on a busy machine.
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return AtspiEnablement::isOn(whyNot) == std::optional<bool>(false);
    })) << whyNot;
    EXPECT_TRUE(
        test::XvfbDesktop::waitFor([&] { return !session->bus()->storesSetting(setting); }));
}

// However it is ended (Ctrl+C, kill, or the hang-up of a terminal that
// closes or a session that ends), the program quits as its Quit does: its
// channel is gone and the desktop's accessibility is as the user had it, so
// that no later start reads the program's "on" as the user's choice.
TEST_F(X11ProgramOnTheSessionTest, EverySignalThatEndsTheProgramPutsTheDesktopBack) {
    std::string whyNot;
    const std::string setting = "toolkit-accessibility";
    const std::filesystem::path channel =
        SingleInstanceLock::channelPath(SingleInstanceLock::folder(), session->display());
    defaults()->set(AppSettings::Key::asksApplicationsForTabs, true);
    for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(startSwitcher());
        ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
            return AtspiEnablement::isOn(whyNot) == std::optional<bool>(true);
        })) << whyNot
            << "\n"
            << errorOutput();
        ASSERT_TRUE(
            test::XvfbDesktop::waitFor([&] { return session->bus()->storesSetting(setting); }));
        EXPECT_TRUE(std::filesystem::is_socket(channel));

        ::kill(static_cast<pid_t>(program.processId()), signal);
        if (!program.waitForFinished(generousMilliseconds)) {
            program.kill();
            program.waitForFinished();
            FAIL() << "the program did not quit";
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errorOutput();
        EXPECT_EQ(program.exitCode(), 0) << errorOutput();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(channel)));
        EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
            return AtspiEnablement::isOn(whyNot) == std::optional<bool>(false);
        })) << whyNot;
        EXPECT_TRUE(
            test::XvfbDesktop::waitFor([&] { return !session->bus()->storesSetting(setting); }));
    }
}

}  // namespace
}  // namespace vorsett
