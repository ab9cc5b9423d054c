#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "overlay/theme/ui/MistSwitch.h"
#include "platform/Strings.h"
#include "windows/ui/SettingsRows.h"
#include "windows/ui/SettingsWindowController.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WindowKit.h"

// The settings window's Shortcuts pane: the opening shortcuts, the keys of
// the open switcher, and the ways to the application keys and the defaults.

namespace vorsett {

QWidget* SettingsWindowController::makeKeyboardPane() {
    const OverlayThemeTokens tokens = windowTokens(*this);
    auto* pane = new QWidget();
    auto* stack = new QVBoxLayout(pane);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    using Candidate = std::optional<KeyboardShortcut>;

    QVBoxLayout* global = settingsSection(stack, tokens, "settings_global_shortcuts");
    const bool customReverse = settings_.hasCustomReverseShortcut();
    global->addWidget(settingsRow(
        tokens, "shortcut_forward",
        customReverse ? "settings_custom_reverse_description"
                      : "shortcut_reverse_shift_description",
        makeRecorder(
            localizedString("shortcut_forward"), settings_.forwardShortcut(), false, false,
            [this](const Candidate& c) { return captures_.captureOpeningShortcut(c, false); })));
    if (customReverse) {
        global->addWidget(settingsRow(
            tokens, "shortcut_reverse", std::nullopt,
            makeRecorder(
                localizedString("shortcut_reverse"), settings_.reverseShortcut(), false, false,
                [this](const Candidate& c) { return captures_.captureOpeningShortcut(c, true); })));
    }
    if (showsShortcutCaptureFailure_) {
        // The shortcut shown above is not the one that works now: the user
        // is told so here, where the reason says to choose another.
        const std::optional<std::string> reason = dependencies_.shortcutCaptureFailure
                                                      ? dependencies_.shortcutCaptureFailure()
                                                      : std::nullopt;
        QLabel* failure = settingsHelpText(
            tokens, QString::fromStdString(
                        reason.value_or(localizedString("shortcut_capture_unavailable"))));
        failure->setObjectName(QStringLiteral("shortcutCaptureFailure"));
        failure->setMaximumWidth(QWIDGETSIZE_MAX);
        failure->setContentsMargins(0, 0, 0, 6);
        setLabelColor(failure, readableOnWindow(*this, settingsErrorColor));
        global->addWidget(failure);
    }
    global->addWidget(settingsRow(
        tokens, "shortcut_search", std::nullopt,
        makeRecorder(localizedString("shortcut_search"), settings_.searchShortcut(), true, false,
                     [this](const Candidate& c) { return captures_.captureSearchShortcut(c); })));
    global->addWidget(settingsRow(
        tokens, "shortcut_current_application", "shortcut_current_application_description",
        makeRecorder(localizedString("shortcut_current_application"),
                     settings_.currentApplicationShortcut(), true, false,
                     [this](const Candidate& c) {
                         return captures_.captureCurrentApplicationShortcut(c);
                     })));

    QVBoxLayout* overlay = settingsSection(stack, tokens, "settings_in_overlay");
    const ShortcutCaptures::NumberedShortcuts numbered = captures_.numberedShortcuts();
    MistSwitch* numberedSwitch = makeSwitch("numbered_shortcuts", numbered.on, [this](bool on) {
        settings_.defaults().set(AppSettings::Key::numberedShortcutsEnabled, on);
        if (settingsDidChange) {
            settingsDidChange();
        }
    });
    numberedSwitch->setEnabled(numbered.enabled);
    QWidget* numberedRow = settingsRow(tokens, "numbered_shortcuts", std::nullopt, numberedSwitch);
    auto* numberedDescription = makeWindowLabel(QString::fromStdString(numbered.description), 8.5,
                                                QFont::Normal, tokens.secondaryText, true);
    static_cast<QVBoxLayout*>(static_cast<QHBoxLayout*>(numberedRow->layout())->itemAt(0)->layout())
        ->addWidget(numberedDescription);
    overlay->addWidget(numberedRow);
    overlay->addWidget(settingsRow(
        tokens, "shortcut_rows_cycle", "shortcut_rows_cycle_description",
        makeRecorder(localizedString("shortcut_rows_cycle"), settings_.rowsCycleKey(), true, true,
                     [this](const Candidate& c) { return captures_.captureRowsCycleKey(c); })));
    overlay->addWidget(settingsRow(
        tokens, "shortcut_group_toggle", "shortcut_group_toggle_description",
        makeRecorder(localizedString("shortcut_group_toggle"), settings_.groupToggleKey(), true,
                     true,
                     [this](const Candidate& c) { return captures_.captureGroupToggleKey(c); })));

    auto* editKeys = new QPushButton(localizedText("settings_edit_app_keys"));
    connect(editKeys, &QPushButton::clicked, this, [this] {
        clearMessage();
        selectPane(SettingsPane::apps);
        // The keys are set per application: the focus goes to their list
        // rather than back to the pane left behind.
        focusApplicationList();
    });
    stack->addWidget(
        settingsRow(tokens, "settings_app_keys", "settings_app_keys_location", editKeys));
    auto* restore = new QPushButton(localizedText("restore_defaults"));
    restore->setAccessibleName(localizedText("settings_restore_shortcuts"));
    connect(restore, &QPushButton::clicked, this, [this] {
        captures_.restoreShortcutDefaults();
        rebuildSelectedPaneLater();
        if (settingsDidChange) {
            settingsDidChange();
        }
    });
    stack->addWidget(settingsRow(tokens, "settings_restore_shortcuts",
                                 "settings_restore_shortcuts_description", restore));
    stack->addStretch(1);
    return pane;
}

}  // namespace vorsett
