#include <QAbstractButton>
#include <QPushButton>

#include "overlay/theme/ui/MistSwitch.h"
#include "platform/Strings.h"
#include "windows/ui/SettingsWindowController.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WindowKit.h"

// The settings window's controls as its panes make them and its tests find
// them, and the focus a rebuilt pane gives back.

namespace vorsett {

namespace {

// A control's name for finding it again in a rebuilt pane: its accessible
// name, else the text a button shows.
QString controlName(const QWidget& control) {
    if (!control.accessibleName().isEmpty()) {
        return control.accessibleName();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        return button->text();
    }
    return QString();
}

// The pane's controls of one class, in the order the pane made them.
QList<QWidget*> controlsOfClass(QWidget& pane, const QByteArray& className) {
    QList<QWidget*> controls;
    for (QWidget* child : pane.findChildren<QWidget*>()) {
        if (className == child->metaObject()->className()) {
            controls.push_back(child);
        }
    }
    return controls;
}

}  // namespace

std::optional<SettingsWindowController::FocusedControl>
SettingsWindowController::focusedPaneControl() const {
    QWidget* focused = focusWidget();
    if (paneView_ == nullptr || focused == nullptr || !paneView_->isAncestorOf(focused)) {
        return std::nullopt;
    }
    FocusedControl control{focused->metaObject()->className(), controlName(*focused), -1};
    control.index =
        static_cast<int>(controlsOfClass(*paneView_, control.className).indexOf(focused));
    return control;
}

void SettingsWindowController::restoreFocus(const FocusedControl& control) {
    if (paneView_ == nullptr) {
        return;
    }
    const QList<QWidget*> candidates = controlsOfClass(*paneView_, control.className);
    QWidget* chosen = nullptr;
    if (!control.name.isEmpty()) {
        for (QWidget* candidate : candidates) {
            if (controlName(*candidate) == control.name) {
                chosen = candidate;
                break;
            }
        }
    }
    // A control whose name changed with the change (a recorder's new key)
    // is the one at the same place.
    if (chosen == nullptr && control.index >= 0 && control.index < candidates.size()) {
        chosen = candidates[control.index];
    }
    if (chosen != nullptr && chosen->isEnabled() && chosen->focusPolicy() != Qt::NoFocus) {
        chosen->setFocus(Qt::OtherFocusReason);
    }
}

ShortcutRecorderControl* SettingsWindowController::recorderNamed(
    const std::string& accessibleName) const {
    for (ShortcutRecorderControl* recorder : recorders_) {
        if (recorder->accessibleName().toStdString() == accessibleName) {
            return recorder;
        }
    }
    return nullptr;
}

QPushButton* SettingsWindowController::buttonNamed(const std::string& accessibleName) const {
    if (paneView_ == nullptr) {
        return nullptr;
    }
    for (QPushButton* button : paneView_->findChildren<QPushButton*>()) {
        if (button->accessibleName().toStdString() == accessibleName) {
            return button;
        }
    }
    return nullptr;
}

MistSwitch* SettingsWindowController::switchNamed(const std::string& accessibleName) const {
    for (MistSwitch* control : switches_) {
        if (control->accessibleName().toStdString() == accessibleName) {
            return control;
        }
    }
    return nullptr;
}

ShortcutRecorderControl* SettingsWindowController::makeRecorder(
    const std::string& name, std::optional<KeyboardShortcut> shortcut, bool allowsClearing,
    bool recordsKeyOnly,
    std::function<ShortcutCaptures::Outcome(const std::optional<KeyboardShortcut>&)> capture) {
    auto* control =
        new ShortcutRecorderControl(std::move(shortcut), allowsClearing, recordsKeyOnly);
    control->setAccessibleName(QString::fromStdString(name));
    control->recorder().setCaptureHandler(
        [this, capture = std::move(capture)](const std::optional<KeyboardShortcut>& candidate) {
            return accept(capture(candidate));
        });
    control->recorder().setRecordingStateHandler([this, control](bool recording) {
        if (shortcutCaptureDidChange) {
            shortcutCaptureDidChange(recording ? control : nullptr);
        }
        if (!recording && shortcutPaneNeedsRefresh_ && selectedPane_ == SettingsPane::keyboard) {
            // The reverse row comes or goes with a tied reverse shortcut.
            rebuildSelectedPaneLater();
        }
    });
    recorders_.push_back(control);
    return control;
}

MistSwitch* SettingsWindowController::makeSwitch(const std::string& nameKey, bool on,
                                                 std::function<void(bool)> changed) {
    auto* control = new MistSwitch(localizedText(nameKey));
    control->setChecked(on);
    control->setTokens(windowTokens(*this));
    connect(control, &MistSwitch::toggled, this, std::move(changed));
    switches_.push_back(control);
    return control;
}

}  // namespace vorsett
