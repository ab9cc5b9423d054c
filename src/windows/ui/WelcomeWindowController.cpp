#include "windows/ui/WelcomeWindowController.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "overlay/theme/ui/MistBackgroundView.h"
#include "overlay/theme/ui/MistBadge.h"
#include "overlay/theme/ui/MistStartButton.h"
#include "overlay/theme/ui/MistStepView.h"
#include "overlay/theme/ui/MistSwitch.h"
#include "overlay/theme/ui/MistVerbButton.h"
#include "platform/Confinement.h"
#include "platform/Strings.h"
#include "windows/WindowSymbolNames.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

WelcomeWindowController::WelcomeWindowController(WelcomeFlow::Dependencies dependencies,
                                                 QWidget* parent)
    : QWidget(parent, Qt::Window),
      flow_(std::make_unique<WelcomeFlow>(std::move(dependencies))),
      background_(new MistBackgroundView(this)),
      timer_(new QTimer(this)) {
    VORSETT_ASSERT_MAIN_QUEUE();
    setWindowTitle(localizedText("welcome_window_title"));
    setFixedWidth(windowWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background_);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { pollPermissions(); });
    background_->appearanceDidChange = [this] { applyTokens(); };
    buildContent();
    applyTokens();
}

WelcomeWindowController::~WelcomeWindowController() = default;

