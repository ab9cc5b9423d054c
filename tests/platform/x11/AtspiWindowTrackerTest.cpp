// The window tracker over the X11 ports with the applications' own trees on
// the accessibility bus, against the tests' applications with a tab bar.

#include <gtest/gtest.h>

#include <algorithm>

#include "control/MacWindowActivationSystem.h"
#include "control/WindowActivator.h"
#include "inventory/MRUStore.h"
#include "inventory/PrivateAPIBridge.h"
#include "inventory/WindowTracker.h"
#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/X11DesktopPorts.h"
#include "support/X11RootChangeLog.h"
#include "support/X11WindowProbes.h"
#include "support/desktop/AccessibilityPort.h"
#include "support/desktop/AtspiSession.h"

namespace vorsett::test {
namespace {

// The X11 ports with the AT-SPI port on a private accessibility session in
// place of the X11 one, and a tracker over them that shows tabs nested.
class AtspiWindowTrackerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        ASSERT_TRUE(ports.start(whyNot)) << whyNot;
        session = AtspiSession::start(whyNot);
        ASSERT_TRUE(session) << whyNot;
        port = accessibilityPortOnTheBus(
            ports.connection, [runtime = ports.runtime]() -> Runtime& { return *runtime; },
            ports.events, whyNot);
        ASSERT_TRUE(port->tabsAvailable()) << whyNot;
        // The X11 port goes before this one comes, so the installation is undone in order.
        ports.accessibility.reset();
        ports.accessibility = std::make_unique<ScopedInstall<Accessibility>>(port);
    }

    void TearDown() override {
        if (tracker) {
            tracker->stopTracking();
            ports.runtime->runMainFor(0.2);
        }
        // The port lets go of the bus before the session ends it.
        ports.accessibility.reset();
        port.reset();
    }

    void startTracking() {
        WindowTracker::Settings settings;
        settings.tabPresentation = [](const std::string&) {
            return WindowTracker::TabPresentation::nested;
        };
        WindowTracker::Environment environment;
        environment.privateBridge =
            std::make_shared<PrivateAPIBridge>(X11PrivateFunctions(ports.connection).resolve());
        tracker = WindowTracker::make(store, std::move(settings), std::move(environment));
        tracker->startTracking();
    }

    // A loaded machine's window manager may take a while to carry the request
    // out; the confirmation waits for it generously.
    std::shared_ptr<WindowActivator> makeActivator() {
        WindowActivator::Configuration activation;
        activation.system = std::make_shared<MacWindowActivationSystem>(
            std::make_shared<PrivateAPIBridge>(X11PrivateFunctions(ports.connection).resolve()));
        activation.confirmationAttempts = 400;
        activation.confirmationInterval = 0.05;
        return WindowActivator::make(std::move(activation));
    }

    X11DesktopPorts ports;
    std::unique_ptr<AtspiSession> session;
    std::shared_ptr<AtspiAccessibility> port;
    std::shared_ptr<MRUStore> store = std::make_shared<MRUStore>();
    std::shared_ptr<WindowTracker> tracker;
};

