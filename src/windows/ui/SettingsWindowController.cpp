#include "windows/ui/SettingsWindowController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "overlay/theme/ui/MistSwitch.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Confinement.h"
#include "platform/Strings.h"
#include "windows/LaunchAtLoginChoice.h"
#include "windows/WindowSymbolNames.h"
#include "windows/ui/KeyboardFocus.h"
#include "windows/ui/PaneSegmentButton.h"
#include "windows/ui/SettingsRows.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

// Between the pane selector and the pane.
constexpr int selectorSpacing = 24;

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

SettingsWindowController::SettingsWindowController(Dependencies dependencies, QWidget* parent)
    : QWidget(parent, programWindowFlags()),
      dependencies_(std::move(dependencies)),
      settings_(*dependencies_.settings),
      captures_(settings_),
      paneControl_(new QButtonGroup(this)),
      rootStack_(new QVBoxLayout()),
      paneScroll_(new QScrollArea()),
      messageLabel_(new QLabel()),
      digitConflictButton_(new QPushButton()),
      permissionTimer_(new QTimer(this)),
      hasScreenRecordingPermissionAtLaunch_(dependencies_.screenRecordingAtLaunch.value_or(
          dependencies_.permissions->isScreenRecordingGranted())),
      lastScreenRecordingState_(hasScreenRecordingPermissionAtLaunch_) {
    VORSETT_ASSERT_MAIN_QUEUE();
    permissionTimer_->setInterval(1000);
    connect(permissionTimer_, &QTimer::timeout, this, [this] { pollPermissions(); });
    setWindowTitle(localizedText("settings_window_title"));
    setFixedWidth(windowWidth);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* selector = new QHBoxLayout();
    selectorRow_ = selector;
    selector->setContentsMargins(24, 12, 24, 0);
    selector->setSpacing(0);
    for (SettingsPane pane : allSettingsPanes) {
        auto* segment = new PaneSegmentButton(localizedText(paneTitleKey(pane)));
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
    outer->addSpacing(selectorSpacing);
    // On a screen too short for a pane, the pane scrolls below the selector.
    paneScroll_->setFrameShape(QFrame::NoFrame);
    paneScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paneScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    paneScroll_->setWidgetResizable(false);
    paneScroll_->viewport()->setAutoFillBackground(false);
    // Not a Tab stop of its own: a stop that shows nothing looks like a lost
    // focus. The controls inside scroll into view as they get the focus, and
    // the page keys scroll it from anywhere in the window.
    paneScroll_->setFocusPolicy(Qt::NoFocus);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && paneScroll_->widget()->isAncestorOf(now)) {
            paneScroll_->ensureWidgetVisible(now);
        }
    });
    auto* body = new QWidget();
    body->setLayout(rootStack_);
    rootStack_->setContentsMargins(24, 0, 24, 24);
    rootStack_->setSpacing(16);
    paneScroll_->setWidget(body);
    body->setAutoFillBackground(false);
    outer->addWidget(paneScroll_, 1);

    // Messages carry other programs' error texts: shown as they stand.
    messageLabel_->setTextFormat(Qt::PlainText);
    messageLabel_->setWordWrap(true);
    setLabelColor(messageLabel_, readableOnWindow(*this, settingsErrorColor));
    messageLabel_->hide();
    digitConflictButton_->setText(localizedText("settings_edit_number_keys"));
    digitConflictButton_->hide();
    connect(digitConflictButton_, &QPushButton::clicked, this, [this] { showShortcuts(); });
    rootStack_->addWidget(messageLabel_);
    rootStack_->addWidget(digitConflictButton_, 0, Qt::AlignLeft);

    keepKeyboardFocusPlain(*this);
    refreshControls();
    selectPane(SettingsPane::general);
}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::showWindow(std::optional<QRect> openedFrom) {
    VORSETT_ASSERT_MAIN_QUEUE();
    clearMessage();
    // The login item's status is shown afresh, an approval message included.
    lastLaunchAtLoginStatus_.reset();
    refreshControls();
    if (!isVisible()) {
        placeForOpening(openedFrom);
    }
    show();
    bringToFront(*this);
    // The poll's first tick runs at once, so the rows are current when seen.
    pollPermissions();
    permissionTimer_->start();
}

