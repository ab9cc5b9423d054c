// The applications pane: the integration switches with the Discord icon
// status, adding an application from its file, and the way to the number keys.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cctype>

#include "support/TemporaryFolder.h"
#include "windows/ui/SettingsWindowFixture.h"

namespace vorsett {
namespace settingswindow_test {
namespace {

class SettingsWindowApplicationsTest : public SettingsWindowControllerTest {
  protected:
    // Shows the applications pane with `name`'s detail.
    void showApplication(const std::string& name) {
        window->showWindow();
        window->selectPane(SettingsPane::apps);
        QListWidget* list = window->paneView()->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        const QList<QListWidgetItem*> found =
            list->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        list->setCurrentItem(found.front());
        QCoreApplication::processEvents();
    }

    std::vector<std::string> listedNames() const {
        std::vector<std::string> names;
        for (const auto& application : window->applications()) {
            names.push_back(application.name);
        }
        return names;
    }

    std::string reason() const {
        QLabel* label = window->discordServerIconsReason();
        return label != nullptr && !label->isHidden() ? label->text().toStdString() : "";
    }

    MistSwitch* iconSwitch() const {
        return window->switchNamed(localizedString("show_server_icons"));
    }

    // The texts of the detail's level control, in order.
    std::vector<std::string> levelTexts() const {
        std::vector<std::string> texts;
        for (QComboBox* box : window->paneView()->findChildren<QComboBox*>()) {
            if (box->accessibleName().toStdString() == localizedString("settings_switcher_rows")) {
                for (int i = 0; i < box->count(); ++i) {
                    texts.push_back(box->itemText(i).toStdString());
                }
            }
        }
        return texts;
    }

    bool showsText(const std::string& key) const {
        for (QLabel* label : window->paneView()->findChildren<QLabel*>()) {
            if (label->text().toStdString() == localizedString(key)) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(SettingsWindowApplicationsTest, DiscordsIconSwitchFollowsTheStatusLadder) {
    installed = {"com.hnc.Discord"};
    int presentationChanges = 0;
    window->tabPresentationDidChange = [&] { ++presentationChanges; };
    showApplication("Discord");
    ASSERT_NE(iconSwitch(), nullptr);
    EXPECT_FALSE(iconSwitch()->isEnabled());
    EXPECT_FALSE(iconSwitch()->isChecked());
    EXPECT_EQ(reason(), localizedString("discord_server_icons_requires_split"));

    window->switchNamed(localizedString("split_by_server"))->setChecked(true);
    EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::splitsDiscordByServer));
    EXPECT_EQ(presentationChanges, 1);
    EXPECT_EQ(reason(), localizedString("discord_server_icons_requires_screen_recording"));

    // Granted after launch: the running process cannot capture yet.
    permissions->screenRecording = true;
    window->pollPermissions();
    EXPECT_EQ(reason(), localizedString("discord_server_icons_requires_relaunch"));
    EXPECT_FALSE(iconSwitch()->isEnabled());

    // A refused toggle stores nothing and turns the switch back off.
    const int changesBefore = changes;
    iconSwitch()->setChecked(true);
    EXPECT_FALSE(iconSwitch()->isChecked());
    EXPECT_EQ(changes, changesBefore);
}

TEST_F(SettingsWindowApplicationsTest, WithCaptureFromLaunchTheIconsCanBeTurnedOnceAvailable) {
    installed = {"com.hnc.Discord"};
    screenRecordingAtLaunch = true;
    permissions->screenRecording = true;
    settings->defaults().set(AppSettings::Key::splitsDiscordByServer, true);
    settings->defaults().set(AppSettings::Key::showsDiscordServerIcons, false);
    iconAvailability = DiscordServerIconAvailability::checking;
    makeWindow();
    showApplication("Discord");
    EXPECT_EQ(reason(), localizedString("discord_server_icons_checking"));
    iconAvailability = DiscordServerIconAvailability::available;
    window->pollPermissions();
    EXPECT_EQ(reason(), "");
    ASSERT_TRUE(iconSwitch()->isEnabled());
    iconSwitch()->setChecked(true);
    EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::showsDiscordServerIcons));
}

TEST_F(SettingsWindowApplicationsTest, SlacksSwitchesWriteTheirSettings) {
    installed = {"com.tinyspeck.slackmacgap"};
    showApplication("Slack");
    window->switchNamed(localizedString("split_by_workspace"))->setChecked(true);
    window->switchNamed(localizedString("show_workspace_icons"))->setChecked(false);
    EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::splitsSlackByWorkspace));
    EXPECT_FALSE(settings->defaults().boolForKey(AppSettings::Key::showsSlackWorkspaceIcons));
    // An application without integration options has no such switches.
    showApplication("Editor");
    EXPECT_EQ(window->switchNamed(localizedString("split_by_workspace")), nullptr);
}

