// The accessibility port over AT-SPI, against the tests' own Qt and GTK 3
// applications on a private desktop with its own session and accessibility
// buses.

#include "platform/x11/AtspiAccessibility.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>

#include "inventory/TabReading.h"
#include "platform/Installed.h"
#include "platform/ThreadRuntime.h"
#include "platform/x11/AtspiEnablement.h"
#include "platform/x11/X11EventHub.h"
#include "support/desktop/AccessibilityPort.h"
#include "support/desktop/AtspiSession.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett::test {
namespace {

using Toolkit = FixtureApplication::Toolkit;

// The titles of the tab window's first tabs.
std::vector<std::string> firstTabs(Toolkit toolkit) {
    if (toolkit == Toolkit::qt) {
        return {"alpha notes", "beta report", "gamma list"};
    }
    return {"north wiki", "south mail", "east chat"};
}

// `titles` with the one at `shown` marked as the tab shown.
std::vector<std::string> marked(std::vector<std::string> titles, std::size_t shown) {
    titles[shown] += " *";
    return titles;
}

class AtspiAccessibilityTest : public ::testing::TestWithParam<Toolkit> {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
        session = AtspiSession::start(whyNot);
        ASSERT_TRUE(session) << whyNot;
        connection = X11Connection::open(desktop->display());
        events = X11EventHub::start(desktop->display());
        ASSERT_TRUE(connection && events);
        port = accessibilityPortOnTheBus(
            connection, [runtime = runtime]() -> Runtime& { return *runtime; }, events, whyNot);
        ASSERT_TRUE(port->tabsAvailable()) << whyNot;
        installed = std::make_unique<ScopedInstall<Accessibility>>(port);
        FixtureApplication::Options options;
        options.toolkit = GetParam();
        options.display = desktop->display();
        fixture = session->startApplication(options, whyNot);
        ASSERT_TRUE(fixture) << whyNot;
        pid = fixture->pid();
        ASSERT_TRUE(XvfbDesktop::waitFor([&] {
            tabsWindow = windowTitled(fixture->title("Tabs"));
            secondWindow = windowTitled(fixture->title("Second"));
            return tabsWindow != 0 && secondWindow != 0;
        }));
    }

    xcb_window_t windowTitled(const std::string& title) {
        for (xcb_window_t window : connection->clientListStacking()) {
            if (connection->windowPID(window) == static_cast<std::uint32_t>(pid) &&
                connection->windowTitle(window) == title) {
                return window;
            }
        }
        return 0;
    }

    // A window's element, read with a time-out a loaded machine can meet:
    // eight of these tests on two cores take longer than the tracker's own
    // bound to read a tab bar, and what is checked is what is read.
    AXElement windowElement(xcb_window_t window) {
        AXElement element = X11Accessibility::windowElement(pid, window);
        port->setMessagingTimeout(element, 0.5f);
        return element;
    }

    // The tabs as the inventory reads them, for an application it has no
    // rules for and whose windows the window list shows no native tabs of:
    // the tab bar in the window's own tree is what makes them tabs.
    std::vector<AccessibilityTabTarget> tabs(xcb_window_t window) {
        auto [targets, outcome] =
            readTabTargets(windowElement(window), "", EligibleWindowTabPresentation::nested, false);
        lastOutcome = outcome;
        return targets;
    }
    std::vector<std::string> tabTitles(xcb_window_t window) {
        std::vector<std::string> titles;
        for (const AccessibilityTabTarget& target : tabs(window)) {
            titles.push_back(target.title + (target.isSelected ? " *" : ""));
        }
        return titles;
    }

