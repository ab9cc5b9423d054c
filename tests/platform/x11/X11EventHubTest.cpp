#include "platform/x11/X11EventHub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/x11/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

// An observer that goes away on the hub's thread may hold the last reference
// to the hub: the hub then ends after the event is handled, and the listeners
// after it are not called on a hub that is gone (the sanitizer build sees any
// touch of it).
TEST(X11EventHubTest, AListenerMayDropTheLastOwnerOfTheHub) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    ASSERT_TRUE(connection);

    auto owner =
        std::make_shared<std::shared_ptr<X11EventHub>>(X11EventHub::start(desktop->display()));
    ASSERT_TRUE(*owner);
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    auto laterListenerRuns = std::make_shared<std::atomic<int>>(0);
    (*owner)->addListener([owner, dropped](const X11EventHub::Event&) {
        if (!dropped->exchange(true)) {
            // The only reference left to the hub goes with this one.
            std::shared_ptr<X11EventHub> last = std::move(*owner);
        }
    });
    (*owner)->addListener(
        [laterListenerRuns](const X11EventHub::Event&) { laterListenerRuns->fetch_add(1); });
    std::weak_ptr<X11EventHub> weak = *owner;
    owner.reset();  // the listener's copy is the last owner now

    // Any property change of the root window reaches the listeners.
    const std::string name = "VORSETT_TEST";
    xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, connection->root(),
                        connection->atom(name), XCB_ATOM_STRING, 8, 1, "x");
    connection->flush();
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return weak.expired(); }));
    EXPECT_TRUE(dropped->load());
    // The event was still handed to the listener after it.
    EXPECT_GE(laterListenerRuns->load(), 1);
}

}  // namespace
}  // namespace vorsett