// With nothing to list, the detail does not ask for a choice in the empty
// list: it says where applications come from, and only then.
TEST_F(SettingsWindowApplicationsTest, AnEmptyListIsNotAskedToChooseFrom) {
    SettingsWindowController::Dependencies made = dependencies();
    made.runningApplications = [] { return std::vector<RunningApplication>{}; };
    for (const AppSettings::ApplicationKey& entry : settings->applicationKeys()) {
        settings->removeApplicationKey(entry.application.bundleIdentifier);
    }
    window = std::make_unique<SettingsWindowController>(std::move(made));
    window->showWindow();
    window->selectPane(SettingsPane::apps);
    QCoreApplication::processEvents();
    ASSERT_EQ(listedNames(), std::vector<std::string>{});
    EXPECT_FALSE(showsText("settings_select_application"));
    EXPECT_TRUE(showsText("settings_no_applications"));

    makeWindow();
    window->showWindow();
    window->selectPane(SettingsPane::apps);
    QCoreApplication::processEvents();
    ASSERT_FALSE(listedNames().empty());
    EXPECT_FALSE(showsText("settings_no_applications"));
}

TEST_F(SettingsWindowApplicationsTest, AddingAnApplicationListsAndSelectsItOnce) {
    test::TemporaryFolder folder;
    window->showWindow();
    window->selectPane(SettingsPane::apps);
    QPushButton* add = window->buttonNamed(localizedString("settings_add_application"));
    ASSERT_NE(add, nullptr);

    add->click();  // cancelled
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Editor"}));

    chosenFile = folder.write("notes.txt", "not an application").string();
    add->click();
    EXPECT_EQ(message(), localizedString("collapsed_application_invalid"));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Editor"}));

    chosenFile = folder
                     .write("org.example.Atlas.desktop",
                            "[Desktop Entry]\nType=Application\nName=Atlas\nExec=atlas\n")
                     .string();
    window->buttonNamed(localizedString("settings_add_application"))->click();
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Atlas", "Editor"}));
    QListWidget* list = window->paneView()->findChild<QListWidget*>();
    EXPECT_EQ(list->currentItem()->text().toStdString(), "Atlas");

    // Adding it again, or a running application, keeps one row each.
    window->buttonNamed(localizedString("settings_add_application"))->click();
    chosenFile = folder
                     .write("org.example.editor.desktop",
                            "[Desktop Entry]\nType=Application\nName=Editor\nExec=ed\n")
                     .string();
    window->buttonNamed(localizedString("settings_add_application"))->click();
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Atlas", "Editor"}));
    EXPECT_EQ(window->paneView()->findChild<QListWidget*>()->currentItem()->text().toStdString(),
              "Editor");
    // Nothing of it is stored.
    EXPECT_TRUE(settings->collapsedApplications().empty());
}