    // The first read that gives `count` tabs. A read can fail on a busy
    // machine when a reply is later than the tab reader's short time-outs, so
    // a test that needs a good read waits for one.
    std::vector<AccessibilityTabTarget> readTabs(xcb_window_t window, std::size_t count) {
        std::vector<AccessibilityTabTarget> targets;
        XvfbDesktop::waitFor([&] {
            targets = tabs(window);
            return targets.size() == count;
        });
        return targets;
    }
    bool titlesBecome(xcb_window_t window, const std::vector<std::string>& titles) {
        return XvfbDesktop::waitFor([&] { return tabTitles(window) == titles; });
    }

    // A read that waits as long as a loaded machine may need: what is
    // checked is the answer, not how soon it comes.
    std::optional<AXValue> read(const AXElement& element, const std::string& attribute) {
        port->setMessagingTimeout(element, 0.5f);
        return port->copyAttributeValue(element, attribute).value;
    }

    std::shared_ptr<ThreadRuntime> runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    std::unique_ptr<XvfbDesktop> desktop;
    std::unique_ptr<AtspiSession> session;
    std::unique_ptr<FixtureApplication> fixture;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11EventHub> events;
    std::shared_ptr<AtspiAccessibility> port;
    std::unique_ptr<ScopedInstall<Accessibility>> installed;
    pid_t pid = 0;
    xcb_window_t tabsWindow = 0;
    xcb_window_t secondWindow = 0;
    TabReadOutcome lastOutcome = TabReadOutcome::success();
};

TEST_P(AtspiAccessibilityTest, ReadsTheTabsOfAWindowInOrderAndSelectsOneByPressingIt) {
    const std::vector<std::string> titles = firstTabs(GetParam());
    // The tab bar is the window's child however deep the toolkit nests it,
    // and reads as a tab group of tab buttons.
    ASSERT_TRUE(titlesBecome(tabsWindow, marked(titles, 0)))
        << ::testing::PrintToString(tabTitles(tabsWindow));
    std::optional<AXValue> children =
        read(X11Accessibility::windowElement(pid, tabsWindow), "AXChildren");
    ASSERT_TRUE(children && children->get<AXArray>() && children->get<AXArray>()->size() == 1);
    AXElement bar = *children->get<AXArray>()->front().get<AXElement>();
    EXPECT_EQ(read(bar, "AXRole"), AXValue("AXTabGroup"));

    std::vector<AccessibilityTabTarget> targets = readTabs(tabsWindow, 3);
    ASSERT_EQ(targets.size(), 3u);
    AXElement second = targets[1].element;
    EXPECT_EQ(read(second, "AXRole"), AXValue("AXRadioButton"));
    EXPECT_EQ(read(second, "AXSubrole"), AXValue("AXTabButton"));
    EXPECT_EQ(read(second, "AXParent"), AXValue(bar));
    // Two reads name the same element with equal handles and hashes.
    std::vector<AccessibilityTabTarget> again = readTabs(tabsWindow, 3);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(second, again[1].element);
    EXPECT_EQ(second.hashValue(), again[1].element.hashValue());
    EXPECT_NE(second, targets[0].element);
    // A tab's identifier is read where the toolkit gives one; a toolkit
    // without identifiers refuses them, and a read after that refusal still
    // gives every tab whole.
    for (const std::vector<AccessibilityTabTarget>* read : {&targets, &again}) {
        std::vector<std::string> readTitles;
        std::vector<std::optional<std::string>> identifiers;
        for (const AccessibilityTabTarget& target : *read) {
            readTitles.push_back(target.title);
            identifiers.push_back(target.appProvidedIdentifier);
        }
        EXPECT_EQ(readTitles, titles);
        const std::optional<std::string> named = GetParam() == Toolkit::gtk
                                                     ? std::optional<std::string>("south-mail-tab")
                                                     : std::nullopt;
        EXPECT_EQ(identifiers,
                  (std::vector<std::optional<std::string>>{std::nullopt, named, std::nullopt}));
    }

    // The window without a tab bar has no tabs, and reading it is no failure.
    EXPECT_TRUE(XvfbDesktop::waitFor(
        [&] { return tabs(secondWindow).empty() && lastOutcome == TabReadOutcome::success(); }));

    port->setMessagingTimeout(second, 0.5f);
    EXPECT_EQ(port->performAction(second, "AXPress"), AXError::success);
    ASSERT_TRUE(titlesBecome(tabsWindow, marked(titles, 1)))
        << ::testing::PrintToString(tabTitles(tabsWindow));
    EXPECT_TRUE(
        XvfbDesktop::waitFor([&] { return read(second, "AXValue") == AXValue::boolean(true); }));
    EXPECT_EQ(port->performAction(second, "AXNoSuchAction"), AXError::actionUnsupported);
}

