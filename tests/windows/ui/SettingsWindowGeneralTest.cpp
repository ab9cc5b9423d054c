// The general and appearance panes: which control sits in which pane and in
// which order, the permission and setup rows with their icons, the screen-time
// row, and restoring every default behind a question.

#include <QComboBox>
#include <QPushButton>

#include "platform/Log.h"
#include "windows/ui/SettingsWindowFixture.h"

namespace vorsett {
namespace settingswindow_test {
namespace {

class SettingsWindowGeneralTest : public SettingsWindowControllerTest {
  protected:
    // The accessible names of the shown pane's switches, top to bottom.
    std::vector<std::string> switchNames() const {
        std::vector<std::string> names;
        // The switch class has no meta-object of its own, so the cast tells it apart.
        for (QWidget* child : window->paneView()->findChildren<QWidget*>()) {
            if (auto* control = dynamic_cast<MistSwitch*>(child)) {
                names.push_back(control->accessibleName().toStdString());
            }
        }
        return names;
    }

    // The visible texts of the shown pane's labels, in order.
    std::vector<std::string> labelTexts() const {
        std::vector<std::string> texts;
        for (QLabel* label : window->paneView()->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                texts.push_back(label->text().toStdString());
            }
        }
        return texts;
    }

    // Where `key`'s text stands among the pane's labels; -1 when it is not there.
    long long labelIndex(const std::string& key) const {
        const std::vector<std::string> texts = labelTexts();
        const auto found = std::find(texts.begin(), texts.end(), localizedString(key));
        return found == texts.end() ? -1 : found - texts.begin();
    }

