// The program's own windows on a real window manager, which frames them with
// a title bar and keeps them within the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
#include "windows/ui/SettingsWindowController.h"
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

// A desktop with a window manager, the toolkit on it, and what the program's
// windows draw with; each test starts it at the screen size it needs.
class X11ProgramWindowsTest : public ::testing::Test {
  protected:
    // `monitors`, when given, split the screen before the toolkit starts,
    // as `xrandr --setmonitor` gives them: name, then geometry.
    void startDesktop(const std::string& screenSize = XvfbDesktop::Options{}.screenSize,
                      const std::vector<std::pair<std::string, std::string>>& monitors = {}) {
        XvfbDesktop::Options options;
        options.screenSize = screenSize;
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot, options);
        ASSERT_TRUE(desktop) << whyNot;
        bool first = true;
        for (const auto& [name, geometry] : monitors) {
            // The first takes the screen's output; the others have none.
            ASSERT_EQ(
                desktop->run({"xrandr", "--setmonitor", name, geometry, first ? "screen" : "none"}),
                0);
            first = false;
        }
        server = X11Connection::open(desktop->display());
        ASSERT_TRUE(server);
        runtime.emplace(std::make_shared<VirtualRuntime>());
        appearance.emplace(std::make_shared<StandardSystemAppearance>());
        symbols.emplace(std::make_shared<SvgSymbolImageSource>());
        application = std::make_unique<XcbApplication>(desktop->display());
    }

    // Declared in the order they go in reverse: the toolkit first, the desktop last.
    std::unique_ptr<XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> server;
    std::optional<ScopedInstall<Runtime>> runtime;
    std::optional<ScopedInstall<SystemAppearance>> appearance;
    std::optional<ScopedInstall<SymbolImageSource>> symbols;
    std::unique_ptr<XcbApplication> application;
};

// Opened in the middle of the screen, then shown again while open with more
// to show each time, the insights window grows downwards: its frame's top
// edge (the title bar's) stays put.
TEST_F(X11ProgramWindowsTest, InsightsKeepTheirTopEdgeWhenShownAgain) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    SwitchStatistics statistics{10, 2, 1, {{"org.example.one", 10}}};
    InsightsWindowController window(
        InsightsWindowController::Sources{[&] { return statistics; }, {}, {}, {}});
    window.showWindow();
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return isFramedWhereTheServerHasIt(*server, window); }))
        << whereTheServerHasIt(*server, window);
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
TEST_F(X11ProgramWindowsTest, TheWelcomeFitsAShortScreenWithItsTitleBarAndFooter) {
    ASSERT_NO_FATAL_FAILURE(startDesktop("1024x600"));
    WelcomeWindowController window(
        WelcomeFlow::Dependencies{std::make_shared<AppSettings>(UserDefaults::makeVolatile()),
                                  std::make_shared<GrantedPermissions>(),
                                  std::make_shared<StayingLoginItem>(),
                                  [] { return false; },
                                  {},
                                  {},
                                  {},
                                  false,
                                  {}});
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

// The settings window over stand-ins for what it asks about.
std::unique_ptr<SettingsWindowController> makeSettingsWindow() {
    SettingsWindowController::Dependencies made;
    made.settings = std::make_shared<AppSettings>(UserDefaults::makeVolatile());
    made.permissions = std::make_shared<GrantedPermissions>();
    made.launchAtLogin = std::make_shared<StayingLoginItem>();
    made.runningApplications = [] { return std::vector<RunningApplication>{}; };
    made.clearPreviewCache = [] {};
    made.ownBundleIdentifier = "app.quorvell.Vorsett";
    made.shortcutCaptureUnavailable = [] { return false; };
    made.retryShortcutCapture = [] {};
    made.relaunch = [](SettingsWindowController::Dependencies::RelaunchCompletion) {};
    made.locateApplication = [](const std::string&) { return std::optional<std::string>(); };
    made.discordServerIconAvailability = [] { return DiscordServerIconAvailability::checking; };
    return std::make_unique<SettingsWindowController>(std::move(made));
}

// The window's ICCCM state on the server: 1 normal, 3 iconic (minimised).
std::optional<std::uint32_t> windowManagerState(X11Connection& server, const QWidget& window) {
    const xcb_atom_t state = server.atom("WM_STATE");
    const auto values =
        server.cardinals(static_cast<xcb_window_t>(window.winId()), state, state, 2);
    return values && !values->empty() ? std::optional((*values)[0]) : std::nullopt;
}

// Whether the window asks the window manager for no minimise: neither the
// function nor the button in its Motif hints (flags, functions, decorations).
bool asksForNoMinimise(X11Connection& server, const QWidget& window) {
    const xcb_atom_t hints = server.atom("_MOTIF_WM_HINTS");
    const auto values =
        server.cardinals(static_cast<xcb_window_t>(window.winId()), hints, hints, 5);
    if (!values || values->size() < 3) {
        return false;
    }
    constexpr std::uint32_t functionsGiven = 1, decorationsGiven = 2;
    constexpr std::uint32_t allFunctions = 1, minimiseFunction = 8;
    constexpr std::uint32_t allDecorations = 1, minimiseButton = 32;
    const std::uint32_t flags = (*values)[0], functions = (*values)[1], decorations = (*values)[2];
    return (flags & functionsGiven) != 0 && (functions & (allFunctions | minimiseFunction)) == 0 &&
           (flags & decorationsGiven) != 0 &&
           (decorations & (allDecorations | minimiseButton)) == 0;
}

constexpr std::uint32_t normalState = 1;
constexpr std::uint32_t iconicState = 3;

// The settings and insights windows ask for no minimise. Minimised all the
// same (this window manager keeps its button whatever a window asks), they
// come back, in front and focused, when the program shows them again.
TEST_F(X11ProgramWindowsTest, SettingsAndInsightsAskForNoMinimiseAndComeBackFromOne) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    std::unique_ptr<SettingsWindowController> settings = makeSettingsWindow();
    InsightsWindowController insights(
        InsightsWindowController::Sources{[] { return SwitchStatistics{}; }, {}, {}, {}});
    struct Case {
        const char* name;
        QWidget* window;
        std::function<void()> show;
    };
    for (const Case& c : {Case{"settings", settings.get(), [&] { settings->showWindow(); }},
                          Case{"insights", &insights, [&] { insights.showWindow(); }}}) {
        SCOPED_TRACE(c.name);
        QWidget& window = *c.window;
        c.show();
        ASSERT_TRUE(XvfbDesktop::waitFor([&] {
            return isFramedWhereTheServerHasIt(*server, window) &&
                   windowManagerState(*server, window) == normalState;
        })) << whereTheServerHasIt(*server, window);
        EXPECT_TRUE(asksForNoMinimise(*server, window));

        // Minimised from outside, as a taskbar or the window manager's
        // own key would. A request that reaches the window manager while
        // it is still settling the window's first map can be dropped, so
        // it is asked again, as a user would click again, until it holds.
        ASSERT_TRUE(XvfbDesktop::waitFor([&] {
            QApplication::processEvents();
            if (windowManagerState(*server, window) != iconicState) {
                server->minimize(static_cast<xcb_window_t>(window.winId()));
                return false;
            }
            return window.isMinimized();
        })) << "WM_STATE "
            << windowManagerState(*server, window).value_or(0);

        c.show();
        EXPECT_TRUE(XvfbDesktop::waitFor([&] {
            QApplication::processEvents();
            return windowManagerState(*server, window) == normalState &&
                   server->activeWindow() == static_cast<xcb_window_t>(window.winId());
        })) << "WM_STATE "
            << windowManagerState(*server, window).value_or(0);
        window.hide();
    }
}