TEST_P(AtspiAccessibilityTest, AnElementsWindowIsTheXWindowItsFrameWasMatchedTo) {
    // What activates a tab raises and focuses its window, and tells from the
    // focused window whether it is in front: both need the X window's element.
    std::vector<AccessibilityTabTarget> targets = readTabs(tabsWindow, 3);
    ASSERT_EQ(targets.size(), 3u);
    const AXValue window(X11Accessibility::windowElement(pid, tabsWindow));
    EXPECT_EQ(read(targets[1].element, "AXWindow"), window);
    std::optional<AXValue> bar = read(targets[1].element, "AXParent");
    ASSERT_TRUE(bar && bar->get<AXElement>());
    EXPECT_EQ(read(*bar->get<AXElement>(), "AXWindow"), window);
}

TEST_P(AtspiAccessibilityTest, TheTabBarsObserverReportsTheChangesTheApplicationAnnounces) {
    const std::vector<std::string> titles = firstTabs(GetParam());
    ASSERT_EQ(readTabs(tabsWindow, 3).size(), 3u);
    // The bar as the tracker has it: from the window's children.
    std::optional<AXValue> children = read(windowElement(tabsWindow), "AXChildren");
    ASSERT_TRUE(children && children->get<AXArray>() && children->get<AXArray>()->size() == 1);
    AXElement bar = *children->get<AXArray>()->front().get<AXElement>();

    std::mutex mutex;
    std::vector<std::string> delivered;
    auto context = std::make_shared<int>(0);
    AXObserverResult created =
        port->createObserver(pid, [&](AXObserver&, const AXElement& element,
                                      const std::string& name, const std::weak_ptr<void>& owner) {
            EXPECT_TRUE(runtime->mainQueue()->isCurrent());
            if (owner.lock() && element == bar) {
                std::lock_guard lock(mutex);
                delivered.push_back(name);
            }
        });
    ASSERT_EQ(created.error, AXError::success);
    AXObserver& observer = *created.observer;
    EXPECT_EQ(observer.addNotification(bar, "AXValueChanged", context), AXError::success);
    EXPECT_EQ(observer.addNotification(bar, "AXValueChanged", context),
              AXError::notificationAlreadyRegistered);
    EXPECT_EQ(observer.addNotification(bar, "AXWindowCreated", context),
              AXError::notificationUnsupported);
    // The windows' own notifications are the X11 side's.
    EXPECT_EQ(observer.addNotification(windowElement(tabsWindow), "AXWindowMoved", context),
              AXError::success);
    observer.attachToMainRunLoop();

    auto count = [&] {
        std::lock_guard lock(mutex);
        return delivered.size();
    };
    // Each change reaches the observer through the events it comes with, and
    // the tabs read afterwards show it. Qt sends none when a tab is renamed,
    // added or closed; GTK announces all four.
    struct Step {
        std::string command;
        std::vector<std::string> titles;
    };
    std::vector<Step> steps = {{"select 2", marked(titles, 2)}};
    if (GetParam() == Toolkit::gtk) {
        steps.push_back(
            {"rename 1 second draft", marked({titles[0], "second draft", titles[2]}, 2)});
        steps.push_back({"add delta", marked({titles[0], "second draft", titles[2], "delta"}, 2)});
        steps.push_back({"close 0", marked({"second draft", titles[2], "delta"}, 1)});
    }
    for (const Step& step : steps) {
        std::size_t before = count();
        ASSERT_TRUE(fixture->command(step.command)) << step.command;
        ASSERT_TRUE(runtime->runMainUntil([&] { return count() > before; }, 30.0)) << step.command;
        EXPECT_TRUE(titlesBecome(tabsWindow, step.titles))
            << step.command << ": " << ::testing::PrintToString(tabTitles(tabsWindow));
    }
    std::lock_guard lock(mutex);
    for (const std::string& name : delivered) {
        EXPECT_EQ(name, "AXValueChanged");
    }
}

