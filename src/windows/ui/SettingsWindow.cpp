#include "windows/ui/SettingsWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "overlay/theme/ui/MistSwitch.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Strings.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

const char* paneTitleKey(SettingsPane pane) {
    switch (pane) {
        case SettingsPane::general:
            return "settings_general";
        case SettingsPane::keyboard:
            return "settings_shortcuts_tab";
        case SettingsPane::appearance:
            return "settings_appearance";
        case SettingsPane::apps:
            return "settings_apps";
    }
    return "settings_general";
}

}  // namespace

SettingsWindow::SettingsWindow(Dependencies dependencies, QWidget* parent)
    : QWidget(parent, Qt::Window),
      dependencies_(std::move(dependencies)),
      settings_(*dependencies_.settings),
      captures_(settings_),
      paneControl_(new QButtonGroup(this)),
      rootStack_(new QVBoxLayout()),
      messageLabel_(new QLabel()),
      digitConflictButton_(new QPushButton()),
      permissionTimer_(new QTimer(this)) {
    permissionTimer_->setInterval(1000);
    connect(permissionTimer_, &QTimer::timeout, this, [this] { pollPermissions(); });
    setWindowTitle(localizedText("settings_window_title"));
    setFixedWidth(windowWidth);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 12, 24, 24);
    outer->setSpacing(0);
    auto* selector = new QHBoxLayout();
    selector->setSpacing(0);
    for (SettingsPane pane : allSettingsPanes) {
        auto* segment = new QPushButton(localizedText(paneTitleKey(pane)));
        segment->setCheckable(true);
        segment->setFixedWidth(148);
        paneControl_->addButton(segment, static_cast<int>(pane));
        selector->addWidget(segment);
    }
    selector->addStretch(1);
    paneControl_->setExclusive(true);
    connect(paneControl_, &QButtonGroup::idClicked, this, [this](int id) {
        // Only the four segments exist; anything else is ignored.
        if (id >= 0 && id < static_cast<int>(allSettingsPanes.size())) {
            selectPane(allSettingsPanes[static_cast<std::size_t>(id)]);
        }
    });
    outer->addLayout(selector);
    outer->addSpacing(24);
    outer->addLayout(rootStack_);
    rootStack_->setSpacing(16);

    messageLabel_->setWordWrap(true);
    setLabelColor(messageLabel_, Color::rgb8(215, 58, 73));
    messageLabel_->hide();
    digitConflictButton_->setText(localizedText("settings_edit_number_keys"));
    digitConflictButton_->hide();
    connect(digitConflictButton_, &QPushButton::clicked, this, [this] {
        clearMessage();
        selectPane(SettingsPane::keyboard);
    });
    rootStack_->addWidget(messageLabel_);
    rootStack_->addWidget(digitConflictButton_, 0, Qt::AlignLeft);

    refreshControls();
    selectPane(SettingsPane::general);
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::showWindow() {
    clearMessage();
    refreshControls();
    const bool wasVisible = isVisible();
    show();
    if (!wasVisible && screen() != nullptr && !property("vorsettPlaced").toBool()) {
        // Centred once; later the window stays where the user put it.
        setProperty("vorsettPlaced", true);
        move(screen()->availableGeometry().center() - rect().center());
    }
    raise();
    activateWindow();
    lastAccessibility_ = dependencies_.permissions->isAccessibilityGranted();
    lastScreenRecording_ = dependencies_.permissions->isScreenRecordingGranted();
    permissionTimer_->start();
}

void SettingsWindow::pollPermissions() {
    const bool accessibility = dependencies_.permissions->isAccessibilityGranted();
    const bool screenRecording = dependencies_.permissions->isScreenRecordingGranted();
    if (accessibility == lastAccessibility_ && screenRecording == lastScreenRecording_) {
        return;
    }
    lastAccessibility_ = accessibility;
    lastScreenRecording_ = screenRecording;
    if (selectedPane_ == SettingsPane::general) {
        selectPane(SettingsPane::general);
    }
}

void SettingsWindow::stopShortcutRecording() {
    for (ShortcutRecorderControl* recorder : recorders_) {
        recorder->recorder().stopRecording();
    }
}

