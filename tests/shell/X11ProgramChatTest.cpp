// The real program on a private desktop with a browser and chat clients'
// stand-ins: the browser's tabs are listed by their pages' titles and a tab
// chosen is the one shown, in its own window alone; with the clients split by
// workspace and by server, Alt-Tab lists each as a row of its own, and choosing
// one makes the client show it. Across desktops, a window that held the focus
// only on the way of a switch does not become the one a quick Alt-Tab goes to.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Installed.h"
#include "platform/UserDefaults.h"
#include "platform/VirtualRuntime.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keys.h"
#include "settings/AppSettings.h"
#include "shell/ProgramDesktopProbes.h"
#include "support/TemporaryFolder.h"
#include "support/X11LateFocusWindow.h"
#include "support/X11RootChangeLog.h"
#include "support/X11WindowProbes.h"
#include "support/desktop/Browser.h"
#include "support/desktop/ChatClients.h"
#include "support/desktop/ChildProcess.h"
#include "support/desktop/DesktopSession.h"
#include "support/desktop/LoopbackHttpsServer.h"
#include "windows/SwitchStatisticsStore.h"

namespace vorsett {
namespace {

constexpr int generousMilliseconds = 60000;
// How long a browser may take to load a page and publish it when eight such
// tests share two cores: a ceiling against a hang, never a measure.
constexpr std::chrono::seconds pageLoadCeiling(300);

bool anyContains(const std::vector<std::string>& names, const std::string& part) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return name.find(part) != std::string::npos;
    });
}

