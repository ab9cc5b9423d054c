#include "windows/ui/WelcomeWindowController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "overlay/theme/ui/MistAccessibility.h"
#include "overlay/theme/ui/MistBackgroundView.h"
#include "overlay/theme/ui/MistBadge.h"
#include "overlay/theme/ui/MistFillView.h"
#include "overlay/theme/ui/MistOverlayMiniatureView.h"
#include "overlay/theme/ui/MistStartButton.h"
#include "overlay/theme/ui/MistStepView.h"
#include "overlay/theme/ui/MistSwitch.h"
#include "overlay/theme/ui/MistVerbButton.h"
#include "platform/Confinement.h"
#include "platform/qt/QtConversions.h"
#include "windows/WindowSymbolNames.h"
#include "windows/ui/ElidedLabel.h"
#include "windows/ui/KeyboardFocus.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

// The body starts this far below the top of the window's content.
constexpr int bodyTop = 20;
constexpr Color errorRed = Color::rgb8(215, 58, 73);
// The room below the error line.
constexpr int errorBottomInset = 12;

// A stack without margins of its own around `views`, with `insets` (top,
// left, bottom, right) and `spacing`.
QWidget* insetStack(Qt::Orientation orientation, const QMargins& insets, int spacing) {
    auto* stack = new QWidget();
    auto* layout = orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(stack))
                                               : new QHBoxLayout(stack);
    layout->setContentsMargins(insets);
    layout->setSpacing(spacing);
    return stack;
}

QBoxLayout* boxOf(QWidget* stack) {
    return static_cast<QBoxLayout*>(stack->layout());
}

// A view that takes the free space of a row.
QWidget* flexibleSpacer() {
    auto* spacer = new QWidget();
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return spacer;
}

MistVerbButton* makeWelcomeVerbButton(const QString& title,
                                      std::optional<std::string_view> symbolName) {
    auto* button = new MistVerbButton(
        title, symbolName ? std::optional<std::string>(std::string(*symbolName)) : std::nullopt);
    button->setAccessibleName(title);
    return button;
}

MistBadge* makeBadge(MistBadgeStyle style, const QString& text) {
    auto* badge = new MistBadge();
    badge->style = style;
    badge->label()->setText(text);
    return badge;
}

}  // namespace

WelcomeWindowController::WelcomeWindowController(WelcomeFlow::Dependencies dependencies,
                                                 VisibleFrame visibleFrame,
                                                 VisibleFrame openingArea, QWidget* parent)
    : QWidget(parent, programWindowFlags()),
      flow_(std::make_unique<WelcomeFlow>(std::move(dependencies))),
      visibleFrame_(std::move(visibleFrame)),
      openingArea_(std::move(openingArea)),
      background_(new MistBackgroundView(this)),
      timer_(new QTimer(this)) {
    VORSETT_ASSERT_MAIN_QUEUE();
    setWindowTitle(localizedText("welcome_window_title"));
    setFixedWidth(windowWidth);
    // It takes the focus when opened, so that no control has it at first;
    // Tab does not stop at it.
    setFocusPolicy(Qt::ClickFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background_);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { pollPermissions(); });
    background_->appearanceDidChange = [this] { refreshAppearance(); };
    buildWelcomeContent();
    keepKeyboardFocusPlain(*this);
    refreshState();
}

WelcomeWindowController::~WelcomeWindowController() = default;