void SettingsWindowController::pollPermissions() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const bool screenRecording = dependencies_.permissions->isScreenRecordingGranted();
    // Window capture granted while running reaches only a new process.
    if (screenRecording && !lastScreenRecordingState_) {
        settings_.defaults().set(AppSettings::Key::screenRecordingRelaunchPending, true);
    }
    const bool changed = screenRecording != lastScreenRecordingState_;
    lastScreenRecordingState_ = screenRecording;
    refreshPermissionStatus();
    refreshLaunchAtLoginStatus();
    followKeyboardLayout();
    if (selectedPane_ == SettingsPane::apps && isVisible() && updateDiscordServerIconStatus()) {
        fitWindowToContent();
    }
    if (changed && Installed<AccessibilityAnnouncer>::isInstalled()) {
        announceForAccessibility(localizedString(screenRecording ? "screen_recording_granted"
                                                                 : "screen_recording_missing"));
    }
}

void SettingsWindowController::followKeyboardLayout() {
    // The toolkit does not say when the user switches keyboard layouts on
    // X11, so the poll looks: a key shown with another label than the
    // layout gives it now means the layout changed, and the pane is built
    // again with the labels of the new one, as the switcher's hints are. Not
    // while a key is being recorded, which a rebuild would end.
    for (ShortcutRecorderControl* recorder : recorders_) {
        if (recorder->recorder().isRecording()) {
            return;
        }
    }
    for (ShortcutRecorderControl* recorder : recorders_) {
        const std::optional<KeyboardShortcut>& shown = recorder->recorder().shortcut();
        if (!shown) {
            continue;
        }
        const std::optional<KeyboardShortcut> now = KeyboardShortcut::fromStored(*shown);
        if (now && now->keyLabel != shown->keyLabel) {
            rebuildSelectedPaneLater();
            return;
        }
    }
}

void SettingsWindowController::refreshPermissionStatus() {
    VORSETT_ASSERT_MAIN_QUEUE();
    PermissionProviding& permissions = *dependencies_.permissions;
    const bool accessibility = permissions.isAccessibilityGranted();
    const bool captureFailure = accessibility && dependencies_.shortcutCaptureUnavailable &&
                                dependencies_.shortcutCaptureUnavailable();
    // The accessibility bus comes and goes while the window is open; what
    // the pane says of it follows, as the failure row does.
    const bool tabsReasonChanged = tabsUnavailableReason() != shownTabsUnavailableReason_;
    if (captureFailure != showsShortcutCaptureFailure_ || tabsReasonChanged) {
        showsShortcutCaptureFailure_ = captureFailure;
        if ((selectedPane_ == SettingsPane::general || selectedPane_ == SettingsPane::keyboard) &&
            paneView_ != nullptr) {
            // The failure comes or goes with a new pane: the general pane's
            // row, the note under the shortcut in the keyboard pane.
            selectPane(selectedPane_);
        }
    }
    const bool screenRecording = permissions.isScreenRecordingGranted();
    const auto showStatus = [](bool granted, QLabel* image, QLabel* label) {
        if (image != nullptr) {
            image->setVisible(granted);
        }
        if (label != nullptr) {
            label->setVisible(granted);
        }
    };
    showStatus(accessibility, accessibilityStatusImage_, accessibilityStatusLabel_);
    showStatus(screenRecording, screenRecordingStatusImage_, screenRecordingStatusLabel_);
    if (accessibilitySettingsButton_) {
        accessibilitySettingsButton_->setVisible(!accessibility);
    }
    refreshScreenTimeStatus();
    if (screenRecordingButton_) {
        refreshScreenRecordingButton();
    }
    // Statuses shown or hidden change the room the rows' descriptions have:
    // the window follows, so no description loses its last line.
    if (selectedPane_ == SettingsPane::general) {
        fitWindowToContent();
    }
}

