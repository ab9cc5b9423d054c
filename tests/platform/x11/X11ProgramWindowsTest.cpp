// The program's own windows on a real window manager, which frames them with
// a title bar and keeps them within the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QRect>
#include <memory>
#include <sstream>
#include <string>

#include "overlay/theme/ui/MistStartButton.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "platform/x11/X11Connection.h"
#include "support/desktop/XvfbDesktop.h"
#include "windows/ui/InsightsWindowController.h"
#include "windows/ui/WelcomeWindowController.h"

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

// Where the X server has a window's frame, to tell a window out of place
// from a toolkit that has not heard where it is.
std::string whereTheServerHasIt(const QWidget& window) {
    const std::shared_ptr<X11Connection> connection = X11Connection::open();
    const std::optional<Rect> frame =
        connection ? connection->windowFrame(static_cast<xcb_window_t>(window.winId()))
                   : std::nullopt;
    if (!frame) {
        return "the server's frame could not be read";
    }
    std::ostringstream text;
    text << "the server's frame at " << frame->origin.x << ", " << frame->origin.y << ", "
         << frame->size.width << " by " << frame->size.height;
    return text.str();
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
                << show << ": client top " << window.geometry().top() << ", was " << clientTop
                << "; " << whereTheServerHasIt(window);
            EXPECT_EQ(window.frameGeometry().top(), frameTop) << "show " << show;
        }
    }
    application.reset();
}

struct GrantedPermissions : PermissionProviding {
    bool isAccessibilityGranted() const override { return false; }
    bool isScreenRecordingGranted() const override { return false; }
    void requestAccessibility() override {}
    void requestScreenRecording() override {}
};

struct StayingLoginItem : LaunchAtLoginManaging {
    std::optional<std::string> setEnabled(bool) override { return std::nullopt; }
    LaunchAtLoginStatus status() const override { return LaunchAtLoginStatus::disabled; }
};

// On a 1024 by 600 screen the welcome window, taller than that, fits the
// screen with its title bar, and its Done button is on the screen.
TEST(X11ProgramWindowsTest, TheWelcomeFitsAShortScreenWithItsTitleBarAndFooter) {
    std::string whyNot;
    XvfbDesktop::Options options;
    options.screenSize = "1024x600";
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot, options);
    ASSERT_TRUE(desktop) << whyNot;
    std::unique_ptr<QApplication> application = applicationOn(*desktop);
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    ScopedInstall<SystemAppearance> appearance(std::make_shared<StandardSystemAppearance>());
    ScopedInstall<SymbolImageSource> symbols(std::make_shared<SvgSymbolImageSource>());
    {
        WelcomeWindowController window(
            WelcomeFlow::Dependencies{std::make_shared<AppSettings>(UserDefaults::makeVolatile()),
                                      std::make_shared<GrantedPermissions>(),
                                      std::make_shared<StayingLoginItem>(),
                                      [] { return false; },
                                      {},
                                      {},
                                      {},
                                      false});
        window.showWindow();
        const QRect screen(0, 0, 1024, 600);
        const auto onScreen = [&] {
            QApplication::processEvents();
            const QRect done(window.startButton()->mapToGlobal(QPoint(0, 0)),
                             window.startButton()->size());
            return window.isVisible() && window.geometry().top() > window.frameGeometry().top() &&
                   screen.contains(window.frameGeometry()) && screen.contains(done);
        };
        EXPECT_TRUE(XvfbDesktop::waitFor(onScreen))
            << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    }
    application.reset();
}

}  // namespace
}  // namespace vorsett