void WelcomeWindowController::buildWelcomeContent() {
    auto* layout = new QVBoxLayout(background_);
    layout->setContentsMargins(0, bodyTop, 0, 0);
    layout->setSpacing(0);

    // The steps scroll; the footer below them stays in view.
    bodyScrollView_ = new QScrollArea();
    bodyScrollView_->setObjectName(QStringLiteral("welcome.body-scroll"));
    bodyScrollView_->setFrameShape(QFrame::NoFrame);
    bodyScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyScrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The stack is sized here, at the width it is shown at, so its wrapped
    // texts get the height that width needs.
    bodyScrollView_->setWidgetResizable(false);
    bodyScrollView_->viewport()->setAutoFillBackground(false);
    bodyScrollView_->setAutoFillBackground(false);
    // Not a Tab stop of its own: a stop that shows nothing looks like a lost
    // focus. The controls inside scroll into view as they get the focus, and
    // Page Up and Page Down scroll it from anywhere in the window.
    bodyScrollView_->setFocusPolicy(Qt::NoFocus);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && contentStack_->isAncestorOf(now)) {
            bodyScrollView_->ensureWidgetVisible(now);
        }
    });
    contentStack_ = insetStack(Qt::Vertical, QMargins(), 0);
    QBoxLayout* content = boxOf(contentStack_);
    content->addWidget(buildHeader());
    content->addWidget(buildSteps());

    errorLabel_ = makeTextLabel(QString(), Font::system(12), errorRed, true);
    errorStack_ = insetStack(Qt::Vertical, QMargins(36, 0, 36, errorBottomInset), 0);
    boxOf(errorStack_)->addWidget(errorLabel_);
    content->addWidget(errorStack_);
    settingsRouteLabel_ = makeTextLabel(localizedText("welcome_settings_route"), Font::system(12),
                                        Color::black(), true);
    QWidget* noteStack = insetStack(Qt::Vertical, QMargins(36, 0, 36, 14), 0);
    boxOf(noteStack)->addWidget(settingsRouteLabel_);
    content->addWidget(noteStack);
    content->addStretch(1);
    bodyScrollView_->setWidget(contentStack_);
    // The wash behind shows through the body: the scroll area would fill
    // it with the window's plain colour.
    contentStack_->setAutoFillBackground(false);
    layout->addWidget(bodyScrollView_, 1);

    layout->addWidget(buildFooter());
    refreshAppearance();
}

QWidget* WelcomeWindowController::buildHeader() {
    QWidget* header = insetStack(Qt::Horizontal, QMargins(36, 0, 36, 28), 24);
    QWidget* textColumn = insetStack(Qt::Vertical, QMargins(), 6);
    textColumn->setFixedWidth(292);
    auto* icon = new QLabel();
    icon->setFixedSize(68, 68);
    icon->setPixmap(programIcon().pixmap(QSize(68, 68), devicePixelRatioF()));
    icon->setAccessibleName(QString());
    heading_ = makeTextLabel(QString(), Font::system(24, FontWeight::bold), Color::black(), true);
    setMistAccessibleKind(heading_, MistAccessibleKind::heading);
    introduction_ = makeTextLabel(QString(), Font::system(14), Color::black(), true);
    QBoxLayout* column = boxOf(textColumn);
    column->addWidget(icon);
    column->addSpacing(12);
    column->addWidget(heading_);
    column->addWidget(introduction_);
    column->addStretch(1);
    QBoxLayout* row = boxOf(header);
    row->addWidget(textColumn, 0, Qt::AlignTop);
    auto* miniature = new MistOverlayMiniatureView();
    miniature->setFixedSize(252, 156);
    row->addWidget(miniature, 0, Qt::AlignVCenter);
    return header;
}