class X11ProgramChatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        session = test::DesktopSession::start({}, whyNot);
        ASSERT_TRUE(session) << whyNot;
        server = X11Connection::open(session->display());
        ASSERT_TRUE(server);
        prepareClients();
        if (HasFatalFailure()) {
            return;
        }
        ::chmod(session->home().c_str(), 0700);
        std::shared_ptr<UserDefaults> defaults = UserDefaults::suite(
            UserDefaults::standardDomainName, session->home() / "config" / "vorsett");
        defaults->set(AppSettings::Key::completedWelcome, true);
        defaults->set(AppSettings::Key::splitsSlackByWorkspace, true);
        defaults->set(AppSettings::Key::splitsDiscordByServer, true);
        startProgram();
        ASSERT_TRUE(program.waitForStarted(generousMilliseconds));
        ASSERT_TRUE(test::XvfbDesktop::waitFor(
            [&] { return program.state() != QProcess::Running || altTabIsHeldByAnotherClient(); }));
        ASSERT_EQ(program.state(), QProcess::Running) << errorOutput();
    }

    // Starts the clients a case switches among, before the program starts.
    virtual void prepareClients() = 0;

    void TearDown() override {
        test::terminateAsASessionDoes(program, generousMilliseconds);
        server.reset();
        session.reset();
    }

    void startProgram() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("VORSETT_REPLACING_INSTANCE");
        for (const auto& [name, value] : session->programEnvironment()) {
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        }
        environment.insert("VORSETT_LOG", "info");
        // The overlay's rows are read on the bus too.
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        program.setProcessEnvironment(environment);
        // The log goes to a file: nothing reads a pipe while the test waits, and a full pipe
        // would stop whichever of the program's threads logs next.
        program.setStandardErrorFile(QString::fromStdString(logPath().string()));
        program.start(QStringLiteral(VORSETT_PROGRAM), {});
    }

    std::filesystem::path logPath() const { return session->home() / "vorsett.log"; }

    std::string errorOutput() const {
        std::ifstream log(logPath());
        return std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }

    bool altTabIsHeldByAnotherClient() { return test::altTabIsHeldByAnotherClient(*server); }

    bool type(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return session->desktop().run(command) == 0;
    }

    std::optional<xcb_window_t> mappedOverlay() {
        return test::mappedOverlay(*server, static_cast<std::uint32_t>(program.processId()));
    }

    xcb_window_t windowOf(pid_t pid) {
        for (xcb_window_t window : server->clientListStacking()) {
            if (server->windowPID(window) == static_cast<std::uint32_t>(pid)) {
                return window;
            }
        }
        return XCB_WINDOW_NONE;
    }

    // Opens the overlay until its rows, read on the bus, name every one of
    // `names` (the program reads the clients after it starts, which a busy
    // machine can make slower than the test), then searches for `choice` and
    // chooses it.
    // With `row`, Return waits until a row of the results begins with it: a
    // search typed faster than a busy program takes it in would otherwise
    // choose nothing.
    ::testing::AssertionResult chooseRow(const std::vector<std::string>& names,
                                         const std::string& choice, const std::string& row = "") {
        ::testing::AssertionResult searched = search(names, choice);
        if (!searched) {
            return searched;
        }
        if (!row.empty()) {
            ::testing::AssertionResult found = listsRowBeginningWith(row);
            if (!found) {
                return found;
            }
        }
        if (!type({"key", "Return"})) {
            return ::testing::AssertionFailure() << "Return could not be typed";
        }
        return searched;
    }

    // Waits until a row of the open overlay begins with `row`.
    ::testing::AssertionResult listsRowBeginningWith(const std::string& row) {
        if (!test::XvfbDesktop::waitFor([&] {
                lastRows = overlayRows();
                return std::any_of(
                    lastRows.begin(), lastRows.end(),
                    [&](const std::string& listed) { return listed.starts_with(row); });
            })) {
            return ::testing::AssertionFailure()
                   << "no row begins with " << row << ": " << ::testing::PrintToString(lastRows);
        }
        return ::testing::AssertionSuccess();
    }

    // The same up to the search typed, with the overlay left open.
    ::testing::AssertionResult search(const std::vector<std::string>& names,
                                      const std::string& choice) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!type({"keydown", "alt", "key", "Tab"})) {
                return ::testing::AssertionFailure() << "xdotool could not type Alt+Tab";
            }
            if (!test::XvfbDesktop::waitFor([&] { return mappedOverlay().has_value(); })) {
                return ::testing::AssertionFailure() << "no overlay was mapped\n" << errorOutput();
            }
            std::vector<std::string> rows;
            const bool listed = test::ChildProcess::waitFor(
                [&] {
                    rows = overlayRows();
                    return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
                        return anyContains(rows, name);
                    });
                },
                std::chrono::seconds(5));
            if (listed) {
                lastRows = rows;
                const xcb_window_t overlay = mappedOverlay().value_or(XCB_WINDOW_NONE);
                if (!type({"key", "s"}) || !test::XvfbDesktop::waitFor([&] {
                        return test::holdsInputFocus(*server, overlay);
                    }) ||
                    !type({"keyup", "alt"}) || !type({"type", choice})) {
                    return ::testing::AssertionFailure() << "the search could not be typed";
                }
                return ::testing::AssertionSuccess();
            }
            lastRows = rows;
            // Escape while Alt is still down: releasing it first would switch to the row
            // selected.
            if (!type({"key", "Escape", "keyup", "alt"})) {
                return ::testing::AssertionFailure() << "xdotool could not close the overlay";
            }
            test::XvfbDesktop::waitFor([&] { return !mappedOverlay(); });
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        std::string shown;
        for (const std::string& row : lastRows) {
            shown += "\n  " + row;
        }
        return ::testing::AssertionFailure()
               << "the rows never listed them; last seen:" << shown << "\n"
               << errorOutput();
    }

    void moveToDesktop(xcb_window_t window, std::uint32_t number) {
        ASSERT_EQ(session->desktop().run({"xdotool", "set_desktop_for_window",
                                          std::to_string(window), std::to_string(number)}),
                  0);
        ASSERT_TRUE(test::XvfbDesktop::waitFor(
            [&] { return server->windowDesktop(window) == std::optional(number); }));
    }

    void showDesktop(std::uint32_t number) {
        ASSERT_EQ(session->desktop().run({"xdotool", "set_desktop", std::to_string(number)}), 0);
        ASSERT_TRUE(test::XvfbDesktop::waitFor(
            [&] { return server->currentDesktop() == std::optional(number); }));
    }

    // The overlay's rows as they read on the bus now.
    std::vector<std::string> overlayRows() {
        return session->bus()->accessibleNames(static_cast<pid_t>(program.processId()),
                                               ATSPI_ROLE_TABLE_ROW);
    }

    std::unique_ptr<test::DesktopSession> session;
    std::shared_ptr<X11Connection> server;
    QProcess program;
    std::vector<std::string> lastRows;
};

