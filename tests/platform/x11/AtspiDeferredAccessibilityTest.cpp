// The program's accessibility port when the accessibility bus answers late.

#include "platform/x11/AtspiDeferredAccessibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/Installed.h"
#include "platform/ThreadRuntime.h"
#include "platform/x11/AtspiBus.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventHub.h"
#include "support/desktop/AtspiSession.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett::test {
namespace {

// The client window of `pid` titled `title`, once it is listed; 0 when it never is.
xcb_window_t waitForClientWindow(X11Connection& connection, pid_t pid, const std::string& title) {
    xcb_window_t window = 0;
    XvfbDesktop::waitFor([&] {
        for (xcb_window_t candidate : connection.clientListStacking()) {
            if (connection.windowPID(candidate) == static_cast<std::uint32_t>(pid) &&
                connection.windowTitle(candidate) == title) {
                window = candidate;
            }
        }
        return window != 0;
    });
    return window;
}

TEST(AtspiDeferredAccessibilityTest, TabsAndTheirEventsComeOnceTheBusAnswersLate) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::unique_ptr<AtspiSession> session = AtspiSession::start(whyNot);
    ASSERT_TRUE(session) << whyNot;
    auto runtime = std::make_shared<ThreadRuntime>();
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    std::shared_ptr<X11EventHub> events = X11EventHub::start(desktop->display());
    ASSERT_TRUE(connection && events);
    ASSERT_TRUE(session->startFixture(desktop->display()));
    const pid_t pid = session->fixturePid();
    const xcb_window_t window = waitForClientWindow(*connection, pid, "Fixture Tabs");
    ASSERT_NE(window, 0u);

    // The bus times out, as it does on a loaded machine, until let through.
    std::atomic<bool> answers{false};
    auto port = std::make_shared<AtspiDeferredAccessibility>(
        connection, [runtime]() -> Runtime& { return *runtime; }, events,
        [&answers](std::string& why) -> std::shared_ptr<AtspiBus> {
            if (!answers) {
                why = "no accessibility bus: Timeout was reached";
                return nullptr;
            }
            return AtspiBus::open(why);
        });
    ScopedInstall<Accessibility> installed(port);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        return port->tabsUnavailableReason() ==
               std::optional<std::string>("no accessibility bus: Timeout was reached");
    }));
    EXPECT_FALSE(port->windowsShowTheirTabBars());
    const AXElement windowElement = X11Accessibility::windowElement(pid, window);
    EXPECT_EQ(port->copyAttributeValue(windowElement, "AXChildren").value,
              std::optional<AXValue>(AXArray{}));

    // An observer the tracker made before the bus answered.
    std::mutex mutex;
    std::vector<std::string> delivered;
    std::optional<AXElement> bar;
    auto context = std::make_shared<int>(0);
    AXObserverResult created =
        port->createObserver(pid, [&](AXObserver& observer, const AXElement& element,
                                      const std::string& name, const std::weak_ptr<void>&) {
            EXPECT_EQ(&observer, created.observer.get());
            std::lock_guard lock(mutex);
            if (bar && element == *bar) {
                delivered.push_back(name);
            }
        });
    ASSERT_EQ(created.error, AXError::success);
    EXPECT_EQ(created.observer->addNotification(windowElement, "AXWindowMoved", context),
              AXError::success);
    created.observer->attachToMainRunLoop();

    answers = true;
    // The next attempt comes within the longest pause.
    ASSERT_TRUE(runtime->runMainUntil([&] { return !port->tabsUnavailableReason(); },
                                      AtspiBusConnector::longestPause + 30))
        << port->tabsUnavailableReason().value_or("");
    EXPECT_TRUE(port->windowsShowTheirTabBars());
    std::optional<AXValue> children;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        children = port->copyAttributeValue(windowElement, "AXChildren").value;
        return children && children->get<AXArray>() && children->get<AXArray>()->size() == 1;
    }));
    {
        std::lock_guard lock(mutex);
        bar = *children->get<AXArray>()->front().get<AXElement>();
    }
    EXPECT_EQ(created.observer->addNotification(*bar, "AXValueChanged", context), AXError::success);
    ASSERT_TRUE(session->command("select 2"));
    EXPECT_TRUE(runtime->runMainUntil(
        [&] {
            std::lock_guard lock(mutex);
            return !delivered.empty();
        },
        30.0));
}