    QPushButton* restoreButton() const {
        return window->buttonNamed(localizedString("settings_restore_all"));
    }
};

TEST_F(SettingsWindowGeneralTest, EachControlSitsInItsPaneInOrder) {
    window->showWindow();
    EXPECT_EQ(switchNames(), (std::vector<std::string>{localizedString("settings_launch_at_login"),
                                                       localizedString("settings_menu_bar_icon")}));
    // Startup, then access and setup with its three rows, then the restore row.
    const std::vector<std::string> generalOrder = {
        "settings_startup_updates",   "settings_launch_at_login",    "settings_menu_bar_icon",
        "settings_access_setup",      "welcome_accessibility_title", "welcome_previews_title",
        "screen_time_settings_title", "settings_restore_all"};
    for (std::size_t i = 1; i < generalOrder.size(); ++i) {
        SCOPED_TRACE(generalOrder[i]);
        ASSERT_GE(labelIndex(generalOrder[i - 1]), 0);
        EXPECT_LT(labelIndex(generalOrder[i - 1]), labelIndex(generalOrder[i]));
    }

    window->selectPane(SettingsPane::appearance);
    EXPECT_EQ(switchNames(),
              (std::vector<std::string>{localizedString("settings_group_non_visible"),
                                        localizedString("settings_previews"),
                                        localizedString("settings_tab_visit_previews")}));
    const std::vector<std::string> appearanceOrder = {"settings_overlay_appearance",
                                                      "settings_theme",
                                                      "settings_window_list",
                                                      "settings_density",
                                                      "settings_window_previews",
                                                      "settings_placement",
                                                      "settings_display",
                                                      "overlay_size_and_position"};
    for (std::size_t i = 1; i < appearanceOrder.size(); ++i) {
        SCOPED_TRACE(appearanceOrder[i]);
        ASSERT_GE(labelIndex(appearanceOrder[i - 1]), 0);
        EXPECT_LT(labelIndex(appearanceOrder[i - 1]), labelIndex(appearanceOrder[i]));
    }
    // Choosing the third place means the main display.
    auto boxes = window->paneView()->findChildren<QComboBox*>();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[2]->accessibleName().toStdString(), localizedString("settings_display"));
    boxes[2]->setCurrentIndex(2);
    EXPECT_EQ(settings->displayVisibility(), AppSettings::DisplayVisibility::mainDisplay);
}

TEST_F(SettingsWindowGeneralTest, ThePermissionRowsCarryIconsBadgesAndTheScreenTimeTip) {
    window->showWindow();
    std::vector<std::pair<std::string, MistBadgeStyle>> badges;
    for (MistBadge* badge : window->permissionBadges()) {
        badges.emplace_back(badge->label()->text().toStdString(), badge->style);
    }
    // Accessibility is optional, as its text says: windows are switched
    // without the accessibility bus, which adds only applications' tabs.
    EXPECT_EQ(badges, (std::vector<std::pair<std::string, MistBadgeStyle>>{
                          {localizedString("permission_optional"), MistBadgeStyle::optional},
                          {localizedString("permission_optional"), MistBadgeStyle::optional},
                          {localizedString("permission_setup_tip"), MistBadgeStyle::setupTip}}));
    const auto icons = window->paneView()->findChildren<QLabel*>(QStringLiteral("permissionIcon"));
    ASSERT_EQ(icons.size(), 3);
    for (QLabel* icon : icons) {
        EXPECT_EQ(icon->size(), QSize(22, 22));
        EXPECT_FALSE(icon->pixmap().isNull()) << "every row's symbol has a drawing";
    }

    // The capture failure row comes second among the access rows; the
    // screen-time row stays last.
    captureUnavailable = true;
    window->pollPermissions();
    EXPECT_LT(labelIndex("welcome_accessibility_title"),
              labelIndex("shortcut_capture_unavailable"));
    EXPECT_LT(labelIndex("shortcut_capture_unavailable"), labelIndex("welcome_previews_title"));
    EXPECT_LT(labelIndex("welcome_previews_title"), labelIndex("screen_time_settings_title"));
    EXPECT_EQ(window->permissionBadges().size(), 3u) << "a rebuild replaces the badges";
}

TEST_F(SettingsWindowGeneralTest, TheScreenTimeRowShowsTheBlockAsThePollSeesIt) {
    // Without a reading the row explains and claims nothing.
    window->showWindow();
    EXPECT_EQ(labelIndex("screen_time_not_limiting"), -1);
    EXPECT_EQ(labelIndex("screen_time_limiting"), -1);
    EXPECT_EQ(window->buttonNamed(localizedString("open_screen_time_settings")), nullptr)
        << "no settings page to open on this desktop";
    window->close();

    screenTimeLimiting = false;
    makeWindow();
    window->showWindow();
    const auto shown = [this](const std::string& key) {
        for (QLabel* label : window->paneView()->findChildren<QLabel*>()) {
            if (label->text().toStdString() == localizedString(key)) {
                return !label->isHidden();
            }
        }
        return false;
    };
    EXPECT_TRUE(shown("screen_time_not_limiting"));
    screenTimeLimiting = true;
    window->pollPermissions();
    EXPECT_TRUE(shown("screen_time_limiting"));
    screenTimeLimiting = false;
    window->pollPermissions();
    EXPECT_TRUE(shown("screen_time_not_limiting"));
}

TEST_F(SettingsWindowGeneralTest, TheAccessSectionSaysWhyTabsAreMissingOnlyWhenTheyAre) {
    const std::string note = localizedString("settings_tabs_unavailable");
    window->showWindow();
    const std::vector<std::string> withTabs = labelTexts();
    EXPECT_EQ(std::count(withTabs.begin(), withTabs.end(), note), 0);
    window->close();

    tabsUnavailableReason = "no accessibility bus";
    makeWindow();
    window->showWindow();
    const std::vector<std::string> texts = labelTexts();
    const auto at = std::find(texts.begin(), texts.end(), note);
    ASSERT_NE(at, texts.end()) << "the reason is shown in the general pane";
    // It belongs to the accessibility row, before the screen recording one.
    EXPECT_GT(at - texts.begin(), labelIndex("welcome_accessibility_title"));
    EXPECT_LT(at - texts.begin(), labelIndex("welcome_previews_title"));
}

// The desktop's reason is a D-Bus error meant for whoever mends the desktop:
// the pane says in a sentence what it means, and the reason goes to the log.
TEST_F(SettingsWindowGeneralTest, TabsMissingAreExplainedInASentenceAndTheErrorIsLogged) {
    const std::string error =
        "no session bus: Unknown or unsupported transport \"disabled\" for address \"disabled:\"";
    tabsUnavailableReason = error;
    LogCapture log;
    makeWindow();
    window->showWindow();
    const std::vector<std::string> texts = labelTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), localizedString("settings_tabs_unavailable")),
              1);
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("transport"), std::string::npos) << text;
        EXPECT_EQ(text.find("session bus"), std::string::npos) << text;
    }
    EXPECT_TRUE(log.contains(error));
}