// The browser as a user has it: a window of three tabs, the first shown, and
// a terminal in front of it.
class X11ProgramBrowserTabsTest : public X11ProgramChatTest {
  protected:
    void prepareClients() override {
        std::vector<std::string> addresses;
        for (const char* title : {"Alpha Notes", "Bravo Report", "Charlie Dashboard"}) {
            addresses.push_back("file://" + pages
                                                .write(std::string(title) + ".html",
                                                       std::string("<!doctype html><title>") +
                                                           title + "</title><h1>" + title + "</h1>")
                                                .string());
        }
        std::string whyNot;
        browser = test::Browser::start(*session->bus(), session->display(), profile.path(),
                                       addresses, whyNot);
        ASSERT_NE(browser, 0) << whyNot;
        ASSERT_TRUE(test::ChildProcess::waitFor(
            [&] {
                return shownTitle() == "Alpha Notes - Chromium" &&
                       publishedTabs().size() == addresses.size();
            },
            pageLoadCeiling))
            << shownTitle() << "\n"
            << ::testing::PrintToString(publishedTabs());
        terminal = session->desktop().startXterm("elsewhere");
        ASSERT_TRUE(session->desktop().activate(terminal));
    }

    // The browser's window title, which names the tab it shows.
    std::string shownTitle() {
        return server->windowTitle(windowOf(browser)).value_or("(no title)");
    }

    // The names the browser gives its tabs on the bus.
    std::vector<std::string> publishedTabs() {
        return session->bus()->accessibleNames(browser, ATSPI_ROLE_PAGE_TAB);
    }

    test::TemporaryFolder pages;
    test::TemporaryFolder profile;
    pid_t browser = 0;
    xcb_window_t terminal = XCB_WINDOW_NONE;
};

TEST_F(X11ProgramBrowserTabsTest, ATabChosenBySearchIsShownAndItsWindowComesToTheFront) {
    // The window's row counts its tabs once the program has read them.
    ASSERT_TRUE(chooseRow({"Alpha Notes - Chromium", "3 tabs"}, "charlie dash",
                          "Charlie Dashboard, Window 1"));
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return shownTitle() == "Charlie Dashboard - Chromium" &&
               server->activeWindow() == std::optional<xcb_window_t>(windowOf(browser));
    })) << shownTitle()
        << "\n"
        << errorOutput();
}

// The browser names a tab by its page's title followed by notes of its own,
// such as the memory the page takes; the row shows the title as the browser's
// tab strip does.
TEST_F(X11ProgramBrowserTabsTest, EachTabIsListedByItsPagesTitleAlone) {
    const std::string note = " - Memory usage - ";
    ASSERT_TRUE(test::ChildProcess::waitFor([&] { return anyContains(publishedTabs(), note); },
                                            pageLoadCeiling))
        << ::testing::PrintToString(publishedTabs());
    ASSERT_TRUE(search({"Alpha Notes - Chromium", "3 tabs"}, "notes"));
    std::vector<std::string> listed;
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        listed = overlayRows();
        return std::any_of(listed.begin(), listed.end(), [](const std::string& row) {
            return row.starts_with("Alpha Notes, Window 1");
        });
    })) << ::testing::PrintToString(listed);
    EXPECT_FALSE(anyContains(listed, "Memory usage")) << ::testing::PrintToString(listed);
    type({"key", "Escape"});
}