// "Add Application…" offers the installed applications by the names the
// desktop shows, in name order, not by their entries' file names; Return
// adds the one selected.
TEST_F(SettingsWindowApplicationsTest, AddApplicationOffersTheInstalledApplicationsByName) {
    test::TemporaryFolder folder;
    const auto entry = [&](const std::string& file, const std::string& name) {
        return folder.write(file, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=x\n")
            .string();
    };
    installedEntries = {
        {"org.example.Quillwort", "Quillwort Terminal",
         entry("org.example.Quillwort.desktop", "Quillwort Terminal")},
        {"atlas-maps", "Atlas", entry("atlas-maps.desktop", "Atlas")},
    };
    choosesByName = true;
    makeWindow();
    window->showWindow();
    window->selectPane(SettingsPane::apps);
    std::vector<std::string> offered;
    QTimer::singleShot(0, window.get(), [&] {
        QWidget* asking = QApplication::activeModalWidget();
        ASSERT_NE(asking, nullptr) << "no dialog asks for the application";
        QListWidget* choices = asking->findChild<QListWidget*>();
        if (choices == nullptr) {
            static_cast<QDialog*>(asking)->reject();
            FAIL() << "the dialog lists no applications: a " << asking->metaObject()->className();
        }
        for (int row = 0; row < choices->count(); ++row) {
            offered.push_back(choices->item(row)->text().toStdString());
        }
        choices->setCurrentRow(0);
        choices->setFocus(Qt::OtherFocusReason);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(choices, &press);
        if (asking->isVisible()) {
            static_cast<QDialog*>(asking)->reject();
        }
    });
    window->buttonNamed(localizedString("settings_add_application"))->click();
    EXPECT_EQ(offered, (std::vector<std::string>{"Atlas", "Quillwort Terminal"}));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Atlas", "Editor"}));
    EXPECT_EQ(window->paneView()->findChild<QListWidget*>()->currentItem()->text().toStdString(),
              "Atlas");
}

// Removed from the keyboard, an application's key takes its Remove button
// out of use: the focus stays in the list, on that application's row, and
// no segment of the pane bar takes it.
TEST_F(SettingsWindowApplicationsTest, AfterRemovingAKeyTheFocusStaysOnTheApplicationsRow) {
    showApplication("Editor");
    window->activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    ShortcutRecorderControl* key =
        window->recorderNamed(localizedFormat("application_key_for", std::string("Editor")));
    key->click();
    key->recorder().capture(KeyboardShortcut(17, 0, "T"));
    QPushButton* remove =
        window->buttonNamed(localizedFormat("application_key_remove", std::string("Editor")));
    ASSERT_TRUE(remove->isEnabled());
    remove->setFocus(Qt::TabFocusReason);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(remove, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(remove, &release);
    QCoreApplication::processEvents();
    ASSERT_TRUE(settings->applicationKeys().empty());

    auto* list = qobject_cast<QListWidget*>(QApplication::focusWidget());
    ASSERT_NE(list, nullptr) << "the focus is on "
                             << (QApplication::focusWidget() != nullptr
                                     ? QApplication::focusWidget()->metaObject()->className()
                                     : "nothing");
    EXPECT_EQ(list->currentItem()->text().toStdString(), "Editor");
}

TEST_F(SettingsWindowApplicationsTest, TheListShowsIconsInRowsOf32AndShortensLongNames) {
    test::TemporaryFolder folder;
    chosenFile = folder
                     .write("org.example.Long.desktop",
                            "[Desktop Entry]\nType=Application\nName=An Application With A Name "
                            "Much Too Long For The List\nExec=long\n")
                     .string();
    window->showWindow();
    window->selectPane(SettingsPane::apps);
    window->buttonNamed(localizedString("settings_add_application"))->click();
    QListWidget* list = window->paneView()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(list->iconSize(), QSize(22, 22));
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        SCOPED_TRACE(item->text().toStdString());
        const QRect shown = list->visualItemRect(item);
        EXPECT_EQ(shown.height(), 32);
        // Within the list's width: a long name is shortened, not cut.
        EXPECT_LE(shown.right(), list->viewport()->width() - 1);
        EXPECT_FALSE(item->icon().isNull()) << "a placeholder at least";
    }
    int separators = 0;
    for (QFrame* frame : window->paneView()->findChildren<QFrame*>()) {
        separators += frame->frameShape() == QFrame::VLine ? 1 : 0;
    }
    EXPECT_EQ(separators, 1);
}

TEST_F(SettingsWindowApplicationsTest, ANameWithLineBreaksShowsOnOneLine) {
    test::TemporaryFolder folder;
    chosenFile = folder
                     .write("org.example.Mouse.desktop",
                            "[Desktop Entry]\nType=Application\nName=Mouse\\nEditor\nExec=m\n")
                     .string();
    window->showWindow();
    window->selectPane(SettingsPane::apps);
    window->buttonNamed(localizedString("settings_add_application"))->click();
    QListWidget* list = window->paneView()->findChild<QListWidget*>();
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Mouse Editor"));
    QLabel* title = nullptr;
    for (QLabel* label : window->paneView()->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Mouse Editor")) {
            title = label;
        }
    }
    ASSERT_NE(title, nullptr) << "the detail's title";
    EXPECT_LT(title->sizeHint().height(), 2 * title->fontMetrics().lineSpacing());
    EXPECT_NE(
        window->recorderNamed(localizedFormat("application_key_for", std::string("Mouse Editor"))),
        nullptr);
}

