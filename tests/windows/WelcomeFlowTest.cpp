#include "windows/WelcomeFlow.h"

#include <gtest/gtest.h>

#include "platform/AccessibilityAnnouncer.h"
#include "platform/Strings.h"
#include "platform/VirtualRuntime.h"
#include "support/ModifierKeys.h"

namespace vorsett {
namespace welcomeflow_test {
namespace {

using test::cmd;
using test::ctrl;
using test::shift;

struct Permissions : PermissionProviding {
    bool accessibility = false;
    bool screenRecording = false;
    int accessibilityRequests = 0;
    bool isAccessibilityGranted() const override { return accessibility; }
    bool isScreenRecordingGranted() const override { return screenRecording; }
    void requestAccessibility() override { ++accessibilityRequests; }
    void requestScreenRecording() override {}
};

struct LoginItem : LaunchAtLoginManaging {
    bool enabled = false;
    std::optional<std::string> failure;
    int calls = 0;
    std::optional<std::string> setEnabled(bool value) override {
        ++calls;
        if (failure) {
            return failure;
        }
        enabled = value;
        return std::nullopt;
    }
    LaunchAtLoginStatus status() const override {
        return enabled && !switchedOff ? LaunchAtLoginStatus::enabled
                                       : LaunchAtLoginStatus::disabled;
    }
    // The entry is there, switched off in the desktop's session settings.
    bool switchedOff = false;
    bool isSwitchedOffByUser() const override { return switchedOff; }
};

struct WelcomeFlowTest : ::testing::Test {
    WelcomeFlowTest() {
        // Starting at login is on by default; these cases start from off.
        settings->defaults().set(AppSettings::Key::launchAtLogin, false);
        flow = std::make_unique<WelcomeFlow>(
            WelcomeFlow::Dependencies{settings,
                                      permissions,
                                      loginItem,
                                      [this] { return captureFails; },
                                      {},
                                      [this] { ++cacheClears; },
                                      {},
                                      false,
                                      [this] { return captureFailure; }});
    }
    bool flag(std::string_view key) const { return settings->defaults().boolForKey(key); }