// The browser with a second window, on the other desktop and used after the
// first, so that it lies above it: both minimized, the terminal in front.
class X11ProgramMinimizedBrowserWindowsTest : public X11ProgramBrowserTabsTest {
  protected:
    void prepareClients() override {
        X11ProgramBrowserTabsTest::prepareClients();
        if (HasFatalFailure()) {
            return;
        }
        tabsWindow = windowOf(browser);
        const std::string address =
            "file://" + pages
                            .write("Delta Plans.html",
                                   "<!doctype html><title>Delta Plans</title><h1>Delta Plans</h1>")
                            .string();
        // Started again on the same profile, the browser hands the page to the one running,
        // which opens it in a window of its own.
        std::string whyNot;
        ASSERT_NE(test::Browser::start(*session->bus(), session->display(), profile.path(),
                                       {"--new-window", address}, whyNot),
                  0)
            << whyNot;
        ASSERT_TRUE(test::ChildProcess::waitFor(
            [&] {
                otherWindow = test::clientTitled(*server, "Delta Plans - Chromium");
                return otherWindow != XCB_WINDOW_NONE &&
                       server->windowPID(otherWindow) == static_cast<std::uint32_t>(browser);
            },
            pageLoadCeiling));
        ASSERT_TRUE(session->desktop().activate(tabsWindow));
        ASSERT_TRUE(session->desktop().activate(otherWindow));
        moveToDesktop(otherWindow, 1);
        for (xcb_window_t window : {otherWindow, tabsWindow}) {
            ASSERT_EQ(session->desktop().run(
                          {"xdotool", "windowminimize", "--sync", std::to_string(window)}),
                      0);
        }
        ASSERT_TRUE(session->desktop().activate(terminal));
        ASSERT_TRUE(test::isIconic(*server, tabsWindow));
        ASSERT_TRUE(test::isIconic(*server, otherWindow));
        const std::vector<xcb_window_t> stacking = server->clientListStacking();
        ASSERT_LT(std::find(stacking.begin(), stacking.end(), tabsWindow),
                  std::find(stacking.begin(), stacking.end(), otherWindow))
            << "the other window must lie above the one of the tabs";
    }

    xcb_window_t tabsWindow = XCB_WINDOW_NONE;
    xcb_window_t otherWindow = XCB_WINDOW_NONE;
};

// A tab chosen of a minimized window comes back in that window alone, straight
// to the front: the browser's other window stays minimized, its desktop is
// never shown, and no other window comes to the front on the way.
TEST_F(X11ProgramMinimizedBrowserWindowsTest, ATabOfAMinimizedWindowBringsBackThatWindowAlone) {
    ASSERT_TRUE(
        search({"Alpha Notes - Chromium", "3 tabs", "Delta Plans - Chromium"}, "bravo rep"));
    ASSERT_TRUE(listsRowBeginningWith("Bravo Report"));
    test::X11RootChangeLog log(session->display());
    ASSERT_TRUE(log.isReading());
    ASSERT_TRUE(type({"key", "Return"}));

    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return server->windowTitle(tabsWindow) == "Bravo Report - Chromium" &&
               server->activeWindow() == std::optional<xcb_window_t>(tabsWindow);
    })) << server->windowTitle(tabsWindow).value_or("(no title)")
        << "\n"
        << errorOutput();
    EXPECT_FALSE(test::isIconic(*server, tabsWindow));
    EXPECT_TRUE(test::isIconic(*server, otherWindow));
    EXPECT_EQ(server->currentDesktop(), std::optional<std::uint32_t>(0));
    EXPECT_EQ(log.desktops(), std::vector<std::uint32_t>{})
        << "the other window's desktop was shown on the way";
    // The terminal the switch began on may be announced again as the overlay
    // gives the focus back; after that, only the tab's window comes forward.
    bool reached = false;
    for (std::uint32_t active : log.activeWindows()) {
        reached = reached || active == tabsWindow;
        EXPECT_TRUE(active == XCB_WINDOW_NONE || active == tabsWindow ||
                    (active == terminal && !reached))
            << "window " << active << " (" << server->windowTitle(active).value_or("no title")
            << ") came to the front on the way: " << ::testing::PrintToString(log.activeWindows())
            << "; the tab's window is " << tabsWindow << ", the terminal " << terminal;
    }
}

class X11ProgramWorkspacesTest : public X11ProgramChatTest {
  protected:
    void prepareClients() override {
        std::string whyNot;
        slack = test::ChatClients::startWorkspaceMenu(*session->bus(), session->display(), "slack",
                                                      {"Acme", "Beta"}, whyNot);
        ASSERT_NE(slack, 0) << whyNot;
        ASSERT_TRUE(test::XvfbDesktop::waitFor([&] { return windowOf(slack) != 0; }));
        ASSERT_TRUE(session->desktop().activate(windowOf(slack)));
    }

    // The client's window title as it publishes it on the bus.
    std::string publishedTitle() {
        std::vector<std::string> frames = session->bus()->accessibleNames(slack, ATSPI_ROLE_FRAME);
        return frames.empty() ? std::string() : frames.front();
    }

