#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <memory>
#include <string>
#include <vector>

#include "control/ui/SwitcherPanel.h"
#include "platform/x11/X11Connection.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

// A panel hidden and shown again at once, before the window manager has
// dealt with its withdrawal (as changing its window flags does), still
// floats above everything, on every desktop and out of taskbars: the window
// manager forgets the hints of a withdrawn window only after the new ones
// were written, so they must reach it as requests too.
TEST(X11SwitcherPanelRemapTest, KeepsItsHintsWhenShownAgainAtOnce) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    ASSERT_TRUE(connection);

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
        const auto id = static_cast<xcb_window_t>(panel.winId());
        const auto floats = [&] {
            QApplication::processEvents();
            return connection->isViewable(id).value_or(false) &&
                   connection->hasState(id, "_NET_WM_STATE_ABOVE") &&
                   connection->hasState(id, "_NET_WM_STATE_SKIP_TASKBAR") &&
                   connection->hasState(id, "_NET_WM_STATE_SKIP_PAGER") &&
                   connection->windowDesktop(id) == 0xFFFFFFFFu;
        };
        const auto describe = [&] {
            return "above " + std::to_string(connection->hasState(id, "_NET_WM_STATE_ABOVE")) +
                   ", skip taskbar " +
                   std::to_string(connection->hasState(id, "_NET_WM_STATE_SKIP_TASKBAR")) +
                   ", skip pager " +
                   std::to_string(connection->hasState(id, "_NET_WM_STATE_SKIP_PAGER")) +
                   ", desktop " + std::to_string(connection->windowDesktop(id).value_or(0));
        };
        panel.orderFrontRegardless();
        ASSERT_TRUE(XvfbDesktop::waitFor(floats)) << describe();

        for (int round = 0; round < 3; ++round) {
            panel.orderOut();
            panel.orderFrontRegardless();
            EXPECT_TRUE(XvfbDesktop::waitFor(floats)) << "round " << round << ": " << describe();
        }
    }
    application.reset();
    qputenv("DISPLAY", previousDisplay);
}

}  // namespace
}  // namespace vorsett