TEST_F(SettingsWindowApplicationsTest, ARecordedKeyCanBeRemovedAtOnce) {
    showApplication("Editor");
    const std::string removeName = localizedFormat("application_key_remove", std::string("Editor"));
    QPushButton* remove = window->buttonNamed(removeName);
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isEnabled());

    ShortcutRecorderControl* key =
        window->recorderNamed(localizedFormat("application_key_for", std::string("Editor")));
    key->click();
    key->recorder().capture(KeyboardShortcut(17, 0, "T"));
    ASSERT_EQ(settings->applicationKeys().size(), 1u);
    EXPECT_TRUE(remove->isEnabled());

    remove->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(settings->applicationKeys().empty());
    ASSERT_NE(window->buttonNamed(removeName), nullptr);
    EXPECT_FALSE(window->buttonNamed(removeName)->isEnabled());
}

TEST_F(SettingsWindowApplicationsTest, TheDetailLeadsToTheNumberKeysAndSaysWhenTabsCannotBeRows) {
    tabsUnavailableReason = "no accessibility bus";
    showApplication("Editor");
    bool saysNoTabs = false;
    for (QLabel* label : window->paneView()->findChildren<QLabel*>()) {
        saysNoTabs |= label->text().toStdString() == localizedString("settings_tabs_not_available");
    }
    EXPECT_TRUE(saysNoTabs);

    ShortcutRecorderControl* key =
        window->recorderNamed(localizedFormat("application_key_for", std::string("Editor")));
    key->click();
    key->recorder().capture(KeyboardShortcut(18, 0, "1"));
    EXPECT_EQ(message(), localizedString("settings_digit_app_key_conflict"));
    EXPECT_FALSE(window->digitConflictButton()->isHidden());

    QPushButton* numberKeys = nullptr;
    for (QPushButton* button : window->paneView()->findChildren<QPushButton*>()) {
        if (button->text().toStdString() == localizedString("settings_edit_number_keys")) {
            numberKeys = button;
        }
    }
    ASSERT_NE(numberKeys, nullptr);
    numberKeys->click();
    EXPECT_EQ(window->selectedPane(), SettingsPane::keyboard);
    EXPECT_TRUE(window->messageLabel()->isHidden());
    EXPECT_TRUE(window->digitConflictButton()->isHidden());
}