std::optional<std::string> SettingsWindowController::tabsUnavailableReason() const {
    return dependencies_.tabsUnavailableReason ? dependencies_.tabsUnavailableReason()
                                               : std::nullopt;
}

void SettingsWindowController::refreshScreenRecordingButton() {
    PermissionProviding& permissions = *dependencies_.permissions;
    const bool screenRecording = permissions.isScreenRecordingGranted();
    UserDefaults& defaults = settings_.defaults();
    const bool relaunchPending =
        defaults.boolForKey(AppSettings::Key::screenRecordingRelaunchPending);
    screenRecordingButton_->setVisible(!screenRecording || relaunchPending);
    // Only a feature that needs window capture makes the relaunch worth it.
    const bool needsCapture = defaults.boolForKey(AppSettings::Key::previewsEnabled) ||
                              (defaults.boolForKey(AppSettings::Key::splitsDiscordByServer) &&
                               defaults.boolForKey(AppSettings::Key::showsDiscordServerIcons));
    const bool offersRelaunch = needsCapture && screenRecording && relaunchPending;
    screenRecordingButton_->setProperty("vorsettRelaunch", offersRelaunch);
    if (offersRelaunch) {
        screenRecordingButton_->setText(localizedText("relaunch"));
        screenRecordingButton_->setAccessibleName(localizedText("relaunch"));
        screenRecordingButton_->setIcon(QIcon());
    } else {
        screenRecordingButton_->setText(localizedText("settings_open_settings"));
        screenRecordingButton_->setAccessibleName(localizedText("open_screen_recording_settings"));
        screenRecordingButton_->setIcon(
            makeSymbolIcon(WindowSymbolNames::externalLink, windowTokens(*this).primaryText, 11));
    }
}

void SettingsWindowController::refreshLaunchAtLoginStatus() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const LaunchAtLoginStatus status = dependencies_.launchAtLogin->status();
    if (status == LaunchAtLoginStatus::requiresApproval) {
        if (launchAtLoginApprovalButton_) {
            launchAtLoginApprovalButton_->show();
        }
        if (launchAtLoginSwitch_) {
            const QSignalBlocker quiet(launchAtLoginSwitch_.data());
            launchAtLoginSwitch_->setChecked(true);
        }
        // Said once when the approval becomes due; an error stays in view.
        if (lastLaunchAtLoginStatus_ != LaunchAtLoginStatus::requiresApproval &&
            messageKind_ != MessageKind::error) {
            showMessage(localizedString("launch_at_login_requires_approval"),
                        MessageKind::approval);
        }
        lastLaunchAtLoginStatus_ = status;
        return;
    }
    lastLaunchAtLoginStatus_ = status;
    if (launchAtLoginApprovalButton_) {
        launchAtLoginApprovalButton_->hide();
    }
    if (launchAtLoginSwitch_) {
        const QSignalBlocker quiet(launchAtLoginSwitch_.data());
        // Before the welcome is completed, the choice it will apply: the
        // welcome's switch shows the same.
        launchAtLoginSwitch_->setChecked(
            launchAtLoginShownOn(*dependencies_.launchAtLogin, settings_.defaults()));
    }
    if (messageKind_ == MessageKind::approval) {
        clearMessage();
    }
}

void SettingsWindowController::changeLaunchAtLogin(bool on) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (std::optional<std::string> error = dependencies_.launchAtLogin->setEnabled(on)) {
        // The stored choice stays; the switch goes back to it.
        if (launchAtLoginSwitch_) {
            const QSignalBlocker quiet(launchAtLoginSwitch_.data());
            launchAtLoginSwitch_->setChecked(
                settings_.defaults().boolForKey(AppSettings::Key::launchAtLogin));
        }
        showMessage(localizedFormat("launch_at_login_error", *error), MessageKind::error);
    } else {
        settings_.defaults().set(AppSettings::Key::launchAtLogin, on);
        clearMessage();
        refreshLaunchAtLoginStatus();
    }
    if (settingsDidChange) {
        settingsDidChange();
    }
}

