// The window activator over the X11 ports, against a private desktop.

#include <gtest/gtest.h>

#include <algorithm>

#include "control/MacWindowActivationSystem.h"
#include "control/WindowActivator.h"
#include "inventory/PrivateAPIBridge.h"
#include "platform/x11/X11DesktopPorts.h"
#include "support/X11LateFocusWindow.h"
#include "support/X11RootChangeLog.h"
#include "support/X11WindowProbes.h"

namespace vorsett::test {
namespace {

class X11WindowActivatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        ASSERT_TRUE(ports.start(whyNot)) << whyNot;
        makeActivator(0.05);
    }

    // A loaded machine's window manager may take a while to carry the request
    // out; the confirmation waits for it generously, at queries `interval` apart.
    void makeActivator(double interval) {
        WindowActivator::Configuration configuration;
        configuration.system = std::make_shared<MacWindowActivationSystem>(
            std::make_shared<PrivateAPIBridge>(X11PrivateFunctions(ports.connection).resolve()));
        configuration.confirmationAttempts = static_cast<std::int64_t>(20 / interval);
        configuration.confirmationInterval = interval;
        activator = WindowActivator::make(std::move(configuration));
    }

    void moveToDesktop(xcb_window_t window, std::uint32_t number) {
        ASSERT_EQ(ports.desktop->run({"xdotool", "set_desktop_for_window", std::to_string(window),
                                      std::to_string(number)}),
                  0);
        ASSERT_TRUE(XvfbDesktop::waitFor(
            [&] { return ports.connection->windowDesktop(window) == std::optional(number); }));
    }

    void showDesktop(std::uint32_t number) {
        ASSERT_EQ(ports.desktop->run({"xdotool", "set_desktop", std::to_string(number)}), 0);
        ASSERT_TRUE(XvfbDesktop::waitFor(
            [&] { return ports.connection->currentDesktop() == std::optional(number); }));
    }

    // The record the inventory publishes for a plain X11 window.
    WindowModel modelOf(xcb_window_t window, pid_t pid, const std::string& title) {
        WindowModel model;
        model.identity = WindowIdentity{pid, window, std::nullopt};
        model.accessibilityElement = X11Accessibility::windowElement(pid, window);
        model.captureWindowIdentifier = window;
        model.title = title;
        model.frame = ports.connection->windowFrame(window).value_or(Rect{});
        // As the inventory lists a window it cannot see on the desktop shown.
        const std::optional<std::uint32_t> desktop = ports.connection->windowDesktop(window);
        if (desktop && desktop != ports.connection->currentDesktop() && *desktop != 0xFFFFFFFF) {
            model.state.insert(WindowState::otherSpace());
        }
        return model;
    }

    std::optional<WindowActivationResult> activate(const WindowModel& model) {
        std::optional<WindowActivationResult> result;
        activator->activate(model, [&](WindowActivationResult delivered) { result = delivered; });
        ports.runtime->runMainUntil([&] { return result.has_value(); }, 60.0);
        return result;
    }

    X11DesktopPorts ports;
    std::shared_ptr<WindowActivator> activator;
};

TEST_F(X11WindowActivatorTest, ActivatesAnXtermAndConfirmsIt) {
    XvfbDesktop& desktop = *ports.desktop;
    xcb_window_t first = desktop.startXterm("first");
    pid_t firstPid = desktop.pidOfLastClient();
    xcb_window_t second = desktop.startXterm("second");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_TRUE(desktop.activate(second));

    EXPECT_EQ(activate(modelOf(first, firstPid, "first")), WindowActivationResult::activated);
    EXPECT_EQ(ports.activeWindow(), first);
    // The window is in front of the other one as well as focused.
    std::vector<xcb_window_t> stacking = ports.connection->clientListStacking();
    ASSERT_FALSE(stacking.empty());
    EXPECT_EQ(stacking.back(), first);
}

