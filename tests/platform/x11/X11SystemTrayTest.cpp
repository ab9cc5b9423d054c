// The colour a system tray publishes for the icons it shows.

#include "platform/x11/X11SystemTray.h"

#include <gtest/gtest.h>

#include <array>

#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

TEST(X11SystemTray, TheTraysForegroundColourIsReadWhenItPublishesOne) {
    std::string whyNot;
    std::unique_ptr<test::XvfbDesktop> desktop = test::XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> reader = X11Connection::open(desktop->display());
    std::shared_ptr<X11Connection> tray = X11Connection::open(desktop->display());
    ASSERT_TRUE(reader && tray);
    EXPECT_EQ(X11SystemTray::foregroundColor(*reader), std::nullopt) << "no tray runs";

    // A tray takes its selection with a window of its own.
    const xcb_window_t manager = tray->createWakeWindow();
    xcb_set_selection_owner(tray->raw(), manager, tray->atom("_NET_SYSTEM_TRAY_S0"),
                            XCB_CURRENT_TIME);
    tray->sync();
    EXPECT_EQ(X11SystemTray::foregroundColor(*reader), std::nullopt) << "it says no colours";

    // Light text on a dark panel: foreground, then error, warning, success.
    const std::array<std::uint32_t, 12> colors = {0xFFFF, 0xFFFF, 0x8000, 0xFFFF, 0,      0,
                                                  0xFFFF, 0xFFFF, 0,      0,      0xFFFF, 0};
    xcb_change_property(tray->raw(), XCB_PROP_MODE_REPLACE, manager,
                        tray->atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL, 32,
                        static_cast<std::uint32_t>(colors.size()), colors.data());
    tray->sync();
    std::optional<Color> foreground = X11SystemTray::foregroundColor(*reader);
    ASSERT_TRUE(foreground);
    EXPECT_DOUBLE_EQ(foreground->red, 1.0);
    EXPECT_DOUBLE_EQ(foreground->green, 1.0);
    EXPECT_NEAR(foreground->blue, 0.5, 0.001);
    EXPECT_DOUBLE_EQ(foreground->alpha, 1.0);
}

}  // namespace
}  // namespace vorsett