TEST_P(AtspiAccessibilityTest, AnApplicationThatStopsAnsweringIsRefusedWithoutWaitingForIt) {
    std::vector<AccessibilityTabTarget> targets = readTabs(tabsWindow, 3);
    ASSERT_EQ(targets.size(), 3u);
    AXElement tab = targets[2].element;
    port->setMessagingTimeout(tab, 0.05f);
    ASSERT_TRUE(fixture->command("hang 4", false));
    // Pressing a tab needs the application: while it hangs, the press fails
    // as one that could not complete, never as an action the tab lacks.
    ASSERT_TRUE(XvfbDesktop::waitFor(
        [&] { return port->performAction(tab, "AXPress") == AXError::cannotComplete; }));
    // Everything else that needs its answer gives up too, while it still hangs.
    EXPECT_EQ(port->copyAttributeValue(tab, "AXPosition").error, AXError::cannotComplete);
    EXPECT_FALSE(fixture->finishedCommand(false));
    // Once it answers again, so does the port.
    ASSERT_TRUE(fixture->finishedCommand(true));
    EXPECT_EQ(readTabs(tabsWindow, 3).size(), 3u);
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return read(tab, "AXPosition").has_value(); }));
}

INSTANTIATE_TEST_SUITE_P(Atspi, AtspiAccessibilityTest,
                         ::testing::Values(Toolkit::qt, Toolkit::gtk),
                         [](const ::testing::TestParamInfo<Toolkit>& info) {
                             return FixtureApplication::name(info.param) == "GTK" ? "Gtk" : "Qt";
                         });