TEST_F(X11WindowActivatorTest, ActivatesWindowsOnAnotherDesktopAndMinimizedOnes) {
    XvfbDesktop& desktop = *ports.desktop;
    xcb_window_t away = desktop.startXterm("away");
    pid_t awayPid = desktop.pidOfLastClient();
    xcb_window_t here = desktop.startXterm("here");
    pid_t herePid = desktop.pidOfLastClient();
    ASSERT_NE(away, 0u);
    ASSERT_NE(here, 0u);
    ASSERT_EQ(desktop.run({"xdotool", "set_desktop_for_window", std::to_string(away), "1"}), 0);
    ASSERT_TRUE(XvfbDesktop::waitFor(
        [&] { return ports.connection->windowDesktop(away) == std::optional<std::uint32_t>(1); }));
    ASSERT_EQ(ports.connection->currentDesktop(), std::optional<std::uint32_t>(0));

    EXPECT_EQ(activate(modelOf(away, awayPid, "away")), WindowActivationResult::activated);
    EXPECT_EQ(ports.connection->currentDesktop(), std::optional<std::uint32_t>(1));
    EXPECT_EQ(ports.activeWindow(), away);

    // Back on the first desktop, to a window the user minimized there.
    ASSERT_EQ(desktop.run({"xdotool", "windowminimize", "--sync", std::to_string(here)}), 0);
    WindowModel minimized = modelOf(here, herePid, "here");
    minimized.state.formUnion(WindowState::minimized());
    EXPECT_EQ(activate(minimized), WindowActivationResult::activated);
    EXPECT_EQ(ports.connection->currentDesktop(), std::optional<std::uint32_t>(0));
    EXPECT_EQ(ports.activeWindow(), here);
    EXPECT_FALSE(ports.connection->hasState(here, "_NET_WM_STATE_HIDDEN"));
}

// A switch to a window on the other desktop. The window manager changes desktops first
// and on the way focuses the window focused last there; that window answers late, as a
// busy browser does, and takes the focus from the one chosen. The switch is not
// confirmed on that passing focus: it ends on the window chosen, and stays there.
TEST_F(X11WindowActivatorTest, ASwitchAcrossDesktopsEndsOnTheChosenWindowWhenTheFocusIsTakenBack) {
    XvfbDesktop& desktop = *ports.desktop;
    xcb_window_t here = desktop.startXterm("here");
    xcb_window_t chosen = desktop.startXterm("chosen");
    pid_t chosenPid = desktop.pidOfLastClient();
    ASSERT_NE(here, 0u);
    ASSERT_NE(chosen, 0u);
    X11LateFocusWindow late(desktop.display(), "late");
    ASSERT_TRUE(
        XvfbDesktop::waitFor([&] { return isInClientList(*ports.connection, late.window()); }));
    moveToDesktop(chosen, 1);
    moveToDesktop(late.window(), 1);
    // The late window is the one focused last on the other desktop.
    showDesktop(1);
    ASSERT_TRUE(desktop.activate(late.window()));
    showDesktop(0);
    ASSERT_TRUE(desktop.activate(here));
    // The late window answers 40 ms after the chosen one got the focus: the switch has
    // seen the chosen window focused by then, and not yet for long enough. It counts from
    // the switch's first request, not from the focus given back to the first terminal.
    makeActivator(0.02);
    late.arm(std::chrono::milliseconds(40), 1);
    X11RootChangeLog log(desktop.display());
    ASSERT_TRUE(log.isReading());

    EXPECT_EQ(activate(modelOf(chosen, chosenPid, "chosen")), WindowActivationResult::activated);
    // The late window took the focus after the chosen one had it, as in the case at hand.
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        std::vector<std::uint32_t> active = log.activeWindows();
        auto first = std::find(active.begin(), active.end(), chosen);
        return late.tookFocusLate() &&
               std::find(first, active.end(), late.window()) != active.end();
    })) << ::testing::PrintToString(log.activeWindows())
        << " (here " << here << ", chosen " << chosen << ", late " << late.window() << ")";
    EXPECT_TRUE(XvfbDesktop::waitFor([&] {
        return !log.activeWindows().empty() && log.activeWindows().back() == chosen;
    })) << ::testing::PrintToString(log.activeWindows());
    EXPECT_EQ(ports.connection->currentDesktop(), std::optional<std::uint32_t>(1));
    EXPECT_EQ(ports.activeWindow(), chosen);
}

