// The window tracker over the X11 ports, against a private desktop.

#include <gtest/gtest.h>

#include "inventory/MRUStore.h"
#include "inventory/PrivateAPIBridge.h"
#include "inventory/WindowTracker.h"
#include "platform/x11/X11DesktopPorts.h"

namespace vorsett::test {
namespace {

class X11WindowTrackerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        ASSERT_TRUE(ports.start(whyNot)) << whyNot;
    }

    void TearDown() override {
        if (tracker) {
            tracker->stopTracking();
        }
    }

    void startTracker() {
        WindowTracker::Environment environment;
        environment.privateBridge =
            std::make_shared<PrivateAPIBridge>(X11PrivateFunctions(ports.connection).resolve());
        tracker = WindowTracker::make(store, {}, std::move(environment));
        tracker->startTracking();
    }

    std::vector<std::string> publishedTitles() const {
        std::vector<std::string> titles;
        for (const WindowModel& window : store->orderedWindows()) {
            titles.push_back(window.title);
        }
        return titles;
    }

    // Runs the main queue until the store lists `titles` in this order.
    bool publishes(const std::vector<std::string>& titles) {
        return ports.runtime->runMainUntil([&] { return publishedTitles() == titles; }, 60.0);
    }

    void activate(xcb_window_t window) { ASSERT_TRUE(ports.desktop->activate(window)); }

    X11DesktopPorts ports;
    std::shared_ptr<MRUStore> store = std::make_shared<MRUStore>();
    std::shared_ptr<WindowTracker> tracker;
};

TEST_F(X11WindowTrackerTest, PublishesTheXtermsInTheOrderTheyWereActivated) {
    XvfbDesktop& desktop = *ports.desktop;
    xcb_window_t one = desktop.startXterm("one");
    xcb_window_t two = desktop.startXterm("two");
    xcb_window_t three = desktop.startXterm("three");
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    ASSERT_NE(three, 0u);
    startTracker();

    // Each activation must be seen before the next, as a user's switches are.
    activate(two);
    ASSERT_TRUE(publishes({"two", "three", "one"})) << ::testing::PrintToString(publishedTitles());
    activate(one);
    ASSERT_TRUE(publishes({"one", "two", "three"})) << ::testing::PrintToString(publishedTitles());
    activate(three);
    ASSERT_TRUE(publishes({"three", "one", "two"})) << ::testing::PrintToString(publishedTitles());

    // A window that closes leaves the list; the others keep their order.
    xcb_window_t four = desktop.startXterm("four");
    ASSERT_NE(four, 0u);
    ASSERT_TRUE(publishes({"four", "three", "one", "two"}))
        << ::testing::PrintToString(publishedTitles());
    desktop.kill(desktop.pidOfLastClient());
    ASSERT_TRUE(publishes({"three", "one", "two"})) << ::testing::PrintToString(publishedTitles());

    // The published records name their windows as the other ports do.
    std::vector<WindowModel> windows = store->orderedWindows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0].identity.windowIdentifier, three);
    ASSERT_TRUE(windows[0].accessibilityElement);
    EXPECT_EQ(X11Accessibility::windowOf(*windows[0].accessibilityElement), three);
    EXPECT_EQ(windows[0].applicationBundleIdentifier, "debian-xterm");
}

}  // namespace
}  // namespace vorsett::test