void SettingsWindowController::openScreenRecordingSettings() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (screenRecordingButton_ && screenRecordingButton_->property("vorsettRelaunch").toBool()) {
        relaunch();
        return;
    }
    if (!dependencies_.permissions->isScreenRecordingGranted()) {
        settings_.defaults().set(AppSettings::Key::screenRecordingRelaunchPending, true);
    }
    dependencies_.permissions->requestScreenRecording();
}

void SettingsWindowController::relaunch() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!dependencies_.relaunch) {
        reportRelaunchError(localizedString("relaunch_unsupported"));
        return;
    }
    // This instance ends when the new one starts; only a failure comes back.
    dependencies_.relaunch([window = QPointer<SettingsWindowController>(this)](
                               const std::optional<std::string>& error) {
        if (error && window) {
            window->reportRelaunchError(*error);
        }
    });
}

void SettingsWindowController::reportRelaunchError(const std::string& error) {
    VORSETT_ASSERT_MAIN_QUEUE();
    showMessage(localizedFormat("relaunch_error", error), MessageKind::error);
}

void SettingsWindowController::retryShortcuts() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (dependencies_.retryShortcutCapture) {
        dependencies_.retryShortcutCapture();
    }
    pollPermissions();
}

void SettingsWindowController::resetOverlayGeometry() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // An empty geometry removes the stored key, so every part is the default.
    settings_.setOverlayGeometry(OverlayGeometry{});
    refreshControls();
    if (settingsDidChange) {
        settingsDidChange();
    }
}

void SettingsWindowController::stopShortcutRecording() {
    VORSETT_ASSERT_MAIN_QUEUE();
    for (ShortcutRecorderControl* recorder : recorders_) {
        recorder->recorder().stopRecording();
    }
}

void SettingsWindowController::refreshControls() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // The keyboard and applications panes read the settings when built; the
    // others are rebuilt too, so every control shows what is stored now.
    if (paneView_ != nullptr) {
        selectPane(selectedPane_);
    }
}

void SettingsWindowController::selectPane(SettingsPane pane) {
    VORSETT_ASSERT_MAIN_QUEUE();
    stopShortcutRecording();
    const QPoint topLeft = pos();
    // A pane rebuilt in place (after a change from one of its own controls)
    // keeps the focus where the user had it.
    const std::optional<FocusedControl> focused =
        pane == selectedPane_ ? focusedPaneControl() : std::nullopt;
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
    if (pane == SettingsPane::general) {
        refreshPermissionStatus();
        refreshLaunchAtLoginStatus();
    }
    fitWindowToContent();
    if (isVisible()) {
        // Its top-left corner stays, unless the window would leave the
        // screen.
        keepWithinScreen(topLeft);
    }
    if (focused) {
        restoreFocus(*focused);
    }
}

void SettingsWindowController::fitWindowToContent() {
    if (paneView_ != nullptr) {
        paneView_->show();
    }
    QWidget* body = paneScroll_->widget();
    QScrollBar* scroller = paneScroll_->verticalScrollBar();
    const int scrolled = scroller->value();
    // Wrapped descriptions are as tall as the fixed width makes them.
    int bodyHeight = heightAtWidth(*rootStack_, windowWidth);
    // Above the pane: the selector row with its margins, and the space below it.
    const int selectorHeight = heightAtWidth(*selectorRow_, windowWidth) + selectorSpacing;
    const int wanted = selectorHeight + bodyHeight;
    const QRect limit = windowLimitArea(*this, dependencies_.visibleFrame);
    int height = wanted;
    if (limit.isValid()) {
        height = std::min(wanted, heightLimit(limit));
    }
    int bodyWidth = windowWidth;
    if (height < wanted) {
        // The scroller takes its width from the pane's.
        bodyWidth -= scroller->sizeHint().width();
        bodyHeight = heightAtWidth(*rootStack_, bodyWidth);
    }
    body->setFixedSize(bodyWidth, bodyHeight);
    setFixedHeight(std::max(height, 1));
    scroller->setValue(std::min(scrolled, scroller->maximum()));
    if (isVisible() && frameGeometry() != geometry()) {
        // Grown, or framed by a title bar other than the room kept for it:
        // the top edge stays unless the bottom would leave the screen.
        keepWithinScreen(pos());
    }
}

