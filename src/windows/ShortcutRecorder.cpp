#include "windows/ShortcutRecorder.h"

#include "platform/AccessibilityAnnouncer.h"
#include "platform/Confinement.h"
#include "platform/Strings.h"
#include "windows/ShortcutLabel.h"

namespace vorsett {

namespace {

constexpr std::uint16_t escapeKeyCode = 53;

std::string recorderHelp(bool allowsClearing) {
    return localizedString(allowsClearing ? "shortcut_recording_clear_help"
                                          : "shortcut_recording_help");
}

}  // namespace

ShortcutRecorder::ShortcutRecorder(std::optional<KeyboardShortcut> shortcut, bool allowsClearing,
                                   bool recordsKeyOnly)
    : shortcut_(std::move(shortcut)),
      allowsClearing_(allowsClearing),
      recordsKeyOnly_(recordsKeyOnly) {
    VORSETT_ASSERT_MAIN_QUEUE();
    updateTitle();
}

void ShortcutRecorder::setShortcut(std::optional<KeyboardShortcut> shortcut) {
    VORSETT_ASSERT_MAIN_QUEUE();
    shortcut_ = std::move(shortcut);
    if (!isRecording_) {
        updateTitle();
    }
}

void ShortcutRecorder::updateTitle() {
    title_ = shortcut_ ? shortcutLabel(*shortcut_) : localizedString("shortcut_not_set");
    accessibilityValue_ = shortcut_ ? shortcut_->spokenDescription() : title_;
    accessibilityHelp_ = recorderHelp(allowsClearing_);
    if (displayHandler_) {
        displayHandler_();
    }
}

void ShortcutRecorder::startRecording() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (isRecording_) {
        stopRecording();
        return;
    }
    isRecording_ = true;
    title_ = localizedString("shortcut_recording");
    accessibilityValue_ = title_;
    accessibilityHelp_ = recorderHelp(allowsClearing_);
    if (displayHandler_) {
        displayHandler_();
    }
    if (Installed<AccessibilityAnnouncer>::isInstalled()) {
        announceForAccessibility(title_);
    }
    if (recordingStateHandler_) {
        recordingStateHandler_(true);
    }
}

void ShortcutRecorder::endRecording() {
    isRecording_ = false;
    updateTitle();
    if (recordingStateHandler_) {
        recordingStateHandler_(false);
    }
}

void ShortcutRecorder::stopRecording() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (isRecording_) {
        endRecording();
    }
}

void ShortcutRecorder::capture(std::optional<KeyboardShortcut> candidate) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!isRecording_) {
        return;
    }
    if (recordsKeyOnly_ && candidate) {
        candidate->modifierRawValue = 0;
    }
    if (captureHandler_ && captureHandler_(candidate)) {
        shortcut_ = std::move(candidate);
    }
    // The handler may have stopped recording itself (a pane rebuilt under it).
    if (isRecording_) {
        endRecording();
    }
}

bool ShortcutRecorder::keyDown(const KeyEvent& event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!isRecording_) {
        return false;
    }
    if (event.keyCode == escapeKeyCode) {
        capture(std::nullopt);
    } else {
        capture(KeyboardShortcut::fromEvent(event));
    }
    return true;
}

bool ShortcutRecorder::performKeyEquivalent(const KeyEvent& event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!isRecording_) {
        return false;
    }
    capture(KeyboardShortcut::fromEvent(event));
    return true;
}

}  // namespace vorsett
