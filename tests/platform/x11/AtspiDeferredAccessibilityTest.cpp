// The program's accessibility port when the accessibility bus answers late.

#include "platform/x11/AtspiDeferredAccessibility.h"

#include <gtest/gtest.h>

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
    xcb_window_t window = 0;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        for (xcb_window_t candidate : connection->clientListStacking()) {
            if (connection->windowPID(candidate) == static_cast<std::uint32_t>(pid) &&
                connection->windowTitle(candidate) == "Fixture Tabs") {
                window = candidate;
            }
        }
        return window != 0;
    }));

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

}  // namespace
}  // namespace vorsett::test