void SettingsWindow::refreshControls() {
    // The keyboard and applications panes read the settings when built; the
    // others are rebuilt too, so every control shows what is stored now.
    if (paneView_ != nullptr) {
        selectPane(selectedPane_);
    }
}

void SettingsWindow::selectPane(SettingsPane pane) {
    stopShortcutRecording();
    const QPoint topLeft = pos();
    QWidget* view = nullptr;
    recorders_.clear();
    switches_.clear();
    switch (pane) {
        case SettingsPane::general:
            view = makeGeneralPane();
            break;
        case SettingsPane::keyboard:
            shortcutPaneNeedsRefresh_ = false;
            view = makeKeyboardPane();
            break;
        case SettingsPane::appearance:
            view = makeAppearancePane();
            break;
        case SettingsPane::apps:
            view = makeApplicationsPane();
            break;
    }
    if (paneView_ != nullptr) {
        rootStack_->removeWidget(paneView_);
        paneView_->hide();
        // Later: the pane may be rebuilt from inside one of its own controls.
        paneView_->deleteLater();
    }
    paneView_ = view;
    rootStack_->insertWidget(0, paneView_);
    selectedPane_ = pane;
    paneControl_->button(static_cast<int>(pane))->setChecked(true);
    fitWindowToContent();
    if (isVisible()) {
        move(topLeft);
    }
}

void SettingsWindow::fitWindowToContent() {
    if (paneView_ != nullptr) {
        paneView_->show();
    }
    layout()->activate();
    // Wrapped descriptions are as tall as the fixed width makes them.
    QLayout* root = layout();
    setFixedHeight(root->hasHeightForWidth() ? root->heightForWidth(windowWidth)
                                             : root->sizeHint().height());
}

void SettingsWindow::rebuildSelectedPaneLater() {
    QTimer::singleShot(0, this, [this] { selectPane(selectedPane_); });
}

bool SettingsWindow::accept(const ShortcutCaptures::Outcome& outcome) {
    if (!outcome.accepted) {
        if (outcome.messageKey) {
            showMessage(localizedString(*outcome.messageKey));
        }
        if (outcome.digitConflict) {
            digitConflictButton_->show();
            fitWindowToContent();
        }
        return false;
    }
    if (outcome.reverseTieChanged) {
        shortcutPaneNeedsRefresh_ = true;
    }
    settingsChanged();
    return true;
}

void SettingsWindow::settingsChanged() {
    clearMessage();
    if (settingsDidChange) {
        settingsDidChange();
    }
}

void SettingsWindow::showMessage(const std::string& text) {
    messageLabel_->setText(QString::fromStdString(text));
    messageLabel_->show();
    if (Installed<AccessibilityAnnouncer>::isInstalled()) {
        announceForAccessibility(text);
    }
    fitWindowToContent();
}

void SettingsWindow::clearMessage() {
    messageLabel_->clear();
    messageLabel_->hide();
    digitConflictButton_->hide();
    fitWindowToContent();
}

ShortcutRecorderControl* SettingsWindow::recorderNamed(const std::string& accessibleName) const {
    for (ShortcutRecorderControl* recorder : recorders_) {
        if (recorder->accessibleName().toStdString() == accessibleName) {
            return recorder;
        }
    }
    return nullptr;
}

MistSwitch* SettingsWindow::switchNamed(const std::string& accessibleName) const {
    for (MistSwitch* control : switches_) {
        if (control->accessibleName().toStdString() == accessibleName) {
            return control;
        }
    }
    return nullptr;
}

ShortcutRecorderControl* SettingsWindow::makeRecorder(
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

MistSwitch* SettingsWindow::makeSwitch(const std::string& nameKey, bool on,
                                       std::function<void(bool)> changed) {
    auto* control = new MistSwitch(localizedText(nameKey));
    control->setChecked(on);
    control->setTokens(windowTokens(*this));
    connect(control, &MistSwitch::toggled, this, std::move(changed));
    switches_.push_back(control);
    return control;
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    // Escape alone closes; with a modifier it is left to the focused control.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    stopShortcutRecording();
    permissionTimer_->stop();
    QWidget::closeEvent(event);
}

void SettingsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        stopShortcutRecording();
    }
    if (event->type() == QEvent::PaletteChange && paneView_ != nullptr) {
        rebuildSelectedPaneLater();
    }
}

}  // namespace vorsett
