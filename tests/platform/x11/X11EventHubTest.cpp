#include "platform/x11/X11EventHub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "support/desktop/XvfbDesktop.h"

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

class X11EventHubNoticeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
        connection = X11Connection::open(desktop->display());
        hub = X11EventHub::start(desktop->display());
        ASSERT_TRUE(connection && hub);
    }
    void TearDown() override {
        release = true;  // a listener the test held must not keep the hub from ending
        if (hub) {
            hub->stop();
        }
    }

    void setRootProperty(const std::string& name, const std::string& value) {
        xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, connection->root(),
                            connection->atom(name), XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(value.size()), value.data());
    }

    std::unique_ptr<XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11EventHub> hub;
    std::atomic<bool> release{false};
};

// A client renaming itself over and over while the listeners are busy costs
// them one read of the newest value, not one read per rename.
TEST_F(X11EventHubNoticeTest, RepeatedNoticesOfOnePropertyAreHandedOnOnce) {
    const xcb_atom_t title = connection->atom("VORSETT_TITLE");
    std::atomic<int> notices{0};
    std::mutex seenMutex;
    std::string seen;
    const std::uint64_t listener = hub->addListener([&](const X11EventHub::Event& event) {
        if (event.kind != X11EventHub::Event::Kind::propertyChanged || event.atom != title) {
            return;
        }
        if (notices.fetch_add(1) == 0) {
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        std::string value =
            hub->connection().bytes(event.window, event.atom).value_or(std::string());
        std::lock_guard lock(seenMutex);
        seen = value;
    });
    setRootProperty("VORSETT_TITLE", "0");
    connection->flush();
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return notices.load() == 1; }));
    // Every change is made, and its notice sent, while the listener is busy.
    constexpr int renames = 1000;
    for (int index = 1; index <= renames; ++index) {
        setRootProperty("VORSETT_TITLE", std::to_string(index));
    }
    connection->sync();
    release = true;

    EXPECT_TRUE(XvfbDesktop::waitFor([&] {
        std::lock_guard lock(seenMutex);
        return seen == std::to_string(renames);
    }));
    // The busy first call, then the rest merged (the notices may have
    // reached the hub in a few pieces).
    EXPECT_LE(notices.load(), 5);
    // The hub may still be handing on a last notice: the listener goes (and
    // any call of it in progress ends) before the locals it uses.
    hub->removeListener(listener);
}

// Listeners run without the hub's lock: one that waits for another thread
// which adds and removes a listener (as the main queue might) goes on.
TEST_F(X11EventHubNoticeTest, AListenerMayWaitForAThreadThatUsesTheHub) {
    const xcb_atom_t probe = connection->atom("VORSETT_PROBE");
    std::atomic<bool> answered{false};
    const std::uint64_t listener = hub->addListener([&](const X11EventHub::Event& event) {
        if (event.atom != probe || answered) {
            return;
        }
        std::future<void> other = std::async(std::launch::async, [&] {
            std::uint64_t token = hub->addListener([](const X11EventHub::Event&) {});
            hub->removeListener(token);
        });
        // Generous: only a deadlock runs out of it.
        answered = other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    });
    setRootProperty("VORSETT_PROBE", "x");
    connection->flush();
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return answered.load(); }));
    hub->removeListener(listener);
}

}  // namespace
}  // namespace vorsett
