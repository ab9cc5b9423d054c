#include "platform/x11/X11WindowImages.h"

#include <gtest/gtest.h>

#include "platform/x11/XvfbDesktop.h"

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

}  // namespace
}  // namespace vorsett