TEST_F(AtspiWindowTrackerTest, TheTabsOfAnApplicationWithoutTabRulesAreTargetsThatSwitchToThem) {
    ASSERT_TRUE(session->startFixture(ports.desktop->display()));
    startTracking();

    // The fixture's tab window, its tabs in tab-bar order under it, and its
    // second window; nothing else of it is a target.
    auto fixtureTargets = [&] {
        std::vector<WindowModel> models;
        for (const WindowModel& model : store->orderedWindows()) {
            if (model.identity.processIdentifier == session->fixturePid()) {
                models.push_back(model);
            }
        }
        return models;
    };
    auto tabTitles = [&] {
        std::vector<WindowModel> tabs;
        for (const WindowModel& model : fixtureTargets()) {
            if (model.containerIdentity) {
                tabs.push_back(model);
            }
        }
        std::sort(tabs.begin(), tabs.end(), [](const WindowModel& a, const WindowModel& b) {
            return a.childOrder < b.childOrder;
        });
        std::vector<std::string> titles;
        for (const WindowModel& tab : tabs) {
            titles.push_back(tab.title + (tab.isFrontTab ? " *" : ""));
        }
        return titles;
    };
    const std::vector<std::string> expected{"alpha notes *", "beta report", "gamma list"};
    EXPECT_TRUE(ports.runtime->runMainUntil([&] { return tabTitles() == expected; }, 60.0))
        << ::testing::PrintToString(tabTitles());
    std::vector<std::string> hosts;
    for (const WindowModel& model : fixtureTargets()) {
        if (!model.containerIdentity) {
            hosts.push_back(model.title);
        }
    }
    std::sort(hosts.begin(), hosts.end());
    EXPECT_EQ(hosts, (std::vector<std::string>{"Fixture Second", "Fixture Tabs"}));

    // Activating a tab while the application's other window is in front
    // brings the tab's window forward and shows that tab.
    std::optional<WindowModel> tab;
    std::optional<WindowModel> other;
    for (const WindowModel& model : fixtureTargets()) {
        if (model.title == "beta report") {
            tab = model;
        } else if (model.title == "Fixture Second") {
            other = model;
        }
    }
    ASSERT_TRUE(tab && tab->containerIdentity && other);
    const auto tabsWindow = static_cast<xcb_window_t>(tab->containerIdentity->windowIdentifier);
    const auto otherWindow = static_cast<xcb_window_t>(other->identity.windowIdentifier);
    ASSERT_TRUE(ports.desktop->activate(otherWindow));
    std::shared_ptr<WindowActivator> activator = makeActivator();
    std::optional<WindowActivationResult> result;
    activator->activate(*tab, [&](WindowActivationResult delivered) { result = delivered; });
    ASSERT_TRUE(ports.runtime->runMainUntil([&] { return result.has_value(); }, 60.0));
    // The press is confirmed when the application answers it in time; a busy one
    // answers late and the activation stays unconfirmed. Either way the tab must show.
    EXPECT_TRUE(result == WindowActivationResult::activated ||
                result == WindowActivationResult::unconfirmed)
        << windowActivationResultName(*result);
    EXPECT_EQ(ports.activeWindow(), tabsWindow);
    std::vector<xcb_window_t> stacking = ports.connection->clientListStacking();
    ASSERT_FALSE(stacking.empty());
    EXPECT_EQ(stacking.back(), tabsWindow);
    const std::vector<std::string> switched{"alpha notes", "beta report *", "gamma list"};
    EXPECT_TRUE(ports.runtime->runMainUntil([&] { return tabTitles() == switched; }, 60.0))
        << ::testing::PrintToString(tabTitles());
}

