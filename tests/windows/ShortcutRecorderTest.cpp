#include "windows/ShortcutRecorder.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/AccessibilityAnnouncer.h"
#include "platform/VirtualRuntime.h"
#include "support/ModifierKeys.h"
#include "windows/ShortcutLabel.h"

namespace vorsett {
namespace shortcutrecorder_test {
namespace {

using test::cmd;
using test::shift;

const KeyboardShortcut commandTab(48, cmd, "\u21E5");

KeyEvent keyDown(std::uint16_t keyCode, std::uint64_t flags, std::string characters) {
    KeyEvent event;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    event.characters = characters;
    event.charactersIgnoringModifiers = characters;
    return event;
}

struct ShortcutRecorderTest : ::testing::Test {
    ShortcutRecorderTest() {
        recorder.setRecordingStateHandler([this](bool recording) { states.push_back(recording); });
    }

    ScopedInstall<Runtime> installRuntime{std::make_shared<VirtualRuntime>()};
    std::shared_ptr<RecordingAccessibilityAnnouncer> announcer =
        std::make_shared<RecordingAccessibilityAnnouncer>();
    ScopedInstall<AccessibilityAnnouncer> installAnnouncer{announcer};
    ShortcutRecorder recorder{commandTab, false, false};
    std::vector<bool> states;
};

TEST_F(ShortcutRecorderTest, ClickingTwiceCancelsAndRestoresTheTitle) {
    EXPECT_EQ(recorder.title(), "Alt+Tab");
    recorder.startRecording();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.title(), "Type shortcut\u2026");
    ASSERT_EQ(announcer->announcements().size(), 1u);
    EXPECT_EQ(announcer->announcements()[0].text, "Type shortcut\u2026");

    recorder.startRecording();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.title(), "Alt+Tab");
    EXPECT_EQ(recorder.shortcut(), commandTab);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(ShortcutRecorderTest, EscapeOffersNoShortcutAndTheOwnerDecides) {
    // The forward shortcut's owner refuses to clear it.
    recorder.setCaptureHandler([](const auto& candidate) { return candidate.has_value(); });
    recorder.startRecording();
    EXPECT_TRUE(recorder.keyDown(keyDown(53, 0, "\x1b")));
    EXPECT_EQ(recorder.shortcut(), commandTab);
    EXPECT_FALSE(recorder.isRecording());

    // The search shortcut's owner accepts clearing.
    ShortcutRecorder search(commandTab, true, false);
    search.setCaptureHandler([](const auto&) { return true; });
    search.startRecording();
    search.keyDown(keyDown(53, 0, "\x1b"));
    EXPECT_EQ(search.shortcut(), std::nullopt);
    EXPECT_EQ(search.title(), "Not set");
    EXPECT_EQ(search.accessibilityHelp(), "Press a shortcut, or Escape to clear it");
}

TEST_F(ShortcutRecorderTest, KeyOnlyRecordersDropTheModifiers) {
    ShortcutRecorder groupToggle(std::nullopt, true, true);
    std::optional<KeyboardShortcut> offered;
    groupToggle.setCaptureHandler([&](const auto& candidate) {
        offered = candidate;
        return true;
    });
    groupToggle.startRecording();
    groupToggle.keyDown(keyDown(40, cmd | shift, "k"));
    EXPECT_EQ(offered, KeyboardShortcut(40, 0, "K"));
    EXPECT_EQ(groupToggle.title(), "K");
}

TEST_F(ShortcutRecorderTest, AKeyEquivalentIsConsumedEvenWhenRefused) {
    recorder.setCaptureHandler([](const auto&) { return false; });
    EXPECT_FALSE(recorder.performKeyEquivalent(keyDown(1, cmd, "s")));
    recorder.startRecording();
    EXPECT_TRUE(recorder.performKeyEquivalent(keyDown(1, cmd, "s")));
    EXPECT_EQ(recorder.shortcut(), commandTab);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(ShortcutRecorderTest, StoppingOrCapturingWhileIdleDoesNothing) {
    recorder.setCaptureHandler([](const auto&) { return true; });
    recorder.stopRecording();
    recorder.capture(std::nullopt);
    EXPECT_EQ(recorder.shortcut(), commandTab);
    EXPECT_TRUE(states.empty());
    // Without a handler a capture ends recording and keeps the shortcut.
    ShortcutRecorder unowned(commandTab, false, false);
    unowned.startRecording();
    unowned.capture(KeyboardShortcut(7, cmd, "X"));
    EXPECT_EQ(unowned.shortcut(), commandTab);
    EXPECT_FALSE(unowned.isRecording());
}

TEST(ShortcutLabelTest, WritesModifiersAsALinuxDesktopDoes) {
    EXPECT_EQ(shortcutLabel(KeyboardShortcut(48, cmd | shift, "\u21E5")), "Alt+Shift+Tab");
    EXPECT_EQ(
        shortcutLabel(KeyboardShortcut(5, ModifierFlags::control | ModifierFlags::option, "G")),
        "Ctrl+Super+G");
    EXPECT_EQ(shortcutLabel(KeyboardShortcut(36, 0, "\u21A9")), "Return");
}

}  // namespace
}  // namespace shortcutrecorder_test
}  // namespace vorsett