// The accessibility bus stops and comes back while the window is open: the
// pane says so at the next tick, either way.
TEST_F(SettingsWindowGeneralTest, WhatThePaneSaysOfTheBusFollowsItWhileOpen) {
    const std::string note = localizedString("settings_tabs_unavailable");
    const std::string ask = localizedString("settings_ask_for_tabs");
    const auto noteShown = [&] {
        const std::vector<std::string> texts = labelTexts();
        return std::count(texts.begin(), texts.end(), note) == 1;
    };
    tabsUnavailableReason = "no accessibility bus";
    canAskForTabs = true;
    makeWindow();
    window->showWindow();
    ASSERT_TRUE(noteShown());

    tabsUnavailableReason.reset();
    window->pollPermissions();
    EXPECT_FALSE(noteShown()) << "the bus is back";
    EXPECT_NE(window->switchNamed(ask), nullptr);

    tabsUnavailableReason = "no accessibility bus";
    window->pollPermissions();
    EXPECT_TRUE(noteShown());
    EXPECT_EQ(window->switchNamed(ask), nullptr);
}

TEST_F(SettingsWindowGeneralTest, AskingApplicationsForTheirTabsIsASwitchThatTheDesktopCarriesOut) {
    const std::string name = localizedString("settings_ask_for_tabs");
    // Only a desktop that can turn its accessibility on offers it.
    window->showWindow();
    EXPECT_EQ(window->switchNamed(name), nullptr);
    window->close();

    canAskForTabs = true;
    makeWindow();
    window->showWindow();
    MistSwitch* ask = window->switchNamed(name);
    ASSERT_NE(ask, nullptr);
    // Off unless the user turned it on, and nothing asked of the desktop by showing it.
    EXPECT_FALSE(ask->isChecked());
    EXPECT_TRUE(askedForTabs.empty());
    ask->click();
    EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::asksApplicationsForTabs));
    ask->click();
    EXPECT_FALSE(settings->defaults().boolForKey(AppSettings::Key::asksApplicationsForTabs));
    EXPECT_EQ(askedForTabs, (std::vector<bool>{true, false}));
    window->close();

    // Restoring the defaults turns it off, and the desktop is told.
    makeWindow();
    window->showWindow();
    window->switchNamed(name)->click();
    confirmsRestore = true;
    restoreButton()->click();
    EXPECT_FALSE(settings->defaults().boolForKey(AppSettings::Key::asksApplicationsForTabs));
    EXPECT_FALSE(window->switchNamed(name)->isChecked());
    EXPECT_EQ(askedForTabs, (std::vector<bool>{true, false, true, false}));
    window->close();

    // Where tabs cannot be read at all, the reason stands in its place.
    tabsUnavailableReason = "no accessibility bus";
    makeWindow();
    window->showWindow();
    EXPECT_EQ(window->switchNamed(name), nullptr);
}

// The tray icon turned on where the desktop has no tray: the window says
// the icon has nowhere to show, under its switch, for as long as it is on.
TEST_F(SettingsWindowGeneralTest, ATrayIconWithoutATraySaysSo) {
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        hasTray = tray;
        makeWindow();
        window->showWindow();
        const auto said = [&] {
            QLabel* note = window->paneView()->findChild<QLabel*>(QStringLiteral("noTray"));
            return note != nullptr && note->isVisibleTo(window.get()) &&
                   note->text().toStdString() == localizedString("settings_menu_bar_icon_no_tray");
        };
        MistSwitch* icon = window->switchNamed(localizedString("settings_menu_bar_icon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(said()) << "off";
        icon->click();
        EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::showMenuBarIcon));
        EXPECT_EQ(said(), !tray) << "turned on";
        window->close();
        window->showWindow();
        EXPECT_EQ(said(), !tray) << "shown again while on";
        window->switchNamed(localizedString("settings_menu_bar_icon"))->click();
        EXPECT_FALSE(said()) << "turned off";
    }
}

