// The program's own windows on a real window manager, which frames them with
// a title bar and keeps them within the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "overlay/theme/ui/MistStartButton.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "platform/x11/X11Connection.h"
#include "support/XcbApplication.h"
#include "support/desktop/XvfbDesktop.h"
#include "windows/ui/InsightsWindowController.h"
#include "windows/ui/WelcomeWindowController.h"

namespace vorsett {
namespace {

using test::XcbApplication;
using test::XvfbDesktop;

// Where the X server has a window's frame, title bar included: what the
// window manager did with the toolkit's requests, whatever the toolkit has
// heard of it yet.
std::optional<QPoint> serverFramePosition(X11Connection& server, const QWidget& window) {
    const std::optional<Rect> frame = server.windowFrame(static_cast<xcb_window_t>(window.winId()));
    return frame ? std::optional(toQt(frame->origin).toPoint()) : std::nullopt;
}

std::string whereTheServerHasIt(X11Connection& server, const QWidget& window) {
    const std::optional<QPoint> frame = serverFramePosition(server, window);
    if (!frame) {
        return "the server's frame could not be read";
    }
    std::ostringstream text;
    text << "the server's frame at " << frame->x() << ", " << frame->y();
    return text.str();
}

// Framed by the window manager (the client sits below its title bar), and
// the toolkit has heard where the window manager put it.
bool isFramedWhereTheServerHasIt(X11Connection& server, const QWidget& window) {
    QApplication::processEvents();
    return window.isVisible() && window.geometry().top() > window.frameGeometry().top() &&
           serverFramePosition(server, window) == window.frameGeometry().topLeft();
}

// Opened in the middle of the screen, then shown again while open with more
// to show each time, the insights window grows downwards: its frame's top
// edge (the title bar's) stays put.
TEST(X11ProgramWindowsTest, InsightsKeepTheirTopEdgeWhenShownAgain) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> server = X11Connection::open(desktop->display());
    ASSERT_TRUE(server);
    auto application = std::make_unique<XcbApplication>(desktop->display());
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    ScopedInstall<SystemAppearance> appearance(std::make_shared<StandardSystemAppearance>());
    {
        SwitchStatistics statistics{10, 2, 1, {{"org.example.one", 10}}};
        InsightsWindowController window(
            InsightsWindowController::Sources{[&] { return statistics; }, {}, {}});
        window.showWindow();
        ASSERT_TRUE(XvfbDesktop::waitFor([&] {
            return isFramedWhereTheServerHasIt(*server, window);
        })) << whereTheServerHasIt(*server, window);
        // It opens in the middle of the screen, give or take the title bar's
        // height, which is not known until the window is framed.
        const QRect screen = window.screen()->availableGeometry();
        EXPECT_LE(std::abs(window.frameGeometry().center().x() - screen.center().x()), 1);
        EXPECT_LE(std::abs(window.frameGeometry().center().y() - screen.center().y()), 16);
        const int frameTop = window.frameGeometry().top();
        for (int show = 1; show <= 3; ++show) {
            // One more application each time: a taller window.
            statistics.countsByBundleIdentifier["org.example.more" + std::to_string(show)] = show;
            const int previousHeight = window.height();
            window.showWindow();
            EXPECT_TRUE(XvfbDesktop::waitFor([&] {
                return isFramedWhereTheServerHasIt(*server, window) &&
                       window.height() > previousHeight && window.frameGeometry().top() == frameTop;
            })) << "show "
                << show << ": frame top " << window.frameGeometry().top() << ", was " << frameTop
                << ", height " << window.height() << ", was " << previousHeight << "; "
                << whereTheServerHasIt(*server, window);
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
    auto application = std::make_unique<XcbApplication>(desktop->display());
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
