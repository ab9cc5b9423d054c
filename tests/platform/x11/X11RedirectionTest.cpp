#include "platform/x11/X11Redirection.h"

#include <gtest/gtest.h>
#include <xcb/composite.h>

#include <cstdlib>

#include "support/RuntimeHarness.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

class X11RedirectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
        connection = X11Connection::open(desktop->display());
        checker = X11Connection::open(desktop->display());
        events = X11EventHub::start(desktop->display());
        ASSERT_TRUE(connection && checker && events);
        std::free(xcb_composite_query_version_reply(
            checker->raw(), xcb_composite_query_version(checker->raw(), 0, 2), nullptr));
        queue = harness.runtime->makeQueue("captures", QualityOfService::utility);
    }
    void TearDown() override {
        redirection.reset();
        if (events) {
            events->stop();
        }
    }

    void start(std::optional<X11Redirection::Limits> limits = std::nullopt) {
        redirection = X11Redirection::start(connection, events, queue, limits);
        ASSERT_TRUE(redirection);
    }

    // A top-level window of the given size the window manager leaves alone.
    xcb_window_t openPlain(std::uint16_t width, std::uint16_t height) {
        xcb_connection_t* raw = connection->raw();
        const xcb_window_t window = xcb_generate_id(raw);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(raw, XCB_COPY_FROM_PARENT, window, connection->root(), 0, 0, width,
                          height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(raw, window);
        connection->sync();
        return window;
    }

    // The program's own view: whether it takes the window's contents as kept.
    bool kept(xcb_window_t window) {
        return queue->syncValue([&] { return redirection->keepsContentsOf(window); });
    }
    // The server's view: a window has a pixmap to name only while redirected.
    bool serverKeeps(xcb_window_t window) {
        xcb_connection_t* raw = checker->raw();
        const xcb_pixmap_t pixmap = xcb_generate_id(raw);
        xcb_generic_error_t* error =
            xcb_request_check(raw, xcb_composite_name_window_pixmap_checked(raw, window, pixmap));
        const bool named = error == nullptr;
        std::free(error);
        if (named) {
            xcb_free_pixmap(raw, pixmap);
        }
        return named;
    }

    test::ThreadHarness harness;
    std::unique_ptr<XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11Connection> checker;
    std::shared_ptr<X11EventHub> events;
    std::shared_ptr<SerialQueue> queue;
    std::shared_ptr<X11Redirection> redirection;
};

// A client that makes its window 30000 by 30000 pixels (3.6 GB of pixmap)
// costs the server nothing on the program's account, and neither does a
// window that grows that large later; an ordinary window is kept.
TEST_F(X11RedirectionTest, AHugeWindowIsNotKeptAndOneThatGrowsHugeIsLetGo) {
    start();
    const unsigned long terminal = desktop->startXterm("terminal");
    ASSERT_NE(terminal, 0u);
    const xcb_window_t hostile = openPlain(30000, 30000);
    const xcb_window_t growing = openPlain(300, 200);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return kept(terminal) && kept(growing); }));
    EXPECT_TRUE(serverKeeps(growing));
    EXPECT_FALSE(kept(hostile));
    EXPECT_FALSE(serverKeeps(hostile));
    EXPECT_LE(redirection->keptBytes(), redirection->limits().total);

    const std::uint32_t size[] = {30000, 30000};
    xcb_configure_window(connection->raw(), growing,
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    connection->sync();
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return !kept(growing) && !serverKeeps(growing); }));
    EXPECT_TRUE(kept(terminal));
}

// Within the budget, the windows at the top of the stack are kept: raising
// one that was left out takes the place of the lowest kept one.
TEST_F(X11RedirectionTest, TheTopOfTheStackIsKeptWithinTheBudget) {
    constexpr std::uint64_t windowBytes = 640 * 400 * 4;
    start(X11Redirection::Limits{4 * windowBytes, 2 * windowBytes});
    const xcb_window_t bottom = openPlain(640, 400);
    const xcb_window_t middle = openPlain(640, 400);
    const xcb_window_t top = openPlain(640, 400);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return kept(top) && kept(middle) && !kept(bottom); }));
    EXPECT_FALSE(serverKeeps(bottom));
    EXPECT_EQ(redirection->keptBytes(), 2 * windowBytes);

    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection->raw(), bottom, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    connection->sync();
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return kept(bottom) && kept(top) && !kept(middle); }));
    EXPECT_TRUE(serverKeeps(bottom));
    EXPECT_FALSE(serverKeeps(middle));
}

}  // namespace
}  // namespace vorsett