// On a 1024 by 600 screen the settings window opens with its title bar on
// the screen: centred with the frame counted, placed before it is mapped.
TEST_F(X11ProgramWindowsTest, TheSettingsOpenWithTheirTitleBarOnAShortScreen) {
    ASSERT_NO_FATAL_FAILURE(startDesktop("1024x600"));
    std::unique_ptr<SettingsWindowController> window = makeSettingsWindow();
    window->selectPane(SettingsPane::appearance);
    window->showWindow();
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return isFramedWhereTheServerHasIt(*server, *window); }))
        << whereTheServerHasIt(*server, *window);
    const std::optional<Rect> frame =
        server->windowFrame(static_cast<xcb_window_t>(window->winId()));
    ASSERT_TRUE(frame);
    EXPECT_GE(frame->origin.y, 0) << whereTheServerHasIt(*server, *window);
    // Shown again while open, it fits itself to the frame it now has,
    // and stays whole on the screen.
    window->showWindow();
    EXPECT_TRUE(XvfbDesktop::waitFor([&] {
        return isFramedWhereTheServerHasIt(*server, *window) &&
               QRect(0, 0, 1024, 600).contains(window->frameGeometry());
    })) << "frame "
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
}

// Two monitors side by side, the primary on the left. The welcome and the
// insights, opened by the program while the user is on the right one, open
// there, where the overlay would, and stay there once framed.
TEST_F(X11ProgramWindowsTest, TheWelcomeAndInsightsOpenOnTheDisplayTheOverlayWouldUse) {
    ASSERT_NO_FATAL_FAILURE(startDesktop(
        "2560x800", {{"LEFT", "1280/338x800/211+0+0"}, {"RIGHT", "1280/338x800/211+1280+0"}}));
    QRect right;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QStringLiteral("RIGHT")) {
            right = screen->availableGeometry();
        }
    }
    ASSERT_TRUE(right.isValid()) << "the toolkit lists no RIGHT monitor";
    ASSERT_NE(QGuiApplication::primaryScreen()->name(), QStringLiteral("RIGHT"));
    const VisibleFrame onTheRight = [right] { return std::optional<QRect>(right); };

    WelcomeWindowController welcome(
        WelcomeFlow::Dependencies{std::make_shared<AppSettings>(UserDefaults::makeVolatile()),
                                  std::make_shared<GrantedPermissions>(),
                                  std::make_shared<StayingLoginItem>(),
                                  [] { return false; },
                                  {},
                                  {},
                                  {},
                                  false,
                                  {}},
        {}, onTheRight);
    InsightsWindowController insights(
        InsightsWindowController::Sources{[] { return SwitchStatistics{}; }, {}, {}, onTheRight});
    struct Case {
        const char* name;
        QWidget* window;
        std::function<void()> show;
    };
    for (const Case& c : {Case{"welcome", &welcome, [&] { welcome.showWindow(); }},
                          Case{"insights", &insights, [&] { insights.showWindow(); }}}) {
        SCOPED_TRACE(c.name);
        QWidget& window = *c.window;
        c.show();
        EXPECT_TRUE(XvfbDesktop::waitFor([&] {
            return isFramedWhereTheServerHasIt(*server, window) &&
                   right.contains(window.frameGeometry());
        })) << "frame "
            << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height() << "; "
            << whereTheServerHasIt(*server, window);
        window.hide();
    }
}

}  // namespace
}  // namespace vorsett
