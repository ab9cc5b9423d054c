// The settings window's status rows, its message line and the actions that
// reach beyond the stored settings: starting at login, window capture and its
// relaunch, catching the shortcuts again, updates and the switcher's geometry.

#include <QPushButton>

#include "windows/ui/SettingsWindowFixture.h"

namespace vorsett {
namespace settingswindow_test {
namespace {

class SettingsWindowStatusTest : public SettingsWindowControllerTest {
  protected:
    QPushButton* screenRecordingButton() const {
        for (const char* name : {"open_screen_recording_settings", "relaunch"}) {
            if (QPushButton* button = window->buttonNamed(localizedString(name))) {
                return button;
            }
        }
        return nullptr;
    }
};

TEST_F(SettingsWindowStatusTest, WindowCaptureGrantedWhileOpenOffersARelaunchWhenSomethingNeedsIt) {
    window->showWindow();
    QPushButton* button = screenRecordingButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName().toStdString(),
              localizedString("open_screen_recording_settings"));
    button->click();
    EXPECT_EQ(permissions->screenRecordingRequests, 1);

    permissions->screenRecording = true;
    window->pollPermissions();
    EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::screenRecordingRelaunchPending));
    EXPECT_EQ(announced(localizedString("screen_recording_granted")), 1);
    // Previews are on by default: they need the new process.
    button = screenRecordingButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName().toStdString(), localizedString("relaunch"));
    EXPECT_FALSE(button->isHidden());
    window->pollPermissions();
    EXPECT_EQ(announced(localizedString("screen_recording_granted")), 1) << "said once";

    button->click();
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(permissions->screenRecordingRequests, 1);
    ASSERT_TRUE(relaunchDone);
    relaunchDone(std::string("no launcher"));
    EXPECT_EQ(message(), localizedFormat("relaunch_error", std::string("no launcher")));
    EXPECT_EQ(window->messageKind(), SettingsWindowController::MessageKind::error);
}

TEST_F(SettingsWindowStatusTest, APendingRelaunchNothingNeedsKeepsTheSettingsButton) {
    settings->defaults().set(AppSettings::Key::previewsEnabled, false);
    settings->defaults().set(AppSettings::Key::showsDiscordServerIcons, false);
    settings->defaults().set(AppSettings::Key::screenRecordingRelaunchPending, true);
    permissions->screenRecording = true;
    window->showWindow();
    QPushButton* button = screenRecordingButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName().toStdString(),
              localizedString("open_screen_recording_settings"));
    EXPECT_FALSE(button->isHidden());
    button->click();
    EXPECT_EQ(relaunches, 0);

    // Turning previews on makes the relaunch worth it.
    window->selectPane(SettingsPane::appearance);
    window->switchNamed(localizedString("settings_previews"))->setChecked(true);
    window->selectPane(SettingsPane::general);
    EXPECT_EQ(screenRecordingButton()->accessibleName().toStdString(), localizedString("relaunch"));
}

TEST_F(SettingsWindowStatusTest, ALoginItemAwaitingApprovalIsSaidOnceAndGoesWithTheStatus) {
    // Once the welcome is completed the switch shows the login item itself.
    settings->defaults().set(AppSettings::Key::completedWelcome, true);
    loginItem->forcedStatus = LaunchAtLoginStatus::requiresApproval;
    window->showWindow();
    const std::string approval = localizedString("launch_at_login_requires_approval");
    EXPECT_EQ(message(), approval);
    EXPECT_EQ(window->messageKind(), SettingsWindowController::MessageKind::approval);
    EXPECT_TRUE(window->switchNamed(localizedString("settings_launch_at_login"))->isChecked());
    QPushButton* approve = window->buttonNamed(localizedString("open_login_items_settings"));
    ASSERT_NE(approve, nullptr);
    EXPECT_FALSE(approve->isHidden());
    const int said = announced(approval);
    EXPECT_GE(said, 1);
    window->pollPermissions();
    window->pollPermissions();
    EXPECT_EQ(announced(approval), said) << "later polls say nothing again";

    loginItem->forcedStatus = LaunchAtLoginStatus::disabled;
    window->pollPermissions();
    EXPECT_TRUE(window->messageLabel()->isHidden());
    EXPECT_TRUE(approve->isHidden());
    EXPECT_FALSE(window->switchNamed(localizedString("settings_launch_at_login"))->isChecked());
}

TEST_F(SettingsWindowStatusTest,
       AFailedLoginItemChangeKeepsTheStoredChoiceAndItsErrorOverApproval) {
    settings->defaults().set(AppSettings::Key::launchAtLogin, false);
    window->showWindow();
    loginItem->failure = "the autostart folder is read-only";
    MistSwitch* login = window->switchNamed(localizedString("settings_launch_at_login"));
    login->setChecked(true);
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(settings->defaults().boolForKey(AppSettings::Key::launchAtLogin));
    const std::string error = localizedFormat("launch_at_login_error", *loginItem->failure);
    EXPECT_EQ(message(), error);

    // An approval that becomes due later does not hide the error, and a
    // status other than approval does not clear it either.
    loginItem->forcedStatus = LaunchAtLoginStatus::requiresApproval;
    window->pollPermissions();
    EXPECT_EQ(message(), error);
    loginItem->forcedStatus = LaunchAtLoginStatus::disabled;
    window->pollPermissions();
    EXPECT_EQ(message(), error);

    loginItem->failure.reset();
    login->setChecked(true);
    EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::launchAtLogin));
    EXPECT_TRUE(window->messageLabel()->isHidden());
}