QWidget* WelcomeWindowController::buildSteps() {
    QWidget* stepsStack = insetStack(Qt::Vertical, QMargins(16, 0, 16, 16), 2);

    // Accessibility. On X11 windows and keys are read without asking; what
    // the step offers, the accessibility bus, only adds applications' tabs,
    // so it is badged optional, as its text says.
    accessibilityBadge_ = makeBadge(MistBadgeStyle::optional, localizedText("welcome_optional"));
    accessibilityResult_ = makeBadge(MistBadgeStyle::allowed, localizedText("permission_allowed"));
    accessibilityButton_ = makeWelcomeVerbButton(localizedText("welcome_open_accessibility"),
                                                 WindowSymbolNames::externalLink);
    accessibilityButton_->setAccessibleName(localizedText("open_accessibility_settings"));
    connect(accessibilityButton_, &QAbstractButton::clicked, this, [this] {
        flow_->requestAccessibility();
        refreshState();
    });
    retryShortcutCaptureButton_ =
        makeWelcomeVerbButton(localizedText("retry"), WindowSymbolNames::retry);
    connect(retryShortcutCaptureButton_, &QAbstractButton::clicked, this, [this] {
        flow_->retryShortcuts();
        refreshState();
    });
    // The reason the keys could not be taken is read in full: it wraps
    // beside the buttons, which keep their width.
    shortcutCaptureStatus_ = new QLabel(QString::fromStdString(flow_->shortcutCaptureStatus()));
    shortcutCaptureStatus_->setWordWrap(true);
    shortcutCaptureStatus_->setTextFormat(Qt::PlainText);
    QWidget* accessibilityAccessory = insetStack(Qt::Horizontal, QMargins(), 0);
    boxOf(accessibilityAccessory)->addWidget(accessibilityResult_);
    boxOf(accessibilityAccessory)->addWidget(accessibilityButton_);
    accessibilityStep_ =
        new MistStepView(std::string(WindowSymbolNames::accessibilityStep),
                         localizedText("welcome_accessibility_title"),
                         localizedText("welcome_accessibility_description"), accessibilityBadge_,
                         accessibilityAccessory, MistBadgeStyle::optional, nullptr, nullptr, {});

    // Window previews: what screen recording stands for on this desktop.
    previewBadge_ = makeBadge(MistBadgeStyle::optional, localizedText("welcome_optional"));
    previewResult_ = makeBadge(MistBadgeStyle::allowed, localizedText("permission_allowed"));
    previewButton_ = makeWelcomeVerbButton(localizedText("welcome_open_screen_recording"),
                                           WindowSymbolNames::retry);
    previewButton_->setAccessibleName(localizedText("open_screen_recording_settings"));
    connect(previewButton_, &QAbstractButton::clicked, this, [this] {
        flow_->requestScreenRecording();
        refreshState();
    });
    relaunchButton_ = makeWelcomeVerbButton(localizedText("relaunch"), WindowSymbolNames::retry);
    connect(relaunchButton_, &QAbstractButton::clicked, this, [this] {
        flow_->relaunch();
        refreshState();
    });
    previewSwitch_ = new MistSwitch(localizedText("welcome_previews_toggle"));
    connect(previewSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        flow_->setPreviewsEnabled(on);
        refreshState();
    });
    previewToggleLabel_ =
        makeTextLabel(localizedText("welcome_previews_toggle"), Font::system(12.5), Color::black());
    QWidget* previewAccessory = insetStack(Qt::Horizontal, QMargins(), 0);
    boxOf(previewAccessory)->addWidget(previewResult_);
    boxOf(previewAccessory)->addWidget(previewButton_);
    // The switch has a row of its own, at the right edge like the others.
    QWidget* toggleRow = insetStack(Qt::Horizontal, QMargins(), 12);
    boxOf(toggleRow)->addWidget(previewToggleLabel_);
    boxOf(toggleRow)->addWidget(flexibleSpacer(), 1);
    boxOf(toggleRow)->addWidget(previewSwitch_);
    previewStatus_ = new ElidedLabel(QString());
    previewStep_ = new MistStepView(
        std::string(WindowSymbolNames::previewsStep), localizedText("welcome_previews_title"),
        localizedText("welcome_previews_description"), previewBadge_, previewAccessory,
        MistBadgeStyle::optional, toggleRow, previewStatus_, {relaunchButton_});

    // Starting at login.
    launchSwitch_ = new MistSwitch(localizedText("welcome_launch_title"));
    connect(launchSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        flow_->setLaunchAtLogin(on);
        refreshState();
    });
    auto* launchStep = new MistStepView(
        std::string(WindowSymbolNames::launchStep), localizedText("welcome_launch_title"),
        localizedText("welcome_launch_description"), nullptr, launchSwitch_,
        MistBadgeStyle::required, nullptr, nullptr, {});

    // The forward shortcut.
    forwardRecorder_ =
        new ShortcutRecorderControl(flow_->refreshState().forwardShortcut, false, false);
    forwardRecorder_->setAccessibleName(localizedText("shortcut_forward"));
    forwardRecorder_->setMinimumSize(56, 30);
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
    // Keys that cannot be caught are the shortcut's trouble, not
    // accessibility's (which is allowed): the reason and the way to try
    // again sit under the shortcut they are about.
    shortcutStep_ = new MistStepView(
        std::string(WindowSymbolNames::shortcutStep), localizedText("welcome_shortcut_title"),
        localizedText("welcome_shortcut_add_shift"), nullptr, forwardRecorder_,
        MistBadgeStyle::required, nullptr, shortcutCaptureStatus_, {retryShortcutCaptureButton_});

    // Screen-time tools: no one settings page exists for them on Linux, so
    // the step explains where their limits are set instead of opening one.
    screenTimeBadge_ = makeBadge(MistBadgeStyle::setupTip, localizedText("welcome_setup_tip"));
    auto* screenTimeStep = new MistStepView(
        std::string(WindowSymbolNames::screenTimeStep), localizedText("welcome_screen_time_title"),
        localizedText("welcome_screen_time_guidance"), screenTimeBadge_, nullptr,
        MistBadgeStyle::setupTip, nullptr, nullptr, {});

    steps_ = {accessibilityStep_, previewStep_, launchStep, shortcutStep_, screenTimeStep};
    for (MistStepView* step : steps_) {
        boxOf(stepsStack)->addWidget(step);
    }
    return stepsStack;
}

