#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "control/ui/SwitcherPanel.h"
#include "platform/x11/X11Connection.h"
#include "support/X11WindowProbes.h"
#include "support/XcbApplication.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::holdsInputFocus;
using test::isInClientList;
using test::isOverrideRedirect;
using test::topmostViewableTopLevel;
using test::XvfbDesktop;

// The overlay panel on a real window manager: no window manager manages it,
// so it is in no window list; shown, it lies above every other window on
// every desktop without taking the focus, and it takes the focus only when
// asked to, giving it back to the user's window when it hides.
TEST(X11SwitcherPanelTest, FloatsAboveEveryDesktopUnmanagedAndTakesTheFocusOnlyWhenAsked) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    ASSERT_TRUE(connection);

    const unsigned long xterm = desktop->startXterm("panel-test-xterm");
    ASSERT_NE(xterm, 0u);
    ASSERT_TRUE(desktop->activate(xterm));
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        return connection->activeWindow() == xterm && holdsInputFocus(*connection, xterm);
    }));

    // A Qt application of its own on the test's display; gone before the
    // display is, and the process's display put back with it.
    auto application = std::make_unique<test::XcbApplication>(desktop->display());
    {
        SwitcherPanel panel(Size{320, 200},
                            SwitcherPanel::StyleMask{SwitcherPanel::StyleMask::nonactivatingPanel});
        panel.setFrame(Rect{100, 100, 320, 200}, false);
        panel.orderFrontRegardless();
        const auto id = static_cast<xcb_window_t>(panel.winId());
        const auto onTop = [&] {
            QApplication::processEvents();
            return connection->isViewable(id).value_or(false) &&
                   topmostViewableTopLevel(*connection) == id;
        };
        ASSERT_TRUE(XvfbDesktop::waitFor(onTop));
        EXPECT_TRUE(isOverrideRedirect(*connection, id));
        // Showing it left the focus where it was, and the window manager
        // never took it for one of the user's windows.
        connection->sync();
        QApplication::processEvents();
        EXPECT_EQ(connection->activeWindow(), xterm);
        EXPECT_TRUE(holdsInputFocus(*connection, xterm));
        EXPECT_FALSE(panel.isKeyWindow());
        EXPECT_FALSE(isInClientList(*connection, id));

        // A window the user brings to the front stays beneath it.
        const unsigned long other = desktop->startXterm("panel-test-other");
        ASSERT_NE(other, 0u);
        ASSERT_TRUE(desktop->activate(other));
        ASSERT_TRUE(XvfbDesktop::waitFor([&] { return connection->activeWindow() == other; }));
        EXPECT_TRUE(XvfbDesktop::waitFor(onTop));
        ASSERT_TRUE(desktop->activate(xterm));
        ASSERT_TRUE(XvfbDesktop::waitFor([&] {
            return connection->activeWindow() == xterm && holdsInputFocus(*connection, xterm);
        }));

        // On every desktop: switching to the other one leaves it shown.
        ASSERT_EQ(desktop->run({"xdotool", "set_desktop", "1"}), 0);
        EXPECT_TRUE(XvfbDesktop::waitFor([&] { return connection->currentDesktop() == 1u; }));
        EXPECT_TRUE(XvfbDesktop::waitFor(onTop));
        ASSERT_EQ(desktop->run({"xdotool", "set_desktop", "0"}), 0);
        EXPECT_TRUE(XvfbDesktop::waitFor([&] { return connection->currentDesktop() == 0u; }));
        ASSERT_TRUE(XvfbDesktop::waitFor([&] { return holdsInputFocus(*connection, xterm); }));

        // Asked to, it becomes the key window and holds the keyboard.
        panel.makeKeyWindow();
        EXPECT_TRUE(XvfbDesktop::waitFor([&] {
            QApplication::processEvents();
            return holdsInputFocus(*connection, id) && panel.isKeyWindow();
        }));

        // Hidden, it gives the focus back to the window that had it.
        panel.orderOut();
        EXPECT_TRUE(XvfbDesktop::waitFor([&] {
            QApplication::processEvents();
            return !connection->isViewable(id).value_or(true) &&
                   holdsInputFocus(*connection, xterm) && connection->activeWindow() == xterm;
        })) << "active "
            << connection->activeWindow().value_or(0) << ", xterm " << xterm;
        EXPECT_FALSE(panel.isKeyWindow());

        // Shown again, it is on top again, still unmanaged.
        panel.orderFrontRegardless();
        EXPECT_TRUE(XvfbDesktop::waitFor(onTop));
        EXPECT_FALSE(isInClientList(*connection, id));
    }
    application.reset();
}

}  // namespace
}  // namespace vorsett
