#include "platform/x11/X11WindowImages.h"

#include <gtest/gtest.h>

#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

TEST(X11WindowImagesTest, CapturesAWindowsOwnPixelsEvenWhenCovered) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    std::unique_ptr<X11WindowImages> images = X11WindowImages::make(connection);
    ASSERT_TRUE(images);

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
        image = images->capture(red);
        return image &&
               image->pixel(image->pixelWidth() / 2, image->pixelHeight() / 2) == 0xFFFF0000u;
    }));
    EXPECT_GT(image->pixelWidth(), 100);
    EXPECT_EQ(image->pixel(5, 5), 0xFFFF0000u);

    // A minimized window has nothing to show.
    desktop->run({"xdotool", "windowminimize", "--sync", std::to_string(red)});
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return images->capture(red) == nullptr; }));
    EXPECT_EQ(images->capture(0x1234), nullptr);
}

// A window far larger than the screen costs a screen's worth of pixels at
// most, scaled down whole on the server.
TEST(X11WindowImagesTest, AHugeWindowIsCapturedScaledToTheScreen) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    std::unique_ptr<X11WindowImages> images = X11WindowImages::make(connection);
    ASSERT_TRUE(images);

    // Green on the left half, blue on the right: a crop would show no blue.
    xcb_connection_t* raw = connection->raw();
    const xcb_window_t huge = xcb_generate_id(raw);
    const std::uint32_t values[] = {0xFF00FF00u, 1};
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, huge, connection->root(), 0, 0, 8192, 4096, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const xcb_window_t half = xcb_generate_id(raw);
    const std::uint32_t blue[] = {0xFF0000FFu};
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, half, huge, 4096, 0, 4096, 4096, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, blue);
    xcb_map_window(raw, half);
    xcb_map_window(raw, huge);
    connection->sync();

    std::shared_ptr<const Image> image;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        image = images->capture(huge);
        return image && image->pixel(image->pixelWidth() - 10, 10) == 0xFF0000FFu;
    })) << (image ? std::to_string(image->pixelWidth()) + "x" + std::to_string(image->pixelHeight())
                  : std::string("no image"));
    // The 1280x800 screen bounds it, the window's 2:1 aspect stays.
    EXPECT_EQ(image->pixelWidth(), 1280);
    EXPECT_EQ(image->pixelHeight(), 640);
    EXPECT_EQ(image->pixel(10, 10), 0xFF00FF00u);

    // A smaller size asked for is made on the server too.
    image = images->capture(huge, 200, 200);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 200);
    EXPECT_EQ(image->pixelHeight(), 100);
    EXPECT_EQ(image->pixel(190, 50), 0xFF0000FFu);
}

}  // namespace
}  // namespace vorsett
