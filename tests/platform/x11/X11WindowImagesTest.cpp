#include "platform/x11/X11WindowImages.h"

#include <gtest/gtest.h>

#include "support/RuntimeHarness.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

// Window images are taken on the queue the redirected windows are chosen on.
class X11WindowImagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
        connection = X11Connection::open(desktop->display());
        events = X11EventHub::start(desktop->display());
        ASSERT_TRUE(connection && events);
        queue = harness.runtime->makeQueue("captures", QualityOfService::utility);
        images = X11WindowImages::make(connection, events, queue);
        ASSERT_TRUE(images);
    }
    void TearDown() override {
        images.reset();
        if (events) {
            events->stop();
        }
    }

    std::shared_ptr<const Image> capture(xcb_window_t window, int width = 0, int height = 0) {
        return queue->syncValue([&] { return images->capture(window, width, height); });
    }

    test::ThreadHarness harness;
    std::unique_ptr<XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11EventHub> events;
    std::shared_ptr<SerialQueue> queue;
    std::unique_ptr<X11WindowImages> images;
};

TEST_F(X11WindowImagesTest, CapturesAWindowsOwnPixelsEvenWhenCovered) {
    unsigned long red = desktop->startXterm("red", {"-bg", "#ff0000", "-fg", "#ff0000"});
    unsigned long blue = desktop->startXterm("blue", {"-bg", "#0000ff", "-fg", "#0000ff"});
    ASSERT_NE(red, 0u);
    ASSERT_NE(blue, 0u);
    // Both open at the same place, so the blue one covers the red one.
    desktop->run({"xdotool", "windowmove", "--sync", std::to_string(red), "0", "0"});
    desktop->run({"xdotool", "windowmove", "--sync", std::to_string(blue), "0", "0"});
    desktop->activate(blue);

    std::shared_ptr<const Image> image;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        image = capture(red);
        return image &&
               image->pixel(image->pixelWidth() / 2, image->pixelHeight() / 2) == 0xFFFF0000u;
    }));
    EXPECT_GT(image->pixelWidth(), 100);
    EXPECT_EQ(image->pixel(5, 5), 0xFFFF0000u);

    // A minimized window has nothing to show.
    desktop->run({"xdotool", "windowminimize", "--sync", std::to_string(red)});
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return capture(red) == nullptr; }));
    EXPECT_EQ(capture(0x1234), nullptr);
}

// A window larger than the screen costs a screen's worth of pixels at most,
// scaled down whole on the server.
TEST_F(X11WindowImagesTest, AWindowLargerThanTheScreenIsCapturedScaledToIt) {
    // Green on the left half, blue on the right: a crop would show no blue.
    // Twice the 1280x800 screen each way: the most whose contents are kept.
    xcb_connection_t* raw = connection->raw();
    const xcb_window_t huge = xcb_generate_id(raw);
    const std::uint32_t values[] = {0xFF00FF00u, 1};
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, huge, connection->root(), 0, 0, 2560, 1600, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const xcb_window_t half = xcb_generate_id(raw);
    const std::uint32_t blue[] = {0xFF0000FFu};
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, half, huge, 1280, 0, 1280, 1600, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, blue);
    xcb_map_window(raw, half);
    xcb_map_window(raw, huge);
    connection->sync();

    std::shared_ptr<const Image> image;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        image = capture(huge);
        return image && image->pixel(image->pixelWidth() - 10, 10) == 0xFF0000FFu;
    })) << (image ? std::to_string(image->pixelWidth()) + "x" + std::to_string(image->pixelHeight())
                  : std::string("no image"));
    // The screen bounds it, the window's aspect stays.
    EXPECT_EQ(image->pixelWidth(), 1280);
    EXPECT_EQ(image->pixelHeight(), 800);
    EXPECT_EQ(image->pixel(10, 10), 0xFF00FF00u);

    // A smaller size asked for is made on the server too.
    image = capture(huge, 200, 200);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 200);
    EXPECT_EQ(image->pixelHeight(), 125);
    EXPECT_EQ(image->pixel(190, 50), 0xFF0000FFu);
}

}  // namespace
}  // namespace vorsett