// The pane offers tabs as rows wherever the overlay lists the application's
// tabs (its Alt+R reaches them), and where it does not, says why in the
// desktop's terms: no tabs shown on the bus now, or no tabs readable at all.
TEST_F(SettingsWindowApplicationsTest, TabsAreOfferedAsRowsWhereTheOverlayListsThem) {
    const std::vector<std::string> twoLevels = {localizedString("application_level_application"),
                                                localizedString("application_level_windows")};
    std::vector<std::string> threeLevels = twoLevels;
    threeLevels.push_back(localizedString("application_level_tabs"));
    struct Case {
        const char* name;
        bool listsTabs;
        std::optional<std::string> unreadable;
        std::vector<std::string> levels;
        std::optional<std::string> note;
    };
    const std::vector<Case> cases = {
        {"tabs listed", true, std::nullopt, threeLevels, std::nullopt},
        {"no tabs shown now", false, std::nullopt, twoLevels, "settings_tabs_not_shown"},
        {"no tabs readable", false, "no accessibility bus", twoLevels,
         "settings_tabs_not_available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listingTabs =
            c.listsTabs ? std::set<std::string>{"org.example.editor"} : std::set<std::string>{};
        tabsUnavailableReason = c.unreadable;
        showApplication("Editor");
        EXPECT_EQ(levelTexts(), c.levels);
        for (const char* key : {"settings_tabs_not_shown", "settings_tabs_not_available"}) {
            EXPECT_EQ(showsText(key), c.note == std::string(key)) << key;
        }
    }

    // Choosing tabs stores them as rows of their own.
    listingTabs = {"org.example.editor"};
    tabsUnavailableReason.reset();
    showApplication("Editor");
    for (QComboBox* box : window->paneView()->findChildren<QComboBox*>()) {
        if (box->accessibleName().toStdString() == localizedString("settings_switcher_rows")) {
            box->setCurrentIndex(2);
        }
    }
    EXPECT_EQ(currentApplicationLevel(*settings, "org.example.editor"), ApplicationLevel::tabs);
}

// Typing a name's first letters in the list moves to it, as in any list:
// choosing a row on the way must not start the list over.
TEST_F(SettingsWindowApplicationsTest, TypingInTheListFindsAnApplicationByItsFirstLetters) {
    // However slowly the keys arrive, they make one word.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(600000);
    for (const char* name : {"Cedar Tool 1", "Cedar Tool 2", "Dialer", "Disc Burner", "Discord"}) {
        settings->setApplicationGrouped({std::string("org.example.") + name, name, std::nullopt},
                                        true);
    }
    window->showWindow();
    window->selectPane(SettingsPane::apps);
    QPointer<QListWidget> list = window->paneView()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    list->setCurrentRow(0);
    QCoreApplication::processEvents();
    for (const char letter : std::string("Disc")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (std::toupper(letter) - 'A'), Qt::NoModifier,
                        QString(QChar(letter)));
        QCoreApplication::sendEvent(list, &press);
        QCoreApplication::processEvents();
        ASSERT_TRUE(list) << "the list was built anew";
    }
    QApplication::setKeyboardInputInterval(interval);
    EXPECT_EQ(list->currentItem()->text().toStdString(), "Disc Burner");
    EXPECT_EQ(window->paneView()->findChild<QListWidget*>(), list.data());
    // The detail follows the selection.
    bool showsName = false;
    for (QLabel* label : window->paneView()->findChildren<QLabel*>()) {
        showsName |= label->isVisible() && label->text() == QStringLiteral("Disc Burner");
    }
    EXPECT_TRUE(showsName);
}

TEST_F(SettingsWindowApplicationsTest, TheWayToTheNumberKeysShowsOnlyUnderTheDigitConflict) {
    showApplication("Editor");
    ShortcutRecorderControl* key =
        window->recorderNamed(localizedFormat("application_key_for", std::string("Editor")));
    ASSERT_NE(key, nullptr);
    const auto record = [&](KeyboardShortcut shortcut) {
        key->click();
        key->recorder().capture(shortcut);
    };
    const KeyboardShortcut one(18, 0, "1");
    const KeyboardShortcut rowsCycleKey(15, 0, "R");
    record(one);
    EXPECT_EQ(message(), localizedString("settings_digit_app_key_conflict"));
    EXPECT_FALSE(window->digitConflictButton()->isHidden());

    // Another refusal replaces the message, and the number keys have
    // nothing to do with it.
    record(rowsCycleKey);
    EXPECT_EQ(message(), localizedString("shortcut_conflict"));
    EXPECT_TRUE(window->digitConflictButton()->isHidden());

    // The same digit refused twice keeps its way there.
    record(one);
    record(one);
    EXPECT_FALSE(window->digitConflictButton()->isHidden());
    record(KeyboardShortcut(17, 0, "T"));
    EXPECT_TRUE(window->messageLabel()->isHidden());
    EXPECT_TRUE(window->digitConflictButton()->isHidden());
}

}  // namespace
}  // namespace settingswindow_test
}  // namespace vorsett