// The question before restoring every default names all that the pane's
// text says is put back: the user agrees to what will happen.
TEST_F(SettingsWindowGeneralTest, TheRestoreQuestionNamesAllThatThePaneSaysIsPutBack) {
    const QString said = localizedText("settings_restore_all_description").toLower();
    const QString asked = localizedText("settings_restore_all_confirm_text").toLower();
    for (const char* part : {"shortcut", "application key", "rule", "appearance", "at login"}) {
        SCOPED_TRACE(part);
        ASSERT_TRUE(said.contains(QString::fromUtf8(part))) << "the pane says it";
        EXPECT_TRUE(asked.contains(QString::fromUtf8(part))) << "the question says it too";
    }
}

TEST_F(SettingsWindowGeneralTest, RestoringAllDefaultsAsksFirstAndThenResetsEverything) {
    auto updater = std::make_shared<Updater>();
    makeWindow(updater);
    settings->setForwardShortcut(KeyboardShortcut(16, ModifierFlags::control, "Y"));
    settings->defaults().set(AppSettings::Key::density, std::string("comfortable"));
    settings->defaults().set(AppSettings::Key::previewsEnabled, false);
    settings->defaults().set(AppSettings::Key::launchAtLogin, false);
    settings->setCollapsedApplications(
        {AppSettings::CollapsedApplication{"org.example.editor", "", std::nullopt}});
    int presentationChanges = 0;
    window->tabPresentationDidChange = [&] { ++presentationChanges; };
    window->showWindow();
    ASSERT_NE(restoreButton(), nullptr);

    // Declined: nothing changes.
    restoreButton()->click();
    EXPECT_EQ(restoreQuestions, 1);
    EXPECT_EQ(settings->forwardShortcut(), KeyboardShortcut(16, ModifierFlags::control, "Y"));
    EXPECT_EQ(settings->density(), Density::comfortable);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(cacheClears, 0);

    confirmsRestore = true;
    restoreButton()->click();
    EXPECT_EQ(restoreQuestions, 2);
    EXPECT_EQ(settings->forwardShortcut(), AppSettings::defaultForwardShortcut());
    EXPECT_EQ(settings->density(), Density::compact);
    EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::previewsEnabled));
    EXPECT_TRUE(settings->collapsedApplications().empty());
    EXPECT_TRUE(updater->automatic);
    EXPECT_EQ(cacheClears, 1);
    // Starting at login is asked for even though the user had turned it off.
    EXPECT_TRUE(loginItem->enabled);
    EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::launchAtLogin));
    EXPECT_TRUE(window->switchNamed(localizedString("settings_launch_at_login"))->isChecked());
    EXPECT_EQ(presentationChanges, 1);
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(window->messageLabel()->isHidden());
}

TEST_F(SettingsWindowGeneralTest, ALoginItemThatCannotStartAfterRestoringStoresItsRealState) {
    settings->defaults().set(AppSettings::Key::launchAtLogin, false);
    confirmsRestore = true;
    loginItem->failure = "the autostart folder is read-only";
    window->showWindow();
    restoreButton()->click();
    EXPECT_FALSE(settings->defaults().boolForKey(AppSettings::Key::launchAtLogin))
        << "the stored choice says what the desktop will really do";
    EXPECT_FALSE(window->switchNamed(localizedString("settings_launch_at_login"))->isChecked());
    EXPECT_EQ(message(), localizedFormat("launch_at_login_error", *loginItem->failure));
    EXPECT_EQ(window->messageKind(), SettingsWindowController::MessageKind::error);
}

}  // namespace
}  // namespace settingswindow_test
}  // namespace vorsett
