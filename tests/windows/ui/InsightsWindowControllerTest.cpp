#include "windows/ui/InsightsWindowController.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/Strings.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "windows/ui/ShortcutRecorderControl.h"

namespace vorsett {
namespace insightswindow_test {
namespace {

// Sends a key press and its release, as a typed key arrives.
void keyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(widget, &release);
}

class InsightsWindowControllerTest : public ::testing::Test {
  protected:
    void SetUp() override { ensureQtApplication(); }

    std::vector<QString> labelTexts(QWidget& window) {
        std::vector<QString> texts;
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&window)) {
                texts.push_back(label->text());
            }
        }
        return texts;
    }

    bool showsText(QWidget& window, const QString& text) {
        auto texts = labelTexts(window);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    ScopedInstall<Runtime> installRuntime{std::make_shared<VirtualRuntime>()};
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system{std::make_shared<StandardSystemAppearance>()};
    SwitchStatistics statistics;
};

TEST_F(InsightsWindowControllerTest, ZeroStateAndLaterSwitchesShownAtTheNextShow) {
    InsightsWindowController window({[this] { return statistics; }, {}, {}, {}});
    window.showWindow();
    EXPECT_TRUE(showsText(window, "0"));
    EXPECT_TRUE(showsText(window, QString::fromStdString(localizedString("insights_empty"))));
    const int emptyHeight = window.height();

    statistics = SwitchStatistics{12, 6, 3, {{"org.example.a", 9}, {"org.example.b", 3}}};
    window.showWindow();
    EXPECT_TRUE(showsText(window, "12"));
    EXPECT_TRUE(showsText(window, "50%"));
    EXPECT_TRUE(showsText(window, "org.example.b"));
    EXPECT_FALSE(showsText(window, QString::fromStdString(localizedString("insights_empty"))));
    EXPECT_GT(window.height(), emptyHeight);
    EXPECT_EQ(window.width(), InsightsWindowController::windowWidth);

    // The bars carry no meta-object of their own, so they are told apart by type.
    std::vector<double> fractions;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        auto* bar = dynamic_cast<InsightsShareBar*>(child);
        if (bar != nullptr && bar->isVisibleTo(&window)) {
            fractions.push_back(bar->fraction());
        }
    }
    EXPECT_EQ(fractions, (std::vector<double>{0.5, 0.25, 1.0, 1.0 / 3.0}));
}

TEST_F(InsightsWindowControllerTest, EscapeWithoutModifiersCloses) {
    InsightsWindowController window({[this] { return statistics; }, {}, {}, {}});
    window.showWindow();
    keyClick(&window, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(window.isVisible());
    keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(ShortcutRecorderControlTest, RecordsTheNextKeyPressItReceives) {
    ScopedInstall<Runtime> installRuntime{std::make_shared<VirtualRuntime>()};
    ensureQtApplication();
    ShortcutRecorderControl control(KeyboardShortcut(48, ModifierFlags::command, "\u21E5"), false,
                                    false);
    std::vector<bool> states;
    control.recorder().setRecordingStateHandler(
        [&](bool recording) { states.push_back(recording); });
    control.recorder().setCaptureHandler(
        [](const auto& candidate) { return candidate.has_value(); });
    EXPECT_EQ(control.text(), "Alt+Tab");
    control.click();
    EXPECT_EQ(control.text(), QString::fromStdString(localizedString("shortcut_recording")));
    // Tab would move the focus; while recording it is a key like any other.
    keyClick(&control, Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(control.recorder().shortcut(),
              KeyboardShortcut(48, ModifierFlags::command | ModifierFlags::control, "\u21E5"));
    EXPECT_EQ(control.text(), "Ctrl+Alt+Tab");
    EXPECT_EQ(states, (std::vector<bool>{true, false}));

    // Escape offers no shortcut, which this owner refuses.
    control.click();
    keyClick(&control, Qt::Key_Escape);
    EXPECT_EQ(control.text(), "Ctrl+Alt+Tab");
}

// On X11 the tap sees a key press without keeping it from the focused window:
// while the tap records, the window's copy of the press is not recorded a
// second time, and the press that ended the recording does not press the
// button again.
TEST(ShortcutRecorderControlTest, WhileTheTapRecordsTheKeysThatArriveHereAreLeftToIt) {
    ScopedInstall<Runtime> installRuntime{std::make_shared<VirtualRuntime>()};
    ensureQtApplication();
    ShortcutRecorderControl control(std::nullopt, true, true);
    std::vector<std::optional<KeyboardShortcut>> offered;
    control.recorder().setCaptureHandler([&](const auto& candidate) {
        offered.push_back(candidate);
        return true;
    });
    control.setRecordsAtTap(true);
    EXPECT_FALSE(control.recordsAtTap()) << "only a running recording records at the tap";
    control.click();
    control.setRecordsAtTap(true);
    QKeyEvent spacePress(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QCoreApplication::sendEvent(&control, &spacePress);
    EXPECT_TRUE(offered.empty());
    EXPECT_TRUE(control.recorder().isRecording());

    control.recorder().capture(KeyboardShortcut(49, 0, "Space"));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_FALSE(control.recorder().isRecording());
    // The window's copy of the press that ended it comes late.
    QCoreApplication::sendEvent(&control, &spacePress);
    QKeyEvent spaceRelease(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QCoreApplication::sendEvent(&control, &spaceRelease);
    EXPECT_FALSE(control.recorder().isRecording());
    EXPECT_EQ(offered.size(), 1u);

    // Later keys are the button's again.
    keyClick(&control, Qt::Key_Space);
    EXPECT_TRUE(control.recorder().isRecording());
}

TEST(ShortcutRecorderControlTest, QtKeysBecomeTheVirtualCodesOfTheDesktop) {
    ScopedInstall<Runtime> installRuntime{std::make_shared<VirtualRuntime>()};
    ensureQtApplication();
    QKeyEvent g(QEvent::KeyPress, Qt::Key_G, Qt::ShiftModifier | Qt::MetaModifier, "G");
    std::optional<KeyEvent> key = ShortcutRecorderControl::keyEventFromQt(g);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->keyCode, 5);
    EXPECT_EQ(key->modifierFlags, ModifierFlags::shift | ModifierFlags::option);
    QKeyEvent volume(QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier);
    EXPECT_FALSE(ShortcutRecorderControl::keyEventFromQt(volume));
}

}  // namespace
}  // namespace insightswindow_test
}  // namespace vorsett
