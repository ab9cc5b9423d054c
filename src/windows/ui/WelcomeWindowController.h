#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "windows/WelcomeFlow.h"
#include "windows/ui/WindowKit.h"

class QLabel;
class QScrollArea;
class QTimer;

namespace vorsett {

class MistBackgroundView;
class MistBadge;
class MistFillView;
class MistStartButton;
class MistStepView;
class MistSwitch;
class MistVerbButton;
class ShortcutRecorderControl;

// The first-run welcome window: a header with the program's icon, a heading
// and a drawing of the overlay; five steps (accessibility, window previews,
// starting at login, the forward shortcut, screen-time tools), each saying
// what it means on this desktop; and a footer with Quit, Settings and Done
// that stays in view while the steps scroll. It re-reads the permissions
// once a second while open; closing it completes the welcome once
// accessibility is on. Every decision is the flow's; the window draws its
// state and keeps itself within the screen's available area. Main thread
// only.
class WelcomeWindowController : public QWidget {
  public:
    // The area the window is kept within; without it, the available area of
    // the window's screen.
    using VisibleFrame = vorsett::VisibleFrame;

    // `openingArea` answers where the window opens: the available area of
    // the display the overlay would open on. Without it, the area it keeps
    // within.
    explicit WelcomeWindowController(WelcomeFlow::Dependencies dependencies,
                                     VisibleFrame visibleFrame = {}, VisibleFrame openingArea = {},
                                     QWidget* parent = nullptr);
    ~WelcomeWindowController() override;

    std::function<void()> settingsRequested;
    std::function<void()> quitRequested;
    // With the recorder when it starts recording, with none when it stops.
    std::function<void(ShortcutRecorderControl*)> shortcutCaptureDidChange;

    WelcomeFlow& flow() { return *flow_; }

    // Whether showing the window hands it the keyboard: it leaves it where
    // the user is typing when the welcome was not asked for.
    enum class Focus { take, leave };
    void showWindow(Focus focus = Focus::take);
    // Applies the flow's state to every view, then fits the window.
    void refreshState();
    // One tick of the permission poll.
    void pollPermissions();
    // Sizes the window for its content within the available area: the top
    // edge stays unless the window would leave the area, and a body taller
    // than the area scrolls under the footer, keeping its scroll distance.
    void fitWindowToContent();

    ShortcutRecorderControl* forwardRecorder() const { return forwardRecorder_; }
    MistStartButton* startButton() const { return startButton_; }
    MistVerbButton* settingsButton() const { return settingsButton_; }
    MistVerbButton* quitButton() const { return quitButton_; }
    QLabel* heading() const { return heading_; }
    QLabel* errorLabel() const { return errorLabel_; }
    MistSwitch* previewSwitch() const { return previewSwitch_; }
    MistSwitch* launchSwitch() const { return launchSwitch_; }
    QScrollArea* bodyScrollView() const { return bodyScrollView_; }
    QWidget* footer() const { return footerStack_; }
    const std::vector<MistStepView*>& steps() const { return steps_; }

    static constexpr int windowWidth = 640;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void buildWelcomeContent();
    QWidget* buildHeader();
    QWidget* buildSteps();
    QWidget* buildFooter();
    void refreshAppearance();
    void refitForFrame();
    // The area the window keeps within now: the one it opened in until it
    // leaves it, then its screen's.
    QRect limitArea() const;

    std::unique_ptr<WelcomeFlow> flow_;
    VisibleFrame visibleFrame_;
    VisibleFrame openingArea_;
    // The area the window opened in last.
    QRect openedIn_;
    MistBackgroundView* background_;
    QTimer* timer_;
    QScrollArea* bodyScrollView_ = nullptr;
    QWidget* contentStack_ = nullptr;
    QWidget* footerStack_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* introduction_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QWidget* errorStack_ = nullptr;
    QLabel* settingsRouteLabel_ = nullptr;
    QLabel* shortcutCaptureStatus_ = nullptr;
    QLabel* previewStatus_ = nullptr;
    QLabel* previewToggleLabel_ = nullptr;
    MistBadge* accessibilityBadge_ = nullptr;
    MistBadge* accessibilityResult_ = nullptr;
    MistBadge* previewBadge_ = nullptr;
    MistBadge* previewResult_ = nullptr;
    MistBadge* screenTimeBadge_ = nullptr;
    MistFillView* footerHairline_ = nullptr;
    std::vector<MistStepView*> steps_;
    MistStepView* accessibilityStep_ = nullptr;
    MistStepView* previewStep_ = nullptr;
    MistStepView* shortcutStep_ = nullptr;
    MistVerbButton* accessibilityButton_ = nullptr;
    MistVerbButton* retryShortcutCaptureButton_ = nullptr;
    MistVerbButton* previewButton_ = nullptr;
    MistVerbButton* relaunchButton_ = nullptr;
    MistVerbButton* settingsButton_ = nullptr;
    MistVerbButton* quitButton_ = nullptr;
    MistStartButton* startButton_ = nullptr;
    MistSwitch* previewSwitch_ = nullptr;
    MistSwitch* launchSwitch_ = nullptr;
    ShortcutRecorderControl* forwardRecorder_ = nullptr;
    // The frame allowance the last fit used; a window manager that frames
    // the window later changes it, and the window is fitted again.
    int fittedFrameAllowance_ = -1;
    // Opened, and to be centred again once the window manager has framed it.
    bool centresWhenFramed_ = false;
};

}  // namespace vorsett
