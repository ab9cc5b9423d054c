// The program's own windows on a real window manager, which frames them with
// a title bar and keeps them within the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <memory>

#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/VirtualRuntime.h"
#include "platform/x11/XvfbDesktop.h"
#include "windows/ui/InsightsWindowController.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

// A Qt application of its own on the desktop's display; gone before the
// display is.
std::unique_ptr<QApplication> applicationOn(const XvfbDesktop& desktop) {
    qputenv("DISPLAY", QByteArray::fromStdString(desktop.display()));
    static int argc = 3;
    static char name[] = "vorsett_x11_tests";
    static char platformOption[] = "-platform";
    static char platform[] = "xcb";
    static char* argv[] = {name, platformOption, platform, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

// Shown again while open, with more to show each time, the insights window
// grows downwards: its frame's top edge (the title bar's) stays put.
TEST(X11ProgramWindowsTest, InsightsKeepTheirTopEdgeWhenShownAgain) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::unique_ptr<QApplication> application = applicationOn(*desktop);
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    ScopedInstall<SystemAppearance> appearance(std::make_shared<StandardSystemAppearance>());
    {
        SwitchStatistics statistics{10, 2, 1, {{"org.example.one", 10}}};
        InsightsWindowController window(
            InsightsWindowController::Sources{[&] { return statistics; }, {}, {}});
        window.showWindow();
        // Framed by the window manager: the client sits below its title bar.
        ASSERT_TRUE(XvfbDesktop::waitFor([&] {
            QApplication::processEvents();
            return window.isVisible() && window.geometry().top() > window.frameGeometry().top();
        }));
        const int clientTop = window.geometry().top();
        const int frameTop = window.frameGeometry().top();
        for (int show = 1; show <= 3; ++show) {
            // One more application each time: a taller window.
            statistics.countsByBundleIdentifier["org.example.more" + std::to_string(show)] = show;
            const int previousHeight = window.height();
            window.showWindow();
            EXPECT_TRUE(XvfbDesktop::waitFor([&] {
                QApplication::processEvents();
                return window.height() > previousHeight && window.geometry().top() == clientTop;
            })) << "show "
                << show << ": client top " << window.geometry().top() << ", was " << clientTop;
            EXPECT_EQ(window.frameGeometry().top(), frameTop) << "show " << show;
        }
    }
    application.reset();
}

}  // namespace
}  // namespace vorsett