QWidget* WelcomeWindowController::buildFooter() {
    footerStack_ = insetStack(Qt::Vertical, QMargins(), 0);
    footerStack_->setObjectName(QStringLiteral("welcome.footer"));
    footerHairline_ = new MistFillView(std::nullopt, 1.0);
    boxOf(footerStack_)->addWidget(footerHairline_);
    QWidget* row = insetStack(Qt::Horizontal, QMargins(36, 14, 20, 18), 16);
    quitButton_ = makeWelcomeVerbButton(localizedText("menu_quit"), std::nullopt);
    connect(quitButton_, &QAbstractButton::clicked, this, [this] {
        if (quitRequested) {
            quitRequested();
        }
    });
    settingsButton_ = makeWelcomeVerbButton(localizedText("menu_settings"), std::nullopt);
    connect(settingsButton_, &QAbstractButton::clicked, this, [this] {
        if (settingsRequested) {
            settingsRequested();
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
    boxOf(row)->addWidget(quitButton_);
    boxOf(row)->addWidget(flexibleSpacer(), 1);
    boxOf(row)->addWidget(settingsButton_);
    boxOf(row)->addWidget(startButton_);
    boxOf(footerStack_)->addWidget(row);
    return footerStack_;
}

void WelcomeWindowController::refreshAppearance() {
    // The welcome is always drawn in the mist theme, whatever the overlay's.
    const OverlayThemeTokens tokens = windowTokens(*background_);
    setLabelColor(heading_, tokens.primaryText);
    setLabelColor(introduction_, tokens.secondaryText);
    setLabelColor(settingsRouteLabel_, tokens.tertiaryText);
    setLabelColor(previewToggleLabel_, tokens.secondaryText);
    setLabelColor(errorLabel_, readableOnMistSurface(*background_, errorRed));
    for (MistBadge* badge : {accessibilityResult_, previewResult_, screenTimeBadge_}) {
        badge->setTokens(tokens);
    }
    footerHairline_->setColor(tokens.hairline);
    for (MistStepView* step : steps_) {
        step->tokens = tokens;
        step->updateAppearance();
    }
    for (MistHoverButton* button : std::initializer_list<MistHoverButton*>{
             accessibilityButton_, retryShortcutCaptureButton_, previewButton_, relaunchButton_,
             settingsButton_, quitButton_, startButton_}) {
        button->setTokens(tokens);
    }
    previewSwitch_->setTokens(tokens);
    launchSwitch_->setTokens(tokens);
    styleShortcutRecorder(*forwardRecorder_, tokens);
}

void WelcomeWindowController::refreshState() {
    VORSETT_ASSERT_MAIN_QUEUE();
    QWidget* focused = focusWidget();
    const WelcomeState state = flow_->refreshState();
    accessibilityButton_->setVisible(state.accessibilityButtonShown);
    // The capture status and its retry button, under the shortcut.
    if (QWidget* row = shortcutStep_->actionRow()) {
        row->setVisible(state.accessibilityActionRowShown);
    }
    const QString captureStatus = QString::fromStdString(flow_->shortcutCaptureStatus());
    shortcutCaptureStatus_->setText(captureStatus);
    shortcutCaptureStatus_->setAccessibleDescription(captureStatus);
    accessibilityResult_->setVisible(state.accessibilityResultShown);
    previewResult_->setVisible(state.previewResultShown);
    previewSwitch_->setChecked(state.previewSwitchOn);
    launchSwitch_->setChecked(state.launchSwitchOn);
    if (QWidget* row = previewStep_->actionRow()) {
        row->setVisible(state.previewActionRowShown);
    }
    previewButton_->setVisible(state.previewButtonShown);
    relaunchButton_->setVisible(state.relaunchPending);
    previewStatus_->setText(QString::fromStdString(state.previewStatus));
    // Keys that cannot be caught lift the shortcut's step, where they are
    // explained, rather than accessibility's.
    accessibilityStep_->isLifted = state.accessibilityStepLifted && !state.captureUnavailable;
    shortcutStep_->isLifted = state.captureUnavailable;
    previewStep_->isLifted = state.previewStepLifted;
    accessibilityStep_->updateAppearance();
    shortcutStep_->updateAppearance();
    previewStep_->updateAppearance();
    heading_->setText(localizedText(state.headingKey));
    introduction_->setText(QString::fromStdString(state.introduction));
    startButton_->setEnabled(state.startEnabled);
    const QString error = QString::fromStdString(state.error.value_or(""));
    const bool errorIsNew = state.error.has_value() && error != errorLabel_->text();
    errorLabel_->setText(error);
    errorStack_->setVisible(state.error.has_value());
    if (!forwardRecorder_->recorder().isRecording()) {
        forwardRecorder_->recorder().setShortcut(state.forwardShortcut);
    }
    shortcutStep_->descriptionLabel()->setText(QString::fromStdString(state.shortcutDescription));
    // A control that went away or was disabled gives up the focus.
    if (focused != nullptr && (!focused->isVisibleTo(this) || !focused->isEnabled())) {
        focused->clearFocus();
    }
    fitWindowToContent();
    if (errorIsNew) {
        // The error line sits below the steps; on a short screen the body
        // scrolls, and a refusal the user does not see looks like nothing
        // happened. Scrolled no further than needed, so the control that
        // caused it stays in view where there is room for both.
        contentStack_->layout()->activate();
        bodyScrollView_->ensureWidgetVisible(errorLabel_, 0, errorBottomInset);
    }
}

void WelcomeWindowController::fitWindowToContent() {
    QScrollBar* scroller = bodyScrollView_->verticalScrollBar();
    const int scrolled = std::max(0, scroller->value());
    // Measured at the width they are shown at: wrapped texts are as tall as
    // that width makes them.
    QLayout* content = contentStack_->layout();
    int contentHeight = heightAtWidth(*content, windowWidth);
    const int footerHeight = heightAtWidth(*footerStack_->layout(), windowWidth);
    const int wanted = bodyTop + contentHeight + footerHeight;
    const QRect limit = limitArea();
    const int allowance = windowFrameAllowance(*this);
    fittedFrameAllowance_ = allowance;
    int height = wanted;
    if (limit.isValid()) {
        height = std::min(wanted, limit.height() - allowance);
    }
    // A body taller than its room scrolls, and the scroller takes its width.
    int contentWidth = windowWidth;
    if (height < wanted) {
        contentWidth -= scroller->sizeHint().width();
        contentHeight = heightAtWidth(*content, contentWidth);
    }
    contentStack_->setFixedSize(contentWidth, contentHeight);
    const QPoint framePosition = pos();
    setFixedHeight(std::max(height, 1));
    if (centresWhenFramed_ && isVisible() && limit.isValid() && frameGeometry() != geometry()) {
        // Just opened and now framed: in the middle of the area, title bar
        // included.
        centresWhenFramed_ = false;
        const QSize frame = frameGeometry().size();
        move(limit.left() + std::max(0, (limit.width() - frame.width()) / 2),
             limit.top() + std::max(0, (limit.height() - frame.height()) / 2));
    } else if (isVisible() && limit.isValid()) {
        // The top edge stays unless the window would leave the area.
        const QRect frame = frameGeometry();
        const int x = std::clamp(frame.x(), limit.left(),
                                 std::max(limit.left(), limit.right() + 1 - frame.width()));
        const int y =
            std::max(limit.top(), std::min(framePosition.y(), limit.bottom() + 1 - frame.height()));
        move(x, y);
    } else if (isVisible()) {
        move(framePosition);
    }
    layout()->activate();
    scroller->setValue(std::min(scrolled, scroller->maximum()));
}

void WelcomeWindowController::showWindow(Focus focus) {
    VORSETT_ASSERT_MAIN_QUEUE();
    flow_->didOpen();
    const bool wasVisible = isVisible();
    if (!wasVisible) {
        openedIn_ = windowOpeningArea(*this, openingArea_, visibleFrame_);
        // Opened again, it starts at its heading, as it did the first time,
        // not where the user had scrolled to before closing it.
        bodyScrollView_->verticalScrollBar()->setValue(0);
    }
    refreshState();
    setAttribute(Qt::WA_ShowWithoutActivating, focus == Focus::leave);
    show();
    if (!wasVisible) {
        centresWhenFramed_ = true;
        const QRect limit = limitArea();
        if (limit.isValid()) {
            const QSize frame = frameGeometry().size();
            const int top =
                limit.top() +
                std::max(0, (limit.height() - height() - windowFrameAllowance(*this)) / 2);
            move(limit.left() + std::max(0, (limit.width() - frame.width()) / 2), top);
        }
    }
    if (focus == Focus::take) {
        bringToFront(*this);
    }
    // Nothing is focused at first: Return finishes, Tab starts at the top.
    // The window holds the focus itself; with none, the toolkit would hand
    // it to the first control (a switch, ringed) once the window is active.
    setFocus(Qt::OtherFocusReason);
    timer_->start();
    pollPermissions();
}

QRect WelcomeWindowController::limitArea() const {
    // Until the window manager has placed it, the window's screen is the one
    // the toolkit assumed, not the display it opens on.
    if (openedIn_.isValid() &&
        (centresWhenFramed_ || !isVisible() || openedIn_.contains(frameGeometry().center()))) {
        return openedIn_;
    }
    return windowLimitArea(*this, visibleFrame_);
}

void WelcomeWindowController::pollPermissions() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (flow_->poll()) {
        refreshState();
    }
}

void WelcomeWindowController::keyPressEvent(QKeyEvent* event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == 0;
    if (event->key() == Qt::Key_Escape && plain) {
        close();
        return;
    }
    // Keys no control took: the body scrolls by a page.
    if ((event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) && plain) {
        QScrollBar* scroller = bodyScrollView_->verticalScrollBar();
        scroller->triggerAction(event->key() == Qt::Key_PageUp
                                    ? QAbstractSlider::SliderPageStepSub
                                    : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    QWidget::keyPressEvent(event);
}

void WelcomeWindowController::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    refitForFrame();
}

void WelcomeWindowController::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        refitForFrame();
    }
}

void WelcomeWindowController::refitForFrame() {
    // A window manager frames the window once it is shown, and says so by
    // moving or activating it; a title bar other than the room kept for it
    // would push the window off the screen or leave a gap.
    if (isVisible() && windowFrameAllowance(*this) != fittedFrameAllowance_) {
        QTimer::singleShot(0, this, [this] { fitWindowToContent(); });
    }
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
