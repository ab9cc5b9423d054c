#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <memory>

#include "control/ui/SwitcherPanel.h"
#include "platform/x11/X11Connection.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

// The overlay panel on a real window manager: shown without taking the
// focus, above other windows, on every desktop, out of taskbars and pagers.
TEST(X11SwitcherPanelTest, FloatsOnEveryDesktopWithoutTakingTheFocus) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    ASSERT_TRUE(connection);

    const unsigned long xterm = desktop->startXterm("panel-test-xterm");
    ASSERT_NE(xterm, 0u);
    ASSERT_TRUE(desktop->activate(xterm));
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return connection->activeWindow() == xterm; }));

    // A Qt application of its own on the test's display; gone before the
    // display is.
    qputenv("DISPLAY", QByteArray::fromStdString(desktop->display()));
    int argc = 3;
    char name[] = "vorsett_x11_tests";
    char platformOption[] = "-platform";
    char platform[] = "xcb";
    char* argv[] = {name, platformOption, platform, nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);
    {
        SwitcherPanel panel(Size{320, 200},
                            SwitcherPanel::StyleMask{SwitcherPanel::StyleMask::nonactivatingPanel});
        panel.setFrame(Rect{100, 100, 320, 200}, false);
        panel.orderFrontRegardless();
        const auto id = static_cast<xcb_window_t>(panel.winId());
        const auto settled = [&] {
            QApplication::processEvents();
            return connection->isViewable(id).value_or(false) &&
                   connection->hasState(id, "_NET_WM_STATE_ABOVE") &&
                   connection->windowDesktop(id) == 0xFFFFFFFFu &&
                   connection->hasState(id, "_NET_WM_STATE_SKIP_TASKBAR") &&
                   connection->hasState(id, "_NET_WM_STATE_SKIP_PAGER");
        };
        EXPECT_TRUE(XvfbDesktop::waitFor(settled))
            << "above " << connection->hasState(id, "_NET_WM_STATE_ABOVE") << ", desktop "
            << connection->windowDesktop(id).value_or(0) << ", skip taskbar "
            << connection->hasState(id, "_NET_WM_STATE_SKIP_TASKBAR") << ", skip pager "
            << connection->hasState(id, "_NET_WM_STATE_SKIP_PAGER");
        // Showing it left the focus where it was.
        connection->sync();
        QApplication::processEvents();
        EXPECT_EQ(connection->activeWindow(), xterm);
        EXPECT_FALSE(panel.isKeyWindow());

        // On every desktop: switching to the other one leaves it shown.
        ASSERT_EQ(desktop->run({"xdotool", "set_desktop", "1"}), 0);
        EXPECT_TRUE(XvfbDesktop::waitFor([&] { return connection->currentDesktop() == 1u; }));
        EXPECT_TRUE(connection->isViewable(id).value_or(false));
        ASSERT_EQ(desktop->run({"xdotool", "set_desktop", "0"}), 0);
        EXPECT_TRUE(XvfbDesktop::waitFor([&] { return connection->currentDesktop() == 0u; }));

        // Asked to, it becomes the key window.
        panel.makeKeyWindow();
        EXPECT_TRUE(XvfbDesktop::waitFor([&] {
            QApplication::processEvents();
            return connection->activeWindow() == id && panel.isKeyWindow();
        }));

        // Hidden and shown again, it keeps its hints (the window manager
        // drops them from a withdrawn window).
        panel.orderOut();
        EXPECT_TRUE(XvfbDesktop::waitFor([&] {
            QApplication::processEvents();
            return !connection->isViewable(id).value_or(true);
        }));
        panel.orderFrontRegardless();
        EXPECT_TRUE(XvfbDesktop::waitFor(settled));
    }
    application.reset();
}

}  // namespace
}  // namespace vorsett
