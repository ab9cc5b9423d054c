// The real program on a private desktop of two desktops: a tab chosen of a
// minimized browser window brings back that window alone, without showing the
// desktop of the browser's other window; and a window that held the focus only
// on the way of a switch to another desktop does not become the one a quick
// Alt-Tab goes to.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"
#include "shell/X11ProgramChatFixture.h"
#include "support/X11LateFocusWindow.h"
#include "support/X11RootChangeLog.h"
#include "windows/SwitchStatisticsStore.h"

namespace vorsett {
namespace {

using test::X11ProgramBrowserTabsTest;
using test::X11ProgramChatTest;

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

    void switchThroughTheLateWindowAndTapBack(std::optional<std::chrono::milliseconds> holdFor);

    xcb_window_t origin = XCB_WINDOW_NONE;
    xcb_window_t chosen = XCB_WINDOW_NONE;
    std::unique_ptr<test::X11LateFocusWindow> late;
};

// The switch to the other desktop passes the focus through the late window,
// which takes it from the chosen one some tens of milliseconds after the
// program asked for that one: it keeps it, or, with `holdFor`, hands it back
// after that long. Either way the switch ends on the chosen window, and as the
// user never chose the late one, a quick Alt+Tab right after goes back to
// where the switch began.
void X11ProgramAcrossDesktopsTest::switchThroughTheLateWindowAndTapBack(
    std::optional<std::chrono::milliseconds> holdFor) {
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    const std::filesystem::path statistics =
        session->home() / "data" / "vorsett" / "statistics.json";
    // The program asks for the window twice (it brings it forward, then raises and focuses
    // it); the late window takes the focus some tens of milliseconds after the second, as
    // a busy browser does when the switch already looks done.
    late->arm(std::chrono::milliseconds(40), 2, holdFor);
    test::X11RootChangeLog log(session->display());
    ASSERT_TRUE(log.isReading());
    ASSERT_TRUE(chooseRow({"origin", "chosen", "late"}, "chosen", "chosen"));
    // The late window took the focus after the chosen one had it, and gave it back when
    // it only holds it for a moment.
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        std::vector<std::uint32_t> active = log.activeWindows();
        auto first = std::find(active.begin(), active.end(), chosen);
        return late->tookFocusLate() &&
               std::find(first, active.end(), late->window()) != active.end() &&
               (!holdFor || late->handedFocusBack());
    })) << ::testing::PrintToString(log.activeWindows());
    // The switch is counted once the program has seen it kept.
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        return server->activeWindow() == std::optional<xcb_window_t>(chosen) &&
               SwitchStatisticsStore(statistics).statistics().total == 1;
    })) << "the active windows since the switch: "
        << ::testing::PrintToString(log.activeWindows()) << " (chosen " << chosen << ", late "
        << late->window() << ")\n"
        << errorOutput();

    ASSERT_TRUE(type({"key", "alt+Tab"}));
    std::optional<xcb_window_t> active;
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        active = server->activeWindow();
        return active && *active != chosen && *active != XCB_WINDOW_NONE;
    })) << "the quick Alt+Tab stayed\n"
        << errorOutput();
    ASSERT_EQ(active, std::optional<xcb_window_t>(origin))
        << (active == std::optional<xcb_window_t>(late->window())
                ? "the quick Alt+Tab went to the late window, which only had the focus on the way"
                : "the quick Alt+Tab went to window " + std::to_string(active.value_or(0)))
        << "; the active windows since the switch: "
        << ::testing::PrintToString(log.activeWindows()) << " (origin " << origin << ", chosen "
        << chosen << ", late " << late->window() << ")\n"
        << errorOutput();
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return server->currentDesktop() == std::optional<std::uint32_t>(0) &&
               test::holdsInputFocus(*server, origin);
    })) << errorOutput();
}

// The late window would keep the focus: the program takes it back for the
// chosen window.
TEST_F(X11ProgramAcrossDesktopsTest,
       AQuickAltTabAfterASwitchGoesBackPastAWindowThatTookTheFocusOnTheWayToKeepIt) {
    switchThroughTheLateWindowAndTapBack(std::nullopt);
}

// The late window holds the focus long enough for the program to hear of it,
// then gives it back to the chosen window itself, as a window the desktop
// switch passed through does.
TEST_F(X11ProgramAcrossDesktopsTest,
       AQuickAltTabAfterASwitchGoesBackPastAWindowThatHeldTheFocusOnTheWayForAMoment) {
    switchThroughTheLateWindowAndTapBack(std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace vorsett