    pid_t slack = 0;
};

TEST_F(X11ProgramWorkspacesTest, AltTabListsEachWorkspaceAndChoosingOneShowsIt) {
    // The client publishes its tree a while after its window shows.
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        return publishedTitle() == "general - Acme - Slack";
    })) << publishedTitle();
    // The row of the workspace shown carries its channel; the other one, never seen, only its
    // name.
    ASSERT_TRUE(chooseRow({"Acme - general, Slack", "Beta, Slack"}, "beta"));
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return publishedTitle() == "general - Beta - Slack";
    })) << publishedTitle()
        << "\n"
        << errorOutput();
    // The window manager gives the focus back once the overlay is gone, which
    // can come after the client has already shown the workspace.
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return server->activeWindow() == std::optional<xcb_window_t>(windowOf(slack));
    })) << errorOutput();
}

// The browser shows the server list at the chat service's own address, served
// from this process: the browser resolves the service's host to the loopback
// server and accepts its certificate.
class X11ProgramServersTest : public X11ProgramChatTest {
  protected:
    void prepareClients() override {
        // Installed as the client's own package installs it: the browser that stands in for
        // the client is installed too, and the window's class is what tells them apart.
        const std::filesystem::path entries = session->home() / "data" / "applications";
        std::filesystem::create_directories(entries);
        std::ofstream(entries / "discord.desktop") << "[Desktop Entry]\nType=Application\n"
                                                      "Name=Discord\nExec=discord\n"
                                                      "StartupWMClass=discord\n";
        std::string whyNot;
        https = test::LoopbackHttpsServer::start(test::ChatClients::serverListPage(), whyNot);
        ASSERT_TRUE(https) << whyNot;
        discord = test::ChatClients::startBrowserApp(
            *session->bus(), session->display(), "discord", "https://discord.com/channels/100/1",
            profile.path(),
            {"--host-resolver-rules=MAP discord.com 127.0.0.1:" + std::to_string(https->port()) +
                 ", MAP * ~NOTFOUND",
             "--ignore-certificate-errors"},
            whyNot);
        ASSERT_NE(discord, 0) << whyNot;
        ASSERT_TRUE(test::ChildProcess::waitFor(
            [&] {
                return windowOf(discord) != 0 &&
                       server->windowTitle(windowOf(discord)) == "general | Acme - Discord";
            },
            pageLoadCeiling));
        ASSERT_TRUE(session->desktop().activate(windowOf(discord)));
    }

    // Waits until the program has read the page's server list. On a loaded machine its reads
    // can keep running out of their time until it stops asking, which it says; it asks again
    // when the window comes back to the front, so the test brings it there as a user's click
    // would, after another window.
    bool serverListIsRead() {
        const std::string read = "Discord's server list read in pid";
        const std::string spent =
            "is not read again until its window changes or comes to the front";
        std::size_t spentSeen = 0;
        unsigned long other = 0;
        return test::ChildProcess::waitFor(
            [&] {
                const std::string log = errorOutput();
                if (log.find(read) != std::string::npos) {
                    return true;
                }
                std::size_t spentNow = 0;
                for (std::size_t at = log.find(spent); at != std::string::npos;
                     at = log.find(spent, at + 1)) {
                    ++spentNow;
                }
                if (spentNow > spentSeen) {
                    spentSeen = spentNow;
                    if (other == 0) {
                        other = session->desktop().startXterm("elsewhere");
                    }
                    session->desktop().activate(other);
                    test::XvfbDesktop::waitFor([&] {
                        return server->activeWindow() == std::optional<xcb_window_t>(other);
                    });
                    session->desktop().activate(windowOf(discord));
                }
                return false;
            },
            pageLoadCeiling);
    }

    // The titles of the pages the browser publishes on the bus: while it
    // goes from one page to the next it can publish both for a while.
    std::vector<std::string> publishedTitles() {
        return session->bus()->accessibleNames(discord, ATSPI_ROLE_DOCUMENT_WEB);
    }

    test::TemporaryFolder profile;
    std::unique_ptr<test::LoopbackHttpsServer> https;
    pid_t discord = 0;
};