void SettingsWindowController::keepWithinScreen(QPoint topLeft) {
    const QRect limit = windowLimitArea(*this, dependencies_.visibleFrame);
    move(limit.isValid() ? positionWithin(QRect(topLeft, frameGeometry().size()), limit) : topLeft);
}

void SettingsWindowController::refreshResetGeometryButton() {
    // Nothing to reset while every part is the default; the overlay may have
    // been moved or resized since the window was last looked at.
    if (resetOverlayGeometryButton_) {
        resetOverlayGeometryButton_->setEnabled(!settings_.overlayGeometry().isEmpty());
    }
}

void SettingsWindowController::rebuildSelectedPaneLater(std::function<void()> then) {
    QTimer::singleShot(0, this, [this, then = std::move(then)] {
        selectPane(selectedPane_);
        if (then) {
            then();
        }
    });
}

bool SettingsWindowController::accept(const ShortcutCaptures::Outcome& outcome) {
    if (!outcome.accepted) {
        if (outcome.messageKey) {
            showMessage(localizedString(*outcome.messageKey), MessageKind::error);
        }
        // The way to the number keys answers the digit conflict alone; under any
        // other refusal it would lead away from what needs changing.
        digitConflictButton_->setVisible(outcome.digitConflict);
        fitWindowToContent();
        return false;
    }
    if (outcome.reverseTieChanged) {
        shortcutPaneNeedsRefresh_ = true;
    }
    settingsChanged();
    return true;
}

void SettingsWindowController::settingsChanged() {
    clearMessage();
    if (settingsDidChange) {
        settingsDidChange();
    }
}

void SettingsWindowController::notifyTabPresentationAndSettings() {
    if (tabPresentationDidChange) {
        tabPresentationDidChange();
    }
    if (settingsDidChange) {
        settingsDidChange();
    }
}

void SettingsWindowController::showMessage(const std::string& text, MessageKind kind) {
    // A new message replaces the digit conflict's; its button goes with it.
    digitConflictButton_->hide();
    const QString shown = QString::fromStdString(text);
    // The same text once more is not news: nothing is said again.
    if (!messageLabel_->isHidden() && messageLabel_->text() == shown) {
        return;
    }
    messageLabel_->setText(shown);
    messageLabel_->show();
    messageKind_ = kind;
    if (Installed<AccessibilityAnnouncer>::isInstalled()) {
        announceForAccessibility(text);
    }
    fitWindowToContent();
}

void SettingsWindowController::clearMessage() {
    messageLabel_->clear();
    messageLabel_->hide();
    messageKind_.reset();
    digitConflictButton_->hide();
    fitWindowToContent();
}

void SettingsWindowController::keyPressEvent(QKeyEvent* event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    // Escape alone closes; with a modifier it is left to the focused control.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        close();
        return;
    }
    // Page keys no control took (the pane selector's, a drop-down's): the
    // pane scrolls by a page.
    if ((event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) &&
        (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        paneScroll_->verticalScrollBar()->triggerAction(event->key() == Qt::Key_PageUp
                                                            ? QAbstractSlider::SliderPageStepSub
                                                            : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsWindowController::closeEvent(QCloseEvent* event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    stopShortcutRecording();
    permissionTimer_->stop();
    QWidget::closeEvent(event);
}

void SettingsWindowController::changeEvent(QEvent* event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            refreshResetGeometryButton();
            if (awaitsFrame_ && frameGeometry() != geometry()) {
                // First framed: a title bar other than the room kept for it
                // may have pushed an edge off the screen.
                awaitsFrame_ = false;
                keepWithinScreen(pos());
            }
        } else {
            stopShortcutRecording();
        }
    }
    if (event->type() == QEvent::PaletteChange) {
        setLabelColor(messageLabel_, readableOnWindow(*this, settingsErrorColor));
        if (paneView_ != nullptr) {
            rebuildSelectedPaneLater();
        }
    }
}

}  // namespace vorsett