TEST(AtspiEnablementTest, ApplicationsStartedWhileTurnedOnPublishAndNothingOfItStaysAfter) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::unique_ptr<AtspiSession> session = AtspiSession::start(whyNot);
    ASSERT_TRUE(session) << whyNot;
    auto runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> installedRuntime(runtime);
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    std::shared_ptr<X11EventHub> events = X11EventHub::start(desktop->display());
    ASSERT_TRUE(connection && events);
    auto port = accessibilityPortOnTheBus(
        connection, [runtime]() -> Runtime& { return *runtime; }, events, whyNot);
    ASSERT_TRUE(port->tabsAvailable()) << whyNot;
    ScopedInstall<Accessibility> installed(port);

    const std::string setting = "toolkit-accessibility";
    // Qt publishes its tree only when it finds accessibility on as it starts.
    FixtureApplication::Options options;
    options.display = desktop->display();
    options.alwaysOn = false;
    auto tabCount = [&](const FixtureApplication& application) {
        for (xcb_window_t listed : connection->clientListStacking()) {
            if (connection->windowPID(listed) == static_cast<std::uint32_t>(application.pid()) &&
                connection->windowTitle(listed) == "Fixture Tabs") {
                AXElement element = X11Accessibility::windowElement(application.pid(), listed);
                port->setMessagingTimeout(element, 0.005f);
                return readTabTargets(element, "", EligibleWindowTabPresentation::nested, true)
                    .first.size();
            }
        }
        return std::size_t{0};
    };
    std::unique_ptr<FixtureApplication> before = session->startApplication(options, whyNot);
    ASSERT_TRUE(before) << whyNot;
    // Reading does not turn it on.
    EXPECT_EQ(tabCount(*before), 0u);
    EXPECT_EQ(AtspiEnablement::isOn(whyNot), std::optional<bool>(false)) << whyNot;

    // The service does not answer at first, as a busy session's may not:
    // the holder tries again until it does.
    std::atomic<int> failures{0};
    auto holder = std::make_unique<AtspiEnablementHolder>([&](const std::string&) { ++failures; });
    ASSERT_TRUE(session->pauseAccessibilityService(true));
    holder->ask(true);
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return failures > 0; }));
    EXPECT_FALSE(holder->isHeld());
    ASSERT_TRUE(session->pauseAccessibilityService(false));
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return holder->isHeld(); }));
    // Turning it on reads the desktop's settings through this process's
    // shared session bus connection, which by default ends the process when
    // the bus goes away, as the test's session bus does when the test ends.
    if (GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(shared, FALSE);
        g_object_unref(shared);
    }
    EXPECT_TRUE(XvfbDesktop::waitFor([&] {
        return AtspiEnablement::isOn(whyNot) == std::optional<bool>(true);
    })) << whyNot;
    std::unique_ptr<FixtureApplication> after = session->startApplication(options, whyNot);
    ASSERT_TRUE(after) << whyNot;
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return tabCount(*after) == 3; }));
    // The desktop keeps it in its settings.
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return session->storesSetting(setting); }));

    // No longer asked, it puts back what was there before the first attempt
    // (whose request the service may have carried out late): off, and the
    // desktop's setting unset. So does a holder that goes.
    for (bool going : {false, true}) {
        SCOPED_TRACE(going ? "holder gone" : "no longer asked");
        if (going) {
            holder->ask(true);
            ASSERT_TRUE(XvfbDesktop::waitFor(
                [&] { return AtspiEnablement::isOn(whyNot) == std::optional<bool>(true); }));
            holder.reset();
        } else {
            holder->ask(false);
        }
        EXPECT_TRUE(XvfbDesktop::waitFor(
            [&] { return AtspiEnablement::isOn(whyNot) == std::optional<bool>(false); }));
        EXPECT_TRUE(XvfbDesktop::waitFor([&] { return !session->storesSetting(setting); }));
    }
}

TEST(AtspiAccessibilityFallbackTest, WithoutABusWindowsStillReadButHaveNoInside) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    auto runtime = std::make_shared<ThreadRuntime>();
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    std::shared_ptr<X11EventHub> events = X11EventHub::start(desktop->display());
    ASSERT_TRUE(connection && events);
    xcb_window_t window = desktop->startXterm("plain");
    ASSERT_NE(window, 0u);

    // The tests' environment names no session bus at all.
    std::string whyNoTabs;
    auto port = AtspiAccessibility::make(
        connection, [runtime]() -> Runtime& { return *runtime; }, events, whyNoTabs);
    EXPECT_FALSE(port->tabsAvailable());
    EXPECT_NE(whyNoTabs.find("bus"), std::string::npos) << whyNoTabs;

    AXElement application = port->applicationElement(desktop->pidOfLastClient());
    AXElement element = X11Accessibility::windowElement(desktop->pidOfLastClient(), window);
    // The port hears of the new window from the X server's events, which a
    // loaded machine can deliver after the window is already up.
    EXPECT_TRUE(XvfbDesktop::waitFor([&] {
        return port->copyAttributeValue(application, "AXWindows").value ==
               std::optional<AXValue>(AXArray{element});
    }));
    EXPECT_EQ(port->copyAttributeValue(element, "AXTitle").value, AXValue("plain"));
    EXPECT_EQ(port->copyAttributeValue(element, "AXChildren").value, AXValue(AXArray{}));
    AXObserverResult observer = port->createObserver(desktop->pidOfLastClient(), [](auto&&...) {});
    EXPECT_EQ(observer.error, AXError::success);
}

}  // namespace
}  // namespace vorsett::test
