// The settings window with the keyboard alone: the page keys scroll it and
// change no setting.

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>

#include "windows/ui/SettingsWindowFixture.h"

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

    QScrollBar* scroller() const { return window->findChild<QScrollArea*>()->verticalScrollBar(); }
};

// Presses `key` where the keyboard focus is, as the toolkit delivers it: a
// key the focused control leaves goes to what holds it.
void press(QWidget& window, Qt::Key key) {
    QWidget* focused = QApplication::focusWidget();
    sendKey(focused != nullptr ? focused : &window, key);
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

}  // namespace
}  // namespace settingswindow_test
}  // namespace vorsett
