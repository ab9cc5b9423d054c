#include "windows/ui/SettingsWindowController.h"

#include <QComboBox>

#include "windows/ui/SettingsWindowFixture.h"

namespace vorsett {
namespace settingswindow_test {
namespace {

TEST_F(SettingsWindowControllerTest, EscapeAloneCloses) {
    window->showWindow();
    sendKey(window.get(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(window->isVisible());
    sendKey(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SettingsWindowControllerTest, SwitchingPanesKeepsTheTopLeftCornerAndTheWidth) {
    window->showWindow();
    window->move(100, 80);
    const QPoint corner = window->pos();
    for (SettingsPane pane : {SettingsPane::keyboard, SettingsPane::apps, SettingsPane::appearance,
                              SettingsPane::general}) {
        window->selectPane(pane);
        EXPECT_EQ(window->selectedPane(), pane);
        EXPECT_EQ(window->pos(), corner) << rawValue(pane);
        EXPECT_EQ(window->width(), SettingsWindowController::windowWidth);
    }
}

TEST_F(SettingsWindowControllerTest, SwitchesWriteTheSettingsAndPreviewsOffClearsTheCache) {
    window->selectPane(SettingsPane::appearance);
    MistSwitch* previews = window->switchNamed(localizedString("settings_previews"));
    ASSERT_NE(previews, nullptr);
    previews->setChecked(true);
    previews->setChecked(false);
    EXPECT_FALSE(settings->defaults().boolForKey(AppSettings::Key::previewsEnabled));
    EXPECT_EQ(cacheClears, 1);
    EXPECT_FALSE(window->switchNamed(localizedString("settings_tab_visit_previews"))->isEnabled());

    window->selectPane(SettingsPane::general);
    MistSwitch* login = window->switchNamed(localizedString("settings_launch_at_login"));
    login->setChecked(!login->isChecked());
    EXPECT_EQ(loginItem->enabled, settings->defaults().boolForKey(AppSettings::Key::launchAtLogin));
    EXPECT_GE(changes, 2);
}

TEST_F(SettingsWindowControllerTest, ARefusedShortcutShowsWhyAndKeepsTheSetting) {
    window->selectPane(SettingsPane::keyboard);
    ShortcutRecorderControl* forward = window->recorderNamed(localizedString("shortcut_forward"));
    ASSERT_NE(forward, nullptr);
    forward->click();
    forward->recorder().capture(KeyboardShortcut(1, ModifierFlags::command, "S"));
    EXPECT_EQ(window->messageLabel()->text().toStdString(),
              localizedString("shortcut_unavailable"));
    EXPECT_FALSE(window->messageLabel()->isHidden());
    EXPECT_EQ(settings->forwardShortcut(), AppSettings::defaultForwardShortcut());

    forward->click();
    forward->recorder().capture(KeyboardShortcut(16, ModifierFlags::control, "Y"));
    EXPECT_EQ(settings->forwardShortcut(), KeyboardShortcut(16, ModifierFlags::control, "Y"));
    EXPECT_TRUE(window->messageLabel()->isHidden());
}

TEST_F(SettingsWindowControllerTest, AnApplicationKeyRecordedInTheApplicationsPaneIsStored) {
    window->selectPane(SettingsPane::apps);
    ShortcutRecorderControl* key =
        window->recorderNamed(localizedFormat("application_key_for", std::string("Editor")));
    ASSERT_NE(key, nullptr);
    key->click();
    key->recorder().capture(KeyboardShortcut(14, ModifierFlags::shift, "E"));
    ASSERT_EQ(settings->applicationKeys().size(), 1u);
    EXPECT_EQ(settings->applicationKeys()[0].key, KeyboardShortcut(14, 0, "E"));
}

TEST_F(SettingsWindowControllerTest, TheLevelControlStoresTheApplicationsRows) {
    window->selectPane(SettingsPane::apps);
    QComboBox* level = nullptr;
    for (QComboBox* box : window->paneView()->findChildren<QComboBox*>()) {
        if (box->accessibleName().toStdString() == localizedString("settings_switcher_rows")) {
            level = box;
        }
    }
    ASSERT_NE(level, nullptr);
    int presentationChanges = 0;
    window->tabPresentationDidChange = [&] { ++presentationChanges; };
    level->setCurrentIndex(0);
    EXPECT_TRUE(settings->isApplicationGrouped("org.example.editor"));
    EXPECT_EQ(presentationChanges, 1);
}

TEST_F(SettingsWindowControllerTest, AGrantedPermissionShowsAllowedAtTheNextPoll) {
    window->showWindow();
    const auto allowedLabels = [this] {
        int count = 0;
        for (QLabel* label : window->paneView()->findChildren<QLabel*>()) {
            count += label->text().toStdString() == localizedString("permission_allowed") &&
                             !label->isHidden()
                         ? 1
                         : 0;
        }
        return count;
    };
    EXPECT_EQ(allowedLabels(), 1);
    permissions->screenRecording = true;
    window->pollPermissions();
    EXPECT_EQ(allowedLabels(), 2);
}

TEST_F(SettingsWindowControllerTest, AppearanceChoicesAreStoredAsTheirRawValues) {
    window->selectPane(SettingsPane::appearance);
    auto boxes = window->paneView()->findChildren<QComboBox*>();
    ASSERT_EQ(boxes.size(), 3);
    boxes[0]->setCurrentIndex(2);  // switcher appearance: dark
    boxes[1]->setCurrentIndex(1);  // density: comfortable
    boxes[2]->setCurrentIndex(3);  // display: the one with the pointer
    EXPECT_EQ(settings->overlayAppearance(), AppSettings::OverlayAppearance::dark);
    EXPECT_EQ(settings->density(), Density::comfortable);
    EXPECT_EQ(settings->displayVisibility(), AppSettings::DisplayVisibility::followMouseCursor);
}

}  // namespace
}  // namespace settingswindow_test
}  // namespace vorsett
