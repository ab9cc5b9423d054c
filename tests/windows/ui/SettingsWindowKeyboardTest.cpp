// The settings window with the keyboard alone: the page keys scroll it and
// change no setting; every Tab stop is a control that shows plainly that it
// has the focus, in light and dark.

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "platform/KeyboardLayout.h"
#include "windows/ui/FocusMarks.h"
#include "windows/ui/SettingsWindowFixture.h"
#include "windows/ui/WindowSamples.h"

namespace vorsett {
namespace settingswindow_test {
namespace {

class SettingsWindowKeyboardTest : public SettingsWindowControllerTest {
  protected:
    // Shows the window on a 1024 by 600 screen, where the appearance pane
    // scrolls, and makes it the active window.
    void showOnAShortScreen(SettingsPane pane) {
        visibleFrame = QRect(0, 0, 1024, 600);
        makeWindow();
        window->showWindow();
        window->selectPane(pane);
        window->activateWindow();
        ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    }

    // The button of the shown pane that reads the text of `key`.
    QPushButton* buttonReading(const std::string& key) const {
        for (QPushButton* button : window->paneView()->findChildren<QPushButton*>()) {
            if (button->text() == localizedText(key)) {
                return button;
            }
        }
        ADD_FAILURE() << "no button reads " << key;
        return nullptr;
    }

    // Focuses `button` from the keyboard and presses Return on it.
    void pressReturnOn(QPushButton& button) {
        button.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button.hasFocus());
        // A key equivalent of the window (the welcome's Return for Done)
        // would take the key first unless the button claims it.
        QKeyEvent claim(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
        claim.ignore();
        QCoreApplication::sendEvent(&button, &claim);
        EXPECT_TRUE(claim.isAccepted()) << "the button claims Return";
        test::pressKey(*window, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    QScrollBar* scroller() const { return window->findChild<QScrollArea*>()->verticalScrollBar(); }
};

void press(QWidget& window, Qt::Key key) {
    test::pressKey(window, key);
}

// Page Down and Page Up on a drop-down scroll the window; the drop-down
// keeps its value and nothing is stored. Each drop-down of the appearance
// pane, the first and the last.
TEST_F(SettingsWindowKeyboardTest, PageKeysOnADropDownScrollTheWindowAndChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(showOnAShortScreen(SettingsPane::appearance));
    ASSERT_GT(scroller()->maximum(), 0) << "the pane scrolls";
    const QList<QComboBox*> choices = window->paneView()->findChildren<QComboBox*>();
    ASSERT_GE(choices.size(), 3);
    for (QComboBox* choice : {choices.front(), choices.back()}) {
        SCOPED_TRACE(choice->accessibleName().toStdString());
        const int chosen = choice->currentIndex();
        const int changesBefore = changes;
        choice->setFocus(Qt::TabFocusReason);
        scroller()->setValue(0);
        press(*window, Qt::Key_PageDown);
        press(*window, Qt::Key_PageDown);
        EXPECT_GT(scroller()->value(), 0) << "scrolled down";
        const int down = scroller()->value();
        press(*window, Qt::Key_PageUp);
        EXPECT_LT(scroller()->value(), down) << "scrolled up";
        EXPECT_EQ(choice->currentIndex(), chosen);
        EXPECT_EQ(changes, changesBefore) << "nothing stored";
    }
    EXPECT_EQ(settings->overlayAppearance(), AppSettings::OverlayAppearance::system);
    EXPECT_EQ(settings->displayVisibility(), AppSettings::DisplayVisibility::allDisplays);
}

// From the pane selector, above the scrolled pane, the page keys scroll the
// pane too.
TEST_F(SettingsWindowKeyboardTest, PageKeysFromThePaneSelectorScrollThePane) {
    ASSERT_NO_FATAL_FAILURE(showOnAShortScreen(SettingsPane::appearance));
    QAbstractButton* segment = nullptr;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->text() == localizedText("settings_appearance")) {
            segment = button;
        }
    }
    ASSERT_NE(segment, nullptr);
    segment->setFocus(Qt::TabFocusReason);
    scroller()->setValue(0);
    press(*window, Qt::Key_PageDown);
    EXPECT_GT(scroller()->value(), 0);
    EXPECT_EQ(QApplication::focusWidget(), segment);
}

// Return presses the focused button, as Space does, on a desktop whose
// platform theme leaves Return to dialogs (the tests' platform has none).
TEST_F(SettingsWindowKeyboardTest, ReturnPressesTheFocusedButton) {
    window->showWindow();
    window->activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    QPushButton* restore = window->buttonNamed(localizedString("settings_restore_all"));
    ASSERT_NE(restore, nullptr);
    ASSERT_NO_FATAL_FAILURE(pressReturnOn(*restore));
    EXPECT_EQ(restoreQuestions, 1) << "Restore defaults asked before restoring";

    window->selectPane(SettingsPane::keyboard);
    QPushButton* editKeys = buttonReading("settings_edit_app_keys");
    ASSERT_NE(editKeys, nullptr);
    ASSERT_NO_FATAL_FAILURE(pressReturnOn(*editKeys));
    EXPECT_EQ(window->selectedPane(), SettingsPane::apps);

    QPushButton* numberKeys = buttonReading("settings_edit_number_keys");
    ASSERT_NE(numberKeys, nullptr);
    ASSERT_NO_FATAL_FAILURE(pressReturnOn(*numberKeys));
    EXPECT_EQ(window->selectedPane(), SettingsPane::keyboard);
}

// A button that leads to another pane leaves the focus on what it leads to,
// not on the pane button of the pane left behind.
TEST_F(SettingsWindowKeyboardTest, AButtonThatLeadsToAnotherPaneTakesTheFocusAlong) {
    window->showWindow();
    window->activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    window->selectPane(SettingsPane::apps);
    QPushButton* numberKeys = buttonReading("settings_edit_number_keys");
    ASSERT_NE(numberKeys, nullptr);
    numberKeys->setFocus(Qt::TabFocusReason);
    numberKeys->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->selectedPane(), SettingsPane::keyboard);
    EXPECT_EQ(QApplication::focusWidget(),
              window->switchNamed(localizedString("numbered_shortcuts")));