TEST_F(X11WindowActivatorTest, AWindowWhoseApplicationDiedFails) {
    XvfbDesktop& desktop = *ports.desktop;
    xcb_window_t gone = desktop.startXterm("gone");
    pid_t gonePid = desktop.pidOfLastClient();
    ASSERT_NE(gone, 0u);
    WindowModel model = modelOf(gone, gonePid, "gone");
    desktop.kill(gonePid);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return !ports.connection->windowFrame(gone); }));

    EXPECT_EQ(activate(model), WindowActivationResult::failed);
}

TEST_F(X11WindowActivatorTest, ThePortsActivateOnlyTheNamedProcesssOwnWindows) {
    XvfbDesktop& desktop = *ports.desktop;
    xcb_window_t mine = desktop.startXterm("mine");
    pid_t minePid = desktop.pidOfLastClient();
    xcb_window_t theirs = desktop.startXterm("theirs");
    pid_t theirPid = desktop.pidOfLastClient();
    ASSERT_NE(mine, 0u);
    ASSERT_NE(theirs, 0u);
    ASSERT_TRUE(desktop.activate(theirs));

    // A stale window number or element must not bring another program's
    // window forward.
    PrivateFunctionTable functions = X11PrivateFunctions(ports.connection).resolve();
    ProcessSerialNumber psn;
    ASSERT_EQ(functions.getProcess(minePid, &psn), 0);
    EXPECT_EQ(functions.setFrontProcess(psn, theirs, 0), X11PrivateFunctions::processNotFound);
    Accessibility& accessibility = Installed<Accessibility>::get();
    EXPECT_EQ(accessibility.setAttributeValue(
                  accessibility.applicationElement(minePid), "AXFocusedWindow",
                  AXValue(X11Accessibility::windowElement(theirPid, theirs))),
              AXError::illegalArgument);
    Workspace& workspace = Installed<Workspace>::get();
    EXPECT_FALSE(workspace.activateApplication(999999));
    ports.connection->sync();
    EXPECT_EQ(ports.activeWindow(), theirs);

    // The application's own window comes forward.
    EXPECT_TRUE(workspace.unhideApplication(minePid));
    EXPECT_TRUE(workspace.activateApplication(minePid));
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return ports.activeWindow() == mine; }));
    EXPECT_EQ(accessibility.setAttributeValue(
                  accessibility.applicationElement(theirPid), "AXFocusedWindow",
                  AXValue(X11Accessibility::windowElement(theirPid, theirs))),
              AXError::success);
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return ports.activeWindow() == theirs; }));
}

TEST_F(X11WindowActivatorTest, WithoutAWindowManagerNoActivationClaimsSuccess) {
    XvfbDesktop& desktop = *ports.desktop;
    xcb_window_t window = desktop.startXterm("alone");
    pid_t pid = desktop.pidOfLastClient();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(ports.connection->windowManagerRuns());
    // The manager's root properties outlive it; only the check window goes.
    desktop.stopWindowManager();
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return !ports.connection->windowManagerRuns(); }));

    PrivateFunctionTable functions = X11PrivateFunctions(ports.connection).resolve();
    ProcessSerialNumber psn;
    ASSERT_EQ(functions.getProcess(pid, &psn), 0);
    EXPECT_EQ(functions.setFrontProcess(psn, window, 0), X11PrivateFunctions::noWindowManager);
    EXPECT_FALSE(Installed<Workspace>::get().activateApplication(pid));
    Accessibility& accessibility = Installed<Accessibility>::get();
    EXPECT_EQ(
        accessibility.setAttributeValue(accessibility.applicationElement(pid), "AXFocusedWindow",
                                        AXValue(X11Accessibility::windowElement(pid, window))),
        AXError::cannotComplete);
    EXPECT_EQ(accessibility.performAction(X11Accessibility::windowElement(pid, window), "AXRaise"),
              AXError::cannotComplete);
}

}  // namespace
}  // namespace vorsett::test