TEST_F(SettingsWindowStatusTest, TheCaptureFailureRowComesWithTheFailureAndRetries) {
    const auto retryButton = [this] { return window->buttonNamed(localizedString("retry")); };
    window->showWindow();
    EXPECT_EQ(retryButton(), nullptr);
    captureUnavailable = true;
    window->pollPermissions();
    QPushButton* retry = retryButton();
    ASSERT_NE(retry, nullptr);
    const auto says = [this](const QString& text) {
        for (QLabel* label : window->paneView()->findChildren<QLabel*>()) {
            if (label->text() == text) {
                return true;
            }
        }
        return false;
    };
    // The row says what the desktop said when it refused the keys.
    const QString reason = "Alt+Tab is already taken by another program (<Openbox>).";
    EXPECT_FALSE(says(reason));
    captureFailure = reason.toStdString();
    window->selectPane(SettingsPane::general);
    EXPECT_TRUE(says(reason));
    // A row of its own, at the section's edge, not indented under the text
    // of accessibility, which is allowed.
    const auto leftOf = [this](const QString& text) {
        for (QLabel* label : window->paneView()->findChildren<QLabel*>()) {
            if (label->text() == text) {
                return label->mapTo(window.get(), label->contentsRect().topLeft()).x();
            }
        }
        ADD_FAILURE() << text.toStdString();
        return 0;
    };
    EXPECT_LT(leftOf(localizedText("shortcut_capture_unavailable")),
              leftOf(localizedText("welcome_accessibility_description")));
    EXPECT_LT(leftOf(reason), leftOf(localizedText("welcome_accessibility_description")));
    retry = retryButton();
    // Without accessibility the keys cannot be caught anyway; its own row says so.
    permissions->accessibility = false;
    window->pollPermissions();
    EXPECT_EQ(retryButton(), nullptr);
    permissions->accessibility = true;
    window->pollPermissions();
    retryButton()->click();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(retryButton(), nullptr);
}

// While the shortcut cannot be caught, the shortcuts pane says so under it,
// with the desktop's reason, which tells the user to choose another there;
// it says so as soon as the poll finds it, and no more once it is caught.
TEST_F(SettingsWindowStatusTest, TheShortcutsPaneSaysWhenItsShortcutCannotBeCaught) {
    captureFailure =
        "Alt+Tab is already taken by another program, most likely the window "
        "manager (Openbox). Remove that key binding in its keyboard settings, or "
        "choose another shortcut in Vorsett's settings.";
    window->showWindow();
    window->selectPane(SettingsPane::keyboard);
    const auto note = [&]() -> QLabel* {
        for (QLabel* label : window->paneView()->findChildren<QLabel*>()) {
            if (label->isVisibleTo(window.get()) &&
                label->text().toStdString() == *captureFailure) {
                return label;
            }
        }
        return nullptr;
    };
    EXPECT_EQ(note(), nullptr) << "nothing said while the keys are caught";
    captureUnavailable = true;
    window->pollPermissions();
    QLabel* said = note();
    ASSERT_NE(said, nullptr);
    ShortcutRecorderControl* forward = window->recorderNamed(localizedString("shortcut_forward"));
    ASSERT_NE(forward, nullptr);
    EXPECT_GT(said->mapTo(window.get(), QPoint(0, 0)).y(),
              forward->mapTo(window.get(), QPoint(0, 0)).y())
        << "under the shortcut it is about";
    window->selectPane(SettingsPane::general);
    window->selectPane(SettingsPane::keyboard);
    EXPECT_NE(note(), nullptr) << "said again in a rebuilt pane";
    captureUnavailable = false;
    window->pollPermissions();
    EXPECT_EQ(note(), nullptr);
}

TEST_F(SettingsWindowStatusTest, TheUpdateRowExistsOnlyWithAnUpdater) {
    const std::string name = localizedString("check_for_updates_automatically");
    EXPECT_EQ(window->switchNamed(name), nullptr);
    auto updater = std::make_shared<Updater>();
    makeWindow(updater);
    MistSwitch* automatic = window->switchNamed(name);
    ASSERT_NE(automatic, nullptr);
    automatic->setChecked(true);
    EXPECT_TRUE(updater->automatic);
    EXPECT_EQ(changes, 0) << "the updater keeps this choice itself";
}

TEST_F(SettingsWindowStatusTest, ResettingTheGeometryRemovesEveryPart) {
    window->selectPane(SettingsPane::appearance);
    const std::string name = localizedString("reset_overlay_size_and_position");
    ASSERT_NE(window->buttonNamed(name), nullptr);
    EXPECT_FALSE(window->buttonNamed(name)->isEnabled());

    OverlayGeometry geometry;
    geometry.listWidth = 500;
    geometry.rowCount = 9;
    settings->setOverlayGeometry(geometry);
    window->refreshControls();
    window->buttonNamed(name)->click();
    EXPECT_TRUE(settings->overlayGeometry().isEmpty());
    EXPECT_FALSE(settings->defaults().hasStoredValue(AppSettings::Key::overlayGeometry));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(window->buttonNamed(name)->isEnabled());
}

}  // namespace
}  // namespace settingswindow_test
}  // namespace vorsett