TEST_F(X11ProgramServersTest, AltTabListsEachServerAndChoosingOneShowsIt) {
    ASSERT_TRUE(serverListIsRead()) << errorOutput();
    ASSERT_TRUE(chooseRow({"Acme - general, Discord", "Beta, Discord"}, "beta"));
    const std::string shown = "general | Beta - Discord";
    EXPECT_TRUE(test::ChildProcess::waitFor(
        [&] {
            return server->windowTitle(windowOf(discord)) == shown &&
                   anyContains(publishedTitles(), shown);
        },
        pageLoadCeiling))
        << server->windowTitle(windowOf(discord)).value_or("(no title)") << "\n"
        << ::testing::PrintToString(publishedTitles()) << "\n"
        << errorOutput();
}

// Two desktops: the user's terminal on the first; on the second a terminal to
// switch to and, focused there last, a window that takes the focus late when
// the window manager offers it, as a busy browser does.
class X11ProgramAcrossDesktopsTest : public X11ProgramChatTest {
  protected:
    void prepareClients() override {
        test::XvfbDesktop& desktop = session->desktop();
        origin = desktop.startXterm("origin");
        chosen = desktop.startXterm("chosen");
        ASSERT_NE(origin, 0u);
        ASSERT_NE(chosen, 0u);
        late = std::make_unique<test::X11LateFocusWindow>(session->display(), "late");
        ASSERT_TRUE(test::XvfbDesktop::waitFor(
            [&] { return test::isInClientList(*server, late->window()); }));
        moveToDesktop(chosen, 1);
        moveToDesktop(late->window(), 1);
        showDesktop(1);
        ASSERT_TRUE(desktop.activate(late->window()));
        showDesktop(0);
        ASSERT_TRUE(desktop.activate(origin));
    }

    void TearDown() override {
        late.reset();
        X11ProgramChatTest::TearDown();
    }

    xcb_window_t origin = XCB_WINDOW_NONE;
    xcb_window_t chosen = XCB_WINDOW_NONE;
    std::unique_ptr<test::X11LateFocusWindow> late;
};

// The switch to the other desktop passes the focus through the late window,
// which takes it from the chosen one for a moment. The user never chose it: a
// quick Alt+Tab right after goes back to where the switch began.
TEST_F(X11ProgramAcrossDesktopsTest,
       AQuickAltTabAfterASwitchGoesBackPastAWindowThatHadTheFocusOnTheWay) {
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    const std::filesystem::path statistics =
        session->home() / "data" / "vorsett" / "statistics.json";
    // The program asks for the window twice (it brings it forward, then raises and focuses
    // it); the late window takes the focus some tens of milliseconds after the second, as
    // a busy browser does when the switch already looks done.
    late->arm(std::chrono::milliseconds(40), 2);
    test::X11RootChangeLog log(session->display());
    ASSERT_TRUE(log.isReading());
    ASSERT_TRUE(chooseRow({"origin", "chosen", "late"}, "chosen", "chosen"));
    // The late window took the focus after the chosen one had it.
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        std::vector<std::uint32_t> active = log.activeWindows();
        auto first = std::find(active.begin(), active.end(), chosen);
        return late->tookFocusLate() &&
               std::find(first, active.end(), late->window()) != active.end();
    })) << ::testing::PrintToString(log.activeWindows());
    // The switch is counted once the program has seen it kept.
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        return server->activeWindow() == std::optional<xcb_window_t>(chosen) &&
               SwitchStatisticsStore(statistics).statistics().total == 1;
    })) << errorOutput();

    ASSERT_TRUE(type({"key", "alt+Tab"}));
    std::optional<xcb_window_t> active;
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        active = server->activeWindow();
        return active && *active != chosen && *active != XCB_WINDOW_NONE;
    })) << "the quick Alt+Tab stayed\n"
        << errorOutput();
    EXPECT_EQ(active, std::optional<xcb_window_t>(origin))
        << "went to window " << active.value_or(0) << " (the late one is " << late->window()
        << ")\n"
        << errorOutput();
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return server->currentDesktop() == std::optional<std::uint32_t>(0) &&
               test::holdsInputFocus(*server, origin);
    })) << errorOutput();
}

}  // namespace
}  // namespace vorsett