TEST(AtspiDeferredAccessibilityTest, TheTreesGoWithTheBusAndComeBackWithIt) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::unique_ptr<AtspiSession> session = AtspiSession::start(whyNot);
    ASSERT_TRUE(session) << whyNot;
    auto runtime = std::make_shared<ThreadRuntime>();
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    std::shared_ptr<X11EventHub> events = X11EventHub::start(desktop->display());
    ASSERT_TRUE(connection && events);
    ASSERT_TRUE(session->startFixture(desktop->display()));
    const pid_t pid = session->fixturePid();
    const xcb_window_t window = waitForClientWindow(*connection, pid, "Fixture Tabs");
    ASSERT_NE(window, 0u);

    // Opening is let through only while the test allows it, so that the time
    // without a bus lasts until the test has looked at it.
    std::atomic<bool> answers{true};
    std::atomic<int> opened{0};
    auto port = std::make_shared<AtspiDeferredAccessibility>(
        connection, [runtime]() -> Runtime& { return *runtime; }, events,
        [&](std::string& why) -> std::shared_ptr<AtspiBus> {
            if (!answers) {
                why = "held back by the test";
                return nullptr;
            }
            std::shared_ptr<AtspiBus> bus = AtspiBus::open(why);
            opened += bus ? 1 : 0;
            return bus;
        });
    ScopedInstall<Accessibility> installed(port);
    const AXElement windowElement = X11Accessibility::windowElement(pid, window);
    port->setMessagingTimeout(windowElement, 1.0f);
    auto bar = [&]() -> std::optional<AXElement> {
        std::optional<AXValue> children =
            port->copyAttributeValue(windowElement, "AXChildren").value;
        if (children && children->get<AXArray>() && children->get<AXArray>()->size() == 1) {
            return *children->get<AXArray>()->front().get<AXElement>();
        }
        return std::nullopt;
    };
    std::optional<AXElement> firstBar;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return (firstBar = bar()).has_value(); }));

    std::mutex mutex;
    std::vector<std::pair<AXElement, std::string>> delivered;
    auto context = std::make_shared<int>(0);
    AXObserverResult created =
        port->createObserver(pid, [&](AXObserver& observer, const AXElement& element,
                                      const std::string& name, const std::weak_ptr<void>&) {
            EXPECT_EQ(&observer, created.observer.get());
            std::lock_guard lock(mutex);
            delivered.emplace_back(element, name);
        });
    ASSERT_EQ(created.error, AXError::success);
    AXObserver& observer = *created.observer;
    ASSERT_EQ(observer.addNotification(windowElement, "AXUIElementDestroyed", context),
              AXError::success);
    ASSERT_EQ(observer.addNotification(windowElement, "AXWindowMoved", context), AXError::success);
    ASSERT_EQ(observer.addNotification(*firstBar, "AXValueChanged", context), AXError::success);
    observer.attachToMainRunLoop();
    auto toldAbout = [&](const AXElement& element, const std::string& name) {
        std::lock_guard lock(mutex);
        return std::count(delivered.begin(), delivered.end(), std::pair(element, name));
    };

    // The bus ends under the port.
    answers = false;
    ASSERT_TRUE(session->stopAccessibilityBus());
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return port->tabsUnavailableReason().has_value(); }));
    EXPECT_FALSE(port->windowsShowTheirTabBars());
    // The X windows still read, without inside; the bar is gone with its bus.
    EXPECT_EQ(port->copyAttributeValue(windowElement, "AXTitle").value,
              std::optional<AXValue>(AXValue("Fixture Tabs")));
    EXPECT_EQ(port->copyAttributeValue(windowElement, "AXChildren").value,
              std::optional<AXValue>(AXArray{}));
    EXPECT_FALSE(port->copyAttributeValue(*firstBar, "AXRole").succeeded());
    // The observer's owner is told once, on the window, to read it again; a
    // window is never said to be destroyed for it.
    EXPECT_TRUE(runtime->runMainUntil(
        [&] { return toldAbout(windowElement, "AXWindowMoved") == 1; }, 120.0));
    EXPECT_EQ(toldAbout(windowElement, "AXUIElementDestroyed"), 0);

    // A new bus comes when someone asks the session bus for its address.
    answers = true;
    ASSERT_TRUE(session->startAccessibilityBus(whyNot)) << whyNot;
    ASSERT_TRUE(runtime->runMainUntil([&] { return !port->tabsUnavailableReason(); }, 120.0))
        << port->tabsUnavailableReason().value_or("");
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(port->windowsShowTheirTabBars());
    EXPECT_TRUE(runtime->runMainUntil(
        [&] { return toldAbout(windowElement, "AXWindowMoved") == 2; }, 120.0));

    // An application on the new bus shows its tabs, and their events come.
    // (Toolkits do not move applications already running to a new bus.)
    FixtureApplication::Options options;
    options.toolkit = FixtureApplication::Toolkit::gtk;
    options.display = desktop->display();
    std::unique_ptr<FixtureApplication> later = session->startApplication(options, whyNot);
    ASSERT_TRUE(later) << whyNot;
    const xcb_window_t laterWindow =
        waitForClientWindow(*connection, later->pid(), later->title("Tabs"));
    ASSERT_NE(laterWindow, 0u);
    const AXElement laterWindowElement = X11Accessibility::windowElement(later->pid(), laterWindow);
    port->setMessagingTimeout(laterWindowElement, 1.0f);
    std::optional<AXElement> laterBar;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        std::optional<AXValue> children =
            port->copyAttributeValue(laterWindowElement, "AXChildren").value;
        if (children && children->get<AXArray>() && children->get<AXArray>()->size() == 1) {
            laterBar = *children->get<AXArray>()->front().get<AXElement>();
        }
        return laterBar.has_value();
    }));
    EXPECT_EQ(port->copyAttributeValue(*laterBar, "AXRole").value,
              std::optional<AXValue>(AXValue("AXTabGroup")));
    AXObserverResult laterObserver = port->createObserver(
        later->pid(), [&](AXObserver&, const AXElement& element, const std::string& name,
                          const std::weak_ptr<void>&) {
            std::lock_guard lock(mutex);
            delivered.emplace_back(element, name);
        });
    ASSERT_EQ(laterObserver.error, AXError::success);
    ASSERT_EQ(laterObserver.observer->addNotification(*laterBar, "AXValueChanged", context),
              AXError::success);
    laterObserver.observer->attachToMainRunLoop();
    ASSERT_TRUE(later->command("select 2"));
    EXPECT_TRUE(
        runtime->runMainUntil([&] { return toldAbout(*laterBar, "AXValueChanged") > 0; }, 120.0));
}

}  // namespace
}  // namespace vorsett::test