// A tab of a minimized window, chosen while the application's other window is minimized
// on the other desktop and was in front of it: only the tab's window comes back, and it
// comes straight to the front. The other window stays minimized, its desktop is never
// shown, and no other window comes to the front on the way.
TEST_F(AtspiWindowTrackerTest, ATabOfAMinimizedWindowBringsBackThatWindowAlone) {
    XvfbDesktop& desktop = *ports.desktop;
    ASSERT_TRUE(session->startFixture(desktop.display()));
    const xcb_window_t here = desktop.startXterm("here");
    ASSERT_NE(here, 0u);
    startTracking();
    auto model = [&](const std::string& title) -> std::optional<WindowModel> {
        for (const WindowModel& listed : store->orderedWindows()) {
            if (listed.identity.processIdentifier == session->fixturePid() &&
                listed.title == title) {
                return listed;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(ports.runtime->runMainUntil(
        [&] { return model("beta report") && model("Fixture Second"); }, 60.0));
    const auto tabsWindow =
        static_cast<xcb_window_t>(model("beta report")->containerIdentity->windowIdentifier);
    const auto otherWindow =
        static_cast<xcb_window_t>(model("Fixture Second")->identity.windowIdentifier);
    // The other window was used last, so it is the application's front window.
    ASSERT_TRUE(desktop.activate(otherWindow));
    ASSERT_EQ(desktop.run({"xdotool", "set_desktop_for_window", std::to_string(otherWindow), "1"}),
              0);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        return ports.connection->windowDesktop(otherWindow) == std::optional<std::uint32_t>(1);
    }));
    for (xcb_window_t window : {tabsWindow, otherWindow}) {
        ASSERT_EQ(desktop.run({"xdotool", "windowminimize", "--sync", std::to_string(window)}), 0);
    }
    ASSERT_TRUE(desktop.activate(here));
    ASSERT_TRUE(ports.runtime->runMainUntil(
        [&] { return model("beta report")->state.contains(WindowState::minimized()); }, 60.0));
    ASSERT_TRUE(isIconic(*ports.connection, otherWindow));
    X11RootChangeLog log(desktop.display());
    ASSERT_TRUE(log.isReading());

    std::shared_ptr<WindowActivator> activator = makeActivator();
    std::optional<WindowActivationResult> result;
    activator->activate(*model("beta report"),
                        [&](WindowActivationResult delivered) { result = delivered; });
    ASSERT_TRUE(ports.runtime->runMainUntil([&] { return result.has_value(); }, 60.0));
    EXPECT_TRUE(result == WindowActivationResult::activated ||
                result == WindowActivationResult::unconfirmed)
        << windowActivationResultName(*result);
    EXPECT_EQ(ports.activeWindow(), tabsWindow);
    EXPECT_FALSE(isIconic(*ports.connection, tabsWindow));
    EXPECT_TRUE(isIconic(*ports.connection, otherWindow));
    EXPECT_EQ(ports.connection->currentDesktop(), std::optional<std::uint32_t>(0));
    EXPECT_EQ(log.desktops(), std::vector<std::uint32_t>{})
        << "the other window's desktop was shown on the way";
    for (std::uint32_t active : log.activeWindows()) {
        EXPECT_TRUE(active == 0 || active == tabsWindow)
            << "window " << active
            << " came to the front on the way: " << ::testing::PrintToString(log.activeWindows());
    }
}

// An application whose bridge to the bus starts after its windows are shown
// (a busy session's toolkit may take that long) was read with no tree: once it
// joins, its tabs are listed, though no window of it changed.
TEST_F(AtspiWindowTrackerTest, AnApplicationThatJoinsTheBusLateHasItsTabsListed) {
    FixtureApplication::Options options;
    options.toolkit = FixtureApplication::Toolkit::gtk;
    options.display = ports.desktop->display();
    options.environment.push_back("NO_AT_BRIDGE=1");
    std::string whyNot;
    std::unique_ptr<FixtureApplication> late = session->startApplication(options, whyNot);
    ASSERT_TRUE(late) << whyNot;
    startTracking();
    auto titles = [&] {
        std::vector<std::string> listed;
        for (const WindowModel& model : store->orderedWindows()) {
            if (model.identity.processIdentifier == late->pid()) {
                listed.push_back(model.title);
            }
        }
        std::sort(listed.begin(), listed.end());
        return listed;
    };
    const std::vector<std::string> windows{"GTK Second", "GTK Tabs"};
    ASSERT_TRUE(ports.runtime->runMainUntil([&] { return titles() == windows; }, 60.0))
        << ::testing::PrintToString(titles());

    ASSERT_TRUE(late->command("publish"));
    const std::vector<std::string> withTabs{"GTK Second", "GTK Tabs", "east chat", "north wiki",
                                            "south mail"};
    EXPECT_TRUE(ports.runtime->runMainUntil([&] { return titles() == withTabs; }, 60.0))
        << ::testing::PrintToString(titles());
}

}  // namespace
}  // namespace vorsett::test