void WelcomeWindowController::buildContent() {
    auto* stack = new QVBoxLayout(background_);
    stack->setContentsMargins(32, 28, 32, 20);
    stack->setSpacing(12);
    heading_ = new QLabel();
    QFont headingFont = heading_->font();
    headingFont.setPointSizeF(20);
    headingFont.setWeight(QFont::Bold);
    heading_->setFont(headingFont);
    introduction_ = new QLabel();
    introduction_->setWordWrap(true);
    stack->addWidget(heading_);
    stack->addWidget(introduction_);

    accessibilityBadge_ = new MistBadge();
    accessibilityBadge_->label()->setText(localizedText("welcome_required"));
    accessibilityBadge_->style = MistBadgeStyle::required;
    accessibilityButton_ =
        new MistVerbButton(localizedText("welcome_open_accessibility"), std::nullopt);
    connect(accessibilityButton_, &QAbstractButton::clicked, this, [this] {
        flow_->requestAccessibility();
        refreshState();
    });
    retryButton_ =
        new MistVerbButton(localizedText("welcome_retry"), std::string(WindowSymbolNames::retry));
    connect(retryButton_, &QAbstractButton::clicked, this, [this] {
        flow_->retryShortcuts();
        refreshState();
    });
    accessibilityStatus_ = new QLabel(localizedText("welcome_capture_status"));
    accessibilityStep_ =
        new MistStepView(std::string(WindowSymbolNames::accessibilityStep),
                         localizedText("welcome_accessibility_title"),
                         localizedText("welcome_accessibility_description"), accessibilityBadge_,
                         accessibilityButton_, MistBadgeStyle::required, nullptr,
                         accessibilityStatus_, {retryButton_});
    stack->addWidget(accessibilityStep_);

    previewBadge_ = new MistBadge();
    previewBadge_->label()->setText(localizedText("welcome_optional"));
    previewBadge_->style = MistBadgeStyle::optional;
    previewSwitch_ = new MistSwitch(localizedText("welcome_previews_toggle"));
    connect(previewSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        flow_->setPreviewsEnabled(on);
        refreshState();
    });
    previewButton_ =
        new MistVerbButton(localizedText("welcome_open_screen_recording"), std::nullopt);
    connect(previewButton_, &QAbstractButton::clicked, this, [this] {
        flow_->requestScreenRecording();
        refreshState();
    });
    relaunchButton_ = new MistVerbButton(localizedText("welcome_relaunch"), std::nullopt);
    connect(relaunchButton_, &QAbstractButton::clicked, this, [this] {
        flow_->relaunch();
        refreshState();
    });
    auto* previewAccessory = new QWidget();
    auto* previewLine = new QHBoxLayout(previewAccessory);
    previewLine->setContentsMargins(0, 0, 0, 0);
    previewLine->addWidget(previewButton_);
    previewLine->addWidget(previewSwitch_);
    previewStatus_ = new QLabel();
    previewStep_ = new MistStepView(
        std::string(WindowSymbolNames::previewsStep), localizedText("welcome_previews_title"),
        localizedText("welcome_previews_description"), previewBadge_, previewAccessory,
        MistBadgeStyle::optional, nullptr, previewStatus_, {relaunchButton_});
    stack->addWidget(previewStep_);

    forwardRecorder_ =
        new ShortcutRecorderControl(flow_->refreshState().forwardShortcut, false, false);
    forwardRecorder_->setAccessibleName(localizedText("shortcut_forward"));
    forwardRecorder_->setFixedWidth(120);
    forwardRecorder_->recorder().setCaptureHandler(
        [this](const std::optional<KeyboardShortcut>& candidate) {
            const bool accepted = flow_->captureForwardShortcut(candidate);
            // Refreshed after the recorder took (or kept) its shortcut.
            QTimer::singleShot(0, this, [this] { refreshState(); });
            return accepted;
        });
    forwardRecorder_->recorder().setRecordingStateHandler([this](bool recording) {
        if (shortcutCaptureDidChange) {
            shortcutCaptureDidChange(recording ? forwardRecorder_ : nullptr);
        }
    });
    shortcutStep_ = new MistStepView(
        std::string(WindowSymbolNames::shortcutStep), localizedText("welcome_shortcut_title"),
        QString(), nullptr, forwardRecorder_, MistBadgeStyle::setupTip, nullptr, nullptr, {});
    stack->addWidget(shortcutStep_);

    launchSwitch_ = new MistSwitch(localizedText("welcome_launch_title"));
    connect(launchSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        flow_->setLaunchAtLogin(on);
        refreshState();
    });
    launchStep_ = new MistStepView(std::string(WindowSymbolNames::launchStep),
                                   localizedText("welcome_launch_title"),
                                   localizedText("welcome_launch_description"), nullptr,
                                   launchSwitch_, MistBadgeStyle::setupTip, nullptr, nullptr, {});
    stack->addWidget(launchStep_);

    errorLabel_ = new QLabel();
    errorLabel_->setWordWrap(true);
    stack->addWidget(errorLabel_);
    auto* route = new QLabel(localizedText("welcome_settings_route"));
    route->setObjectName("settingsRoute");
    stack->addWidget(route);

    auto* footer = new QHBoxLayout();
    settingsButton_ = new MistVerbButton(localizedText("welcome_open_settings"), std::nullopt);
    connect(settingsButton_, &QAbstractButton::clicked, this, [this] {
        if (settingsRequested) {
            settingsRequested();
        }
    });
    quitButton_ = new MistVerbButton(localizedText("welcome_quit"), std::nullopt);
    connect(quitButton_, &QAbstractButton::clicked, this, [this] {
        if (quitRequested) {
            quitRequested();
        }
    });
    startButton_ = new MistStartButton(localizedText("welcome_done"), true);
    connect(startButton_, &QAbstractButton::clicked, this, [this] {
        if (flow_->finish()) {
            close();
        } else {
            refreshState();
        }
    });
    footer->addWidget(settingsButton_);
    footer->addWidget(quitButton_);
    footer->addStretch(1);
    footer->addWidget(startButton_);
    stack->addLayout(footer);
}

