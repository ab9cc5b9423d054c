#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <memory>
#include <string>
#include <vector>

#include "control/ui/SwitcherPanel.h"
#include "platform/x11/X11Connection.h"
#include "support/X11WindowProbes.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::isInClientList;
using test::isOverrideRedirect;
using test::topmostViewableTopLevel;
using test::XvfbDesktop;

// A panel hidden and shown again at once, or whose window flags change
// while it is shown (which hides the window and maps it again), is still an
// unmanaged window above everything: the window manager never gets to
// manage it in between.
TEST(X11SwitcherPanelRemapTest, StaysUnmanagedOnTopWhenShownAgainAtOnce) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    ASSERT_TRUE(connection);
    ASSERT_NE(desktop->startXterm("remap-test-xterm"), 0u);

    const QByteArray previousDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", QByteArray::fromStdString(desktop->display()));
    std::vector<std::string> arguments{"vorsett_x11_tests", "-platform", "xcb"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int argc = 3;
    auto application = std::make_unique<QApplication>(argc, argv.data());
    {
        SwitcherPanel panel(Size{320, 200},
                            SwitcherPanel::StyleMask{SwitcherPanel::StyleMask::nonactivatingPanel});
        panel.setFrame(Rect{100, 100, 320, 200}, false);
        const auto floats = [&] {
            QApplication::processEvents();
            const auto id = static_cast<xcb_window_t>(panel.winId());
            return connection->isViewable(id).value_or(false) &&
                   topmostViewableTopLevel(*connection) == id &&
                   isOverrideRedirect(*connection, id) && !isInClientList(*connection, id);
        };
        panel.orderFrontRegardless();
        ASSERT_TRUE(XvfbDesktop::waitFor(floats));

        for (int round = 0; round < 3; ++round) {
            panel.orderOut();
            panel.orderFrontRegardless();
            EXPECT_TRUE(XvfbDesktop::waitFor(floats)) << "round " << round;
            panel.setIgnoresMouseEvents(round % 2 == 0);
            EXPECT_TRUE(XvfbDesktop::waitFor(floats)) << "flags changed, round " << round;
        }
    }
    application.reset();
    qputenv("DISPLAY", previousDisplay);
}

}  // namespace
}  // namespace vorsett