    QPushButton* editKeys = buttonReading("settings_edit_app_keys");
    ASSERT_NE(editKeys, nullptr);
    editKeys->setFocus(Qt::TabFocusReason);
    editKeys->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->selectedPane(), SettingsPane::apps);
    EXPECT_NE(qobject_cast<QListWidget*>(QApplication::focusWidget()), nullptr)
        << "the list of applications whose keys are set";
}

// A keyboard layout the test switches: German swaps the keys of Y and Z.
struct SwitchedLayout : KeyboardLayout {
    bool german = false;
    std::optional<std::string> displayText(std::uint16_t keyCode) const override {
        if (keyCode == 6) {  // Z on the ANSI keyboard
            return std::string(german ? "y" : "z");
        }
        if (keyCode == 16) {  // Y on the ANSI keyboard
            return std::string(german ? "z" : "y");
        }
        return AnsiKeyboardLayout().displayText(keyCode);
    }
};

// After the user switches keyboard layouts, the shortcuts pane shows the
// keys by the new layout's labels by the next poll, without being reopened;
// with the layout unchanged, the poll leaves the pane alone.
TEST_F(SettingsWindowKeyboardTest, TheShortcutsFollowAKeyboardLayoutSwitchedWhileOpen) {
    auto layout = std::make_shared<SwitchedLayout>();
    ScopedInstall<KeyboardLayout> installLayout(layout);
    settings->setSearchShortcut(KeyboardShortcut(6, ModifierFlags::control, "Z"));
    window->showWindow();
    window->selectPane(SettingsPane::keyboard);
    const auto searchTitle = [&] {
        return window->recorderNamed(localizedString("shortcut_search"))->text().toStdString();
    };
    EXPECT_EQ(searchTitle(), "Ctrl+Z");
    const QWidget* pane = window->paneView();
    window->pollPermissions();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->paneView(), pane) << "the same layout: nothing rebuilt";

    layout->german = true;
    window->pollPermissions();
    QCoreApplication::processEvents();
    EXPECT_EQ(searchTitle(), "Ctrl+Y");
    EXPECT_EQ(window->selectedPane(), SettingsPane::keyboard);
}

// The question asked before every setting is put back: Tab reaches both its
// buttons, and each shows plainly that it has the focus, light and dark.
TEST_F(SettingsWindowKeyboardTest, TheRestoreQuestionsButtonsShowTheFocusPlainly) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SettingsWindowController::Dependencies made = dependencies();
        made.confirmRestoreDefaults = nullptr;  // the window's own question
        window = std::make_unique<SettingsWindowController>(std::move(made));
        window->showWindow();
        bool asked = false;
        std::vector<std::string> reached;
        std::vector<std::string> unmarked;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            asked = true;
            if (dark) {
                test::applyDarkPalette(*box);
            }
            box->activateWindow();
            processEventsUntil([&] { return box->isActiveWindow(); });
            test::walkTabStops(*box, [&](QWidget& focused) {
                const std::string name = test::describeControl(focused);
                reached.push_back(name);
                const double strength = test::focusMarkStrength(focused);
                if (strength < test::plainFocusMark) {
                    unmarked.push_back(name + " " + std::to_string(strength));
                }
            });
            box->reject();
        });
        window->buttonNamed(localizedString("settings_restore_all"))->click();
        ASSERT_TRUE(asked);
        EXPECT_EQ(reached.size(), 2u);
        EXPECT_EQ(unmarked, std::vector<std::string>{});
        window->close();
    }
}

// In every pane, light and dark, the Tab key stops only at controls, and
// each one shows plainly that it has the focus: the scrolled body is no stop
// of its own, the chosen pane's button shows a ring on its accent, and the
// application list shows it has the focus.
TEST_F(SettingsWindowKeyboardTest, EveryTabStopIsAControlThatShowsTheFocusPlainly) {
    for (bool dark : {false, true}) {
        for (SettingsPane pane : allSettingsPanes) {
            makeWindow();
            if (dark) {
                test::applyDarkPalette(*window);
            }
            window->showWindow();
            window->selectPane(pane);
            window->activateWindow();
            ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
            std::vector<std::string> reached;
            std::vector<std::string> unmarked;
            ASSERT_NO_FATAL_FAILURE(test::walkTabStops(*window, [&](QWidget& focused) {
                const std::string name = test::describeControl(focused);
                reached.push_back(name);
                const double strength = test::focusMarkStrength(focused);
                if (strength < test::plainFocusMark) {
                    unmarked.push_back(name + " " + std::to_string(strength));
                }
            }));
            SCOPED_TRACE(std::string(rawValue(pane)) + (dark ? " (dark)" : " (light)"));
            EXPECT_GE(reached.size(), 4u);
            EXPECT_EQ(unmarked, std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace settingswindow_test
}  // namespace vorsett