void WelcomeWindowController::applyTokens() {
    const OverlayThemeTokens tokens = windowTokens(*background_);
    setLabelColor(heading_, tokens.primaryText);
    setLabelColor(introduction_, tokens.secondaryText);
    setLabelColor(errorLabel_, Color::rgb8(215, 58, 73));
    if (auto* route = background_->findChild<QLabel*>("settingsRoute")) {
        setLabelColor(route, tokens.tertiaryText);
    }
    for (MistStepView* step : {accessibilityStep_, previewStep_, shortcutStep_, launchStep_}) {
        step->tokens = tokens;
        step->updateAppearance();
    }
    for (MistHoverButton* button : std::initializer_list<MistHoverButton*>{
             accessibilityButton_, retryButton_, previewButton_, relaunchButton_, settingsButton_,
             quitButton_, startButton_}) {
        button->setTokens(tokens);
    }
    previewSwitch_->setTokens(tokens);
    launchSwitch_->setTokens(tokens);
}

void WelcomeWindowController::refreshState() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const WelcomeState state = flow_->refreshState();
    accessibilityButton_->setVisible(state.accessibilityButtonShown);
    if (QWidget* row = accessibilityStep_->actionRow()) {
        row->setVisible(state.accessibilityActionRowShown);
    }
    accessibilityBadge_->style =
        state.accessibilityResultShown ? MistBadgeStyle::allowed : MistBadgeStyle::required;
    accessibilityBadge_->label()->setText(
        localizedText(state.accessibilityResultShown ? "permission_allowed" : "welcome_required"));
    previewBadge_->style =
        state.previewResultShown ? MistBadgeStyle::allowed : MistBadgeStyle::optional;
    previewBadge_->label()->setText(
        localizedText(state.previewResultShown ? "permission_allowed" : "welcome_optional"));
    previewSwitch_->setChecked(state.previewSwitchOn);
    launchSwitch_->setChecked(state.launchSwitchOn);
    if (QWidget* row = previewStep_->actionRow()) {
        row->setVisible(state.previewActionRowShown);
    }
    previewButton_->setVisible(state.previewButtonShown);
    relaunchButton_->setVisible(state.previewActionRowShown);
    previewStatus_->setText(QString::fromStdString(state.previewStatus));
    accessibilityStep_->isLifted = state.accessibilityStepLifted;
    previewStep_->isLifted = state.previewStepLifted;
    heading_->setText(localizedText(state.headingKey));
    introduction_->setText(QString::fromStdString(state.introduction));
    startButton_->setEnabled(state.startEnabled);
    errorLabel_->setText(QString::fromStdString(state.error.value_or("")));
    errorLabel_->setVisible(state.error.has_value());
    if (!forwardRecorder_->recorder().isRecording()) {
        forwardRecorder_->recorder().setShortcut(state.forwardShortcut);
    }
    shortcutStep_->descriptionLabel()->setText(QString::fromStdString(state.shortcutDescription));
    applyTokens();
    // The height follows the content, the top edge stays, and a screen too
    // short for it gets the window at the screen's height.
    layout()->activate();
    QLayout* root = layout();
    int height =
        root->hasHeightForWidth() ? root->heightForWidth(windowWidth) : root->sizeHint().height();
    if (screen() != nullptr) {
        height = std::min(height, screen()->availableGeometry().height());
    }
    const int top = y();
    setFixedHeight(std::max(height, 1));
    if (isVisible()) {
        move(x(), top);
    }
}

void WelcomeWindowController::showWindow() {
    VORSETT_ASSERT_MAIN_QUEUE();
    flow_->didOpen();
    refreshState();
    const bool wasVisible = isVisible();
    show();
    if (!wasVisible && screen() != nullptr) {
        move(screen()->availableGeometry().center() - rect().center());
    }
    raise();
    activateWindow();
    timer_->start();
    pollPermissions();
}

void WelcomeWindowController::pollPermissions() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (flow_->poll()) {
        refreshState();
    }
}

void WelcomeWindowController::keyPressEvent(QKeyEvent* event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WelcomeWindowController::closeEvent(QCloseEvent* event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!flow_->shouldClose()) {
        // Without accessibility the switcher cannot work: the window stays.
        event->ignore();
        refreshState();
        return;
    }
    forwardRecorder_->recorder().stopRecording();
    timer_->stop();
    flow_->didClose();
    QWidget::closeEvent(event);
}

}  // namespace vorsett