    ScopedInstall<Runtime> installRuntime{std::make_shared<VirtualRuntime>()};
    std::shared_ptr<RecordingAccessibilityAnnouncer> announcer =
        std::make_shared<RecordingAccessibilityAnnouncer>();
    ScopedInstall<AccessibilityAnnouncer> installAnnouncer{announcer};
    std::shared_ptr<AppSettings> settings =
        std::make_shared<AppSettings>(UserDefaults::makeVolatile());
    std::shared_ptr<Permissions> permissions = std::make_shared<Permissions>();
    std::shared_ptr<LoginItem> loginItem = std::make_shared<LoginItem>();
    bool captureFails = false;
    std::optional<std::string> captureFailure;
    int cacheClears = 0;
    std::unique_ptr<WelcomeFlow> flow;
};

TEST_F(WelcomeFlowTest, StateTableOverPermissionsAndSettings) {
    struct Case {
        bool accessibility, captureFails, screenRecording, relaunchPending, previews;
        const char* heading;
        bool accessibilityLifted, previewLifted, previewButton, relaunchRow, start;
    };
    const Case cases[] = {
        {false, false, false, false, true, "welcome_heading", true, false, true, false, false},
        // Interception is not asked about while accessibility is missing.
        {false, true, false, false, true, "welcome_heading", true, false, true, false, false},
        {true, true, false, false, true, "welcome_capture_heading", true, false, true, false, true},
        {true, false, false, false, true, "welcome_ready_heading", false, true, true, false, true},
        {true, false, true, false, true, "welcome_ready_heading", false, false, false, false, true},
        {true, false, true, true, true, "welcome_ready_heading", false, true, false, true, true},
        // Previews off: no settings button, no relaunch row, never lifted.
        {true, false, true, true, false, "welcome_ready_heading", false, false, false, false, true},
        {true, false, false, false, false, "welcome_ready_heading", false, false, false, false,
         true},
    };
    for (const Case& c : cases) {
        permissions->accessibility = c.accessibility;
        permissions->screenRecording = c.screenRecording;
        captureFails = c.captureFails;
        settings->defaults().set(AppSettings::Key::screenRecordingRelaunchPending,
                                 c.relaunchPending);
        settings->defaults().set(AppSettings::Key::previewsEnabled, c.previews);
        WelcomeState state = flow->refreshState();
        SCOPED_TRACE(::testing::Message() << c.accessibility << c.captureFails << c.screenRecording
                                          << c.relaunchPending << c.previews);
        EXPECT_EQ(state.headingKey, c.heading);
        EXPECT_EQ(state.accessibilityStepLifted, c.accessibilityLifted);
        EXPECT_EQ(state.previewStepLifted, c.previewLifted);
        EXPECT_EQ(state.previewButtonShown, c.previewButton);
        EXPECT_EQ(state.previewActionRowShown, c.relaunchRow);
        EXPECT_EQ(state.startEnabled, c.start);
        EXPECT_EQ(state.accessibilityButtonShown, !c.accessibility);
    }
}

TEST_F(WelcomeFlowTest, TheCaptureStatusSaysWhatTheDesktopSaid) {
    captureFails = true;
    EXPECT_EQ(flow->shortcutCaptureStatus(), localizedString("welcome_capture_status"));
    captureFailure = "Alt+Tab is already taken by another program (Openbox).";
    EXPECT_EQ(flow->shortcutCaptureStatus(), *captureFailure);
}

TEST_F(WelcomeFlowTest, IntroductionNamesTheShortcutOnceReady) {
    permissions->accessibility = true;
    EXPECT_EQ(flow->refreshState().introduction,
              "Press Alt+Tab anywhere to switch. Keep holding the modifier and press the key again "
              "to move on.");
    EXPECT_EQ(flow->refreshState().shortcutDescription, "Add Shift to go backwards.");
    settings->setReverseShortcut(KeyboardShortcut(50, cmd, "`"));
    EXPECT_EQ(flow->refreshState().shortcutDescription, "Press Alt+` to go backwards.");
}

TEST_F(WelcomeFlowTest, ClosingWithoutAccessibilityIsRefused) {
    EXPECT_FALSE(flow->shouldClose());
    EXPECT_FALSE(flag(AppSettings::Key::completedWelcome));
    EXPECT_EQ(loginItem->calls, 0);
}

TEST_F(WelcomeFlowTest, ClosingWithAccessibilityCompletesAndAppliesLaunchAtLogin) {
    permissions->accessibility = true;
    flow->didOpen();
    flow->setLaunchAtLogin(true);
    EXPECT_EQ(loginItem->calls, 0);
    EXPECT_TRUE(flow->shouldClose());
    EXPECT_TRUE(flag(AppSettings::Key::completedWelcome));
    EXPECT_TRUE(loginItem->enabled);
}

TEST_F(WelcomeFlowTest, AFailingLoginItemKeepsTheWindowOpenOnceThenCloses) {
    permissions->accessibility = true;
    flow->didOpen();
    flow->setLaunchAtLogin(true);
    loginItem->failure = "no autostart folder";
    EXPECT_FALSE(flow->finish());
    EXPECT_TRUE(flag(AppSettings::Key::completedWelcome));
    // The setting follows the login item's real state.
    EXPECT_FALSE(flag(AppSettings::Key::launchAtLogin));
    EXPECT_EQ(flow->refreshState().error,
              "Could not change starting at login: no autostart folder");
    // Completed now: the next close only re-applies a changed choice, which
    // this one is not.
    const int calls = loginItem->calls;
    EXPECT_TRUE(flow->shouldClose());
    EXPECT_EQ(loginItem->calls, calls);
    flow->didClose();
    EXPECT_EQ(flow->message(), std::nullopt);
}

// The desktop's "off" is the user's answer: the welcome shows it and Done
// keeps it, while a user who turns the switch on here gets the login item.
TEST_F(WelcomeFlowTest, TheDesktopsOffIsShownAndKeptUnlessTurnedOnHere) {
    for (const bool turnedOnHere : {false, true}) {
        SCOPED_TRACE(turnedOnHere ? "turned on here" : "left as shown");
        settings->defaults().set(AppSettings::Key::completedWelcome, false);
        settings->defaults().set(AppSettings::Key::launchAtLogin, true);
        loginItem->switchedOff = true;
        loginItem->enabled = false;
        permissions->accessibility = true;
        flow->didOpen();
        EXPECT_FALSE(flow->refreshState().launchSwitchOn);
        if (turnedOnHere) {
            flow->setLaunchAtLogin(true);
            loginItem->switchedOff = false;  // the entry the program writes
        }
        EXPECT_TRUE(flow->finish());
        EXPECT_EQ(loginItem->enabled, turnedOnHere);
        EXPECT_EQ(flag(AppSettings::Key::launchAtLogin), turnedOnHere);
    }
}

// Once the welcome is completed its switch is the login item itself, as the
// settings window's is: a flip applies at once, and the close that follows
// has nothing left to apply.
TEST_F(WelcomeFlowTest, AfterCompletionTheSwitchAppliesAtOnce) {
    permissions->accessibility = true;
    settings->defaults().set(AppSettings::Key::completedWelcome, true);
    flow->didOpen();
    flow->setLaunchAtLogin(true);
    EXPECT_TRUE(loginItem->enabled);
    EXPECT_TRUE(flow->refreshState().launchSwitchOn);
    EXPECT_TRUE(flow->shouldClose());
    EXPECT_EQ(loginItem->calls, 1);

    loginItem->failure = "read-only file system";
    flow->didOpen();
    flow->setLaunchAtLogin(false);
    EXPECT_TRUE(flow->refreshState().launchSwitchOn);
    EXPECT_TRUE(flag(AppSettings::Key::launchAtLogin));
    EXPECT_EQ(flow->refreshState().error,
              "Could not change starting at login: read-only file system");
}

TEST_F(WelcomeFlowTest, LaterClosesReapplyLaunchAtLoginOnlyWhenChanged) {
    permissions->accessibility = true;
    settings->defaults().set(AppSettings::Key::completedWelcome, true);
    flow->didOpen();
    EXPECT_TRUE(flow->shouldClose());
    EXPECT_EQ(loginItem->calls, 0);
    flow->didOpen();
    flow->setLaunchAtLogin(true);
    EXPECT_TRUE(flow->shouldClose());
    EXPECT_EQ(loginItem->calls, 1);
    EXPECT_TRUE(loginItem->enabled);
}

TEST_F(WelcomeFlowTest, PollAnnouncesChangesAndMarksARelaunchForScreenRecording) {
    flow->didOpen();
    EXPECT_FALSE(flow->poll());
    permissions->accessibility = true;
    permissions->screenRecording = true;
    EXPECT_TRUE(flow->poll());
    ASSERT_EQ(announcer->announcements().size(), 2u);
    EXPECT_EQ(announcer->announcements()[0].text, "Accessibility is on");
    EXPECT_EQ(announcer->announcements()[1].text, "Window capture is available");
    EXPECT_TRUE(flag(AppSettings::Key::screenRecordingRelaunchPending));
    EXPECT_FALSE(flow->poll());
}

TEST_F(WelcomeFlowTest, TheFirstTickAfterOpeningAnnouncesNoOldAccessibilityChange) {
    permissions->accessibility = true;
    flow->didOpen();
    flow->poll();
    EXPECT_TRUE(announcer->announcements().empty());
}

TEST_F(WelcomeFlowTest, ForwardCaptureChecksTheReverseItBringsAlong) {
    int changes = 0;
    flow->settingsDidChange = [&] { ++changes; };
    EXPECT_FALSE(flow->captureForwardShortcut(std::nullopt));
    EXPECT_FALSE(flow->captureForwardShortcut(KeyboardShortcut(18, cmd, "1")));
    EXPECT_EQ(flow->message(), localizedString("shortcut_unavailable"));

    settings->setSearchShortcut(KeyboardShortcut(7, cmd | shift, "X"));
    EXPECT_FALSE(flow->captureForwardShortcut(KeyboardShortcut(7, cmd, "X")));
    EXPECT_EQ(flow->message(), localizedString("shortcut_conflict"));
    EXPECT_EQ(settings->forwardShortcut(), AppSettings::defaultForwardShortcut());

    EXPECT_TRUE(flow->captureForwardShortcut(KeyboardShortcut(18, ctrl, "1")));
    EXPECT_EQ(flow->message(), std::nullopt);
    EXPECT_EQ(settings->reverseShortcut(), KeyboardShortcut(18, ctrl | shift, "1"));
    EXPECT_EQ(changes, 1);
}

TEST_F(WelcomeFlowTest, TurningPreviewsOffEmptiesThePreviewCache) {
    flow->setPreviewsEnabled(true);
    EXPECT_EQ(cacheClears, 0);
    flow->setPreviewsEnabled(false);
    EXPECT_EQ(cacheClears, 1);
    EXPECT_FALSE(flag(AppSettings::Key::previewsEnabled));
}

TEST_F(WelcomeFlowTest, AFailedRelaunchClearsItsFlagAndSaysWhy) {
    flow->relaunch();
    EXPECT_FALSE(flag(AppSettings::Key::welcomeRelaunchPending));
    EXPECT_EQ(flow->message(), "Could not restart Vorsett: restarting is not supported here");
}

}  // namespace
}  // namespace welcomeflow_test
}  // namespace vorsett
