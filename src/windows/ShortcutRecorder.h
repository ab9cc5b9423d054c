#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/KeyEvent.h"
#include "settings/KeyboardShortcut.h"

namespace vorsett {

// What a shortcut recorder button does, without the button: it shows one
// shortcut, records the next key press when started, offers the result to
// its owner and keeps only what the owner accepted. One key press always ends
// recording, accepted or not. Main thread only.
class ShortcutRecorder {
  public:
    // The owner's decision on a recorded shortcut (none for Escape or a key
    // without a label): true accepts it.
    using CaptureHandler = std::function<bool(const std::optional<KeyboardShortcut>&)>;
    // Told true when recording starts and false when it ends.
    using RecordingStateHandler = std::function<void(bool)>;
    // Told after the title, value or help changed, so a view can redraw.
    using DisplayHandler = std::function<void()>;

    ShortcutRecorder(std::optional<KeyboardShortcut> shortcut, bool allowsClearing,
                     bool recordsKeyOnly);

    const std::optional<KeyboardShortcut>& shortcut() const { return shortcut_; }
    // Shows `shortcut`; owners set it when the stored setting changed.
    void setShortcut(std::optional<KeyboardShortcut> shortcut);

    bool allowsClearing() const { return allowsClearing_; }
    bool recordsKeyOnly() const { return recordsKeyOnly_; }
    bool isRecording() const { return isRecording_; }

    void setCaptureHandler(CaptureHandler handler) { captureHandler_ = std::move(handler); }
    void setRecordingStateHandler(RecordingStateHandler handler) {
        recordingStateHandler_ = std::move(handler);
    }
    void setDisplayHandler(DisplayHandler handler) { displayHandler_ = std::move(handler); }

    // The button's text: the shortcut, "Not set", or "Type shortcut…" while
    // recording.
    const std::string& title() const { return title_; }
    // What assistive technologies read as the control's value and help.
    const std::string& accessibilityValue() const { return accessibilityValue_; }
    const std::string& accessibilityHelp() const { return accessibilityHelp_; }

    // The button's action: starts recording, or cancels a running one.
    void startRecording();
    // Ends recording without a result; nothing when idle.
    void stopRecording();
    // The result of the running recording; nothing when idle.
    void capture(std::optional<KeyboardShortcut> candidate);

    // A key press the control itself received: Escape records none, any other
    // key its shortcut. Answers whether it was taken (only while recording).
    bool keyDown(const KeyEvent& event);
    // A key equivalent while recording is consumed whatever the owner answers;
    // no Escape test, as the tap's capture has none.
    bool performKeyEquivalent(const KeyEvent& event);

  private:
    void updateTitle();
    void endRecording();

    std::optional<KeyboardShortcut> shortcut_;
    CaptureHandler captureHandler_;
    RecordingStateHandler recordingStateHandler_;
    DisplayHandler displayHandler_;
    const bool allowsClearing_;
    const bool recordsKeyOnly_;
    bool isRecording_ = false;
    std::string title_;
    std::string accessibilityValue_;
    std::string accessibilityHelp_;
};

}  // namespace vorsett
