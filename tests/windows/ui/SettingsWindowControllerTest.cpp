#include "windows/ui/SettingsWindowController.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "overlay/theme/ColorArithmetic.h"
#include "windows/ui/SettingsWindowFixture.h"
#include "windows/ui/WindowSamples.h"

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

// Placed by the program, the window leaves room below its top for its
// tallest pane, so changing panes never moves it, on a roomy screen or a
// short one.
TEST_F(SettingsWindowControllerTest, PlacedByTheProgramItsTopStaysAsPanesChange) {
    for (const QRect& area : {QRect(0, 0, 1280, 800), QRect(0, 0, 1024, 600)}) {
        SCOPED_TRACE(area.height());
        visibleFrame = area;
        makeWindow();
        window->showWindow();
        const QPoint corner = window->pos();
        for (SettingsPane pane : {SettingsPane::keyboard, SettingsPane::appearance,
                                  SettingsPane::apps, SettingsPane::general}) {
            window->selectPane(pane);
            QCoreApplication::processEvents();
            EXPECT_EQ(window->pos(), corner) << rawValue(pane);
            EXPECT_TRUE(area.contains(window->frameGeometry())) << rawValue(pane);
        }
        window->close();
    }
}

// Opened by the program, the window opens in the middle of the display the
// overlay would open on, and opened there again, where the user left it.
TEST_F(SettingsWindowControllerTest, ItOpensOnTheDisplayTheOverlayWouldOpenOn) {
    const QRect first(0, 0, 1440, 900);
    const QRect second(1440, 0, 1920, 1080);
    // Both displays side by side; the window keeps within them.
    visibleFrame = first.united(second);
    openingArea = second;
    makeWindow();
    window->showWindow();
    EXPECT_TRUE(second.contains(window->frameGeometry()));
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - second.center().x()), 1);
    window->close();

    window->move(1500, 40);
    window->showWindow();
    // Give or take the offscreen frame's margins, which a hidden window
    // reports only roughly.
    EXPECT_LE((window->pos() - QPoint(1500, 40)).manhattanLength(), 4) << window->pos().x();
    window->close();

    openingArea = first;
    window->showWindow();
    EXPECT_TRUE(first.contains(window->frameGeometry()));
}

// On a 1024 by 600 screen the tallest pane scrolls below the pane selector,
// and the window, title bar included, stays on the screen.
TEST_F(SettingsWindowControllerTest, OnAShortScreenATallPaneScrollsAndTheWindowStaysOnIt) {
    visibleFrame = QRect(0, 0, 1024, 600);
    makeWindow();
    window->showWindow();
    window->move(100, 300);
    window->selectPane(SettingsPane::appearance);
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibleFrame->contains(window->frameGeometry()));
    QScrollArea* body = window->findChild<QScrollArea*>();
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->verticalScrollBar()->maximum(), 0);

    // A pane that fits needs no scroller, and the window keeps its corner.
    window->move(100, 20);
    window->selectPane(SettingsPane::keyboard);
    QCoreApplication::processEvents();
    EXPECT_EQ(body->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(window->pos(), QPoint(100, 20));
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

TEST_F(SettingsWindowControllerTest, TheResetButtonFollowsTheOverlayMovedWhileTheWindowWasAway) {
    window->showWindow();
    window->selectPane(SettingsPane::appearance);
    QPushButton* reset = window->buttonNamed(localizedString("reset_overlay_size_and_position"));
    ASSERT_NE(reset, nullptr);
    EXPECT_FALSE(reset->isEnabled());

    // The user moves the overlay in another window, then comes back here.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return elsewhere.isActiveWindow(); }));
    OverlayGeometry moved;
    moved.listWidth = 700;
    settings->setOverlayGeometry(moved);
    window->activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    EXPECT_TRUE(reset->isEnabled());

    reset->click();
    EXPECT_TRUE(settings->overlayGeometry().isEmpty());
    EXPECT_FALSE(
        window->buttonNamed(localizedString("reset_overlay_size_and_position"))->isEnabled());
}

TEST_F(SettingsWindowControllerTest, ARebuiltShortcutsPaneKeepsTheFocusOnTheSameControl) {
    window->showWindow();
    window->selectPane(SettingsPane::keyboard);
    // Restoring the shortcuts rebuilds the pane around the focused button.
    QPushButton* restore = window->buttonNamed(localizedString("settings_restore_shortcuts"));
    ASSERT_NE(restore, nullptr);
    restore->setFocus();
    restore->click();
    QCoreApplication::processEvents();
    QPushButton* rebuilt = window->buttonNamed(localizedString("settings_restore_shortcuts"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(window->focusWidget(), rebuilt);

    // A recorder whose key changed is found again by its place.
    ShortcutRecorderControl* forward = window->recorderNamed(localizedString("shortcut_forward"));
    forward->setFocus();
    forward->click();
    forward->recorder().capture(KeyboardShortcut(16, ModifierFlags::control, "Y"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), window->recorderNamed(localizedString("shortcut_forward")));
}

TEST_F(SettingsWindowControllerTest, TheChosenPaneIsPlainlyMarkedInBothAppearances) {
    for (bool dark : {false, true}) {
        makeWindow();
        if (dark) {
            test::applyDarkPalette(*window);
        }
        window->showWindow();
        window->selectPane(SettingsPane::keyboard);
        const QImage image = window->grab().toImage();
        // A segment's fill, read beside its title.
        const auto fillOf = [&](SettingsPane pane) {
            for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
                if (button->text() == QString::fromStdString(localizedString(
                                          pane == SettingsPane::keyboard ? "settings_shortcuts_tab"
                                                                         : "settings_general"))) {
                    const QPoint at = button->mapTo(window.get(), QPoint(8, button->height() / 2));
                    const QColor pixel = image.pixelColor(at);
                    return Color{pixel.redF(), pixel.greenF(), pixel.blueF(), 1};
                }
            }
            ADD_FAILURE() << "no segment for " << rawValue(pane);
            return Color::clear();
        };
        EXPECT_GE(contrastRatio(fillOf(SettingsPane::keyboard), fillOf(SettingsPane::general)), 2.0)
            << (dark ? "dark" : "light");
    }
}

}  // namespace
}  // namespace settingswindow_test
}  // namespace vorsett
