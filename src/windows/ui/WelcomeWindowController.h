#pragma once

#include <QWidget>
#include <memory>

#include "windows/WelcomeFlow.h"

class QLabel;
class QTimer;
class QVBoxLayout;

namespace vorsett {

class MistBackgroundView;
class MistBadge;
class MistStartButton;
class MistStepView;
class MistSwitch;
class MistVerbButton;
class ShortcutRecorderControl;

// The first-run welcome window: the accessibility and window-preview steps
// with what each means on this desktop, the forward shortcut, starting at
// login, and a done button. It re-reads the permissions once a second while
// open; closing it completes the welcome once accessibility is on. Every
// decision is the flow's; the window draws its state. Main thread only.
class WelcomeWindowController : public QWidget {
  public:
    explicit WelcomeWindowController(WelcomeFlow::Dependencies dependencies,
                                     QWidget* parent = nullptr);
    ~WelcomeWindowController() override;

    std::function<void()> settingsRequested;
    std::function<void()> quitRequested;
    // With the recorder when it starts recording, with none when it stops.
    std::function<void(ShortcutRecorderControl*)> shortcutCaptureDidChange;

    WelcomeFlow& flow() { return *flow_; }

    void showWindow();
    // Applies the flow's state to every view.
    void refreshState();
    // One tick of the permission poll.
    void pollPermissions();

    ShortcutRecorderControl* forwardRecorder() const { return forwardRecorder_; }
    MistStartButton* startButton() const { return startButton_; }
    QLabel* heading() const { return heading_; }
    QLabel* errorLabel() const { return errorLabel_; }
    MistSwitch* previewSwitch() const { return previewSwitch_; }
    MistSwitch* launchSwitch() const { return launchSwitch_; }

    static constexpr int windowWidth = 640;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildContent();
    void applyTokens();

    std::unique_ptr<WelcomeFlow> flow_;
    MistBackgroundView* background_;
    QTimer* timer_;
    QLabel* heading_ = nullptr;
    QLabel* introduction_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QLabel* shortcutDescription_ = nullptr;
    QLabel* accessibilityStatus_ = nullptr;
    QLabel* previewStatus_ = nullptr;
    MistBadge* accessibilityBadge_ = nullptr;
    MistBadge* previewBadge_ = nullptr;
    MistStepView* accessibilityStep_ = nullptr;
    MistStepView* previewStep_ = nullptr;
    MistStepView* shortcutStep_ = nullptr;
    MistStepView* launchStep_ = nullptr;
    MistVerbButton* accessibilityButton_ = nullptr;
    MistVerbButton* retryButton_ = nullptr;
    MistVerbButton* previewButton_ = nullptr;
    MistVerbButton* relaunchButton_ = nullptr;
    MistVerbButton* settingsButton_ = nullptr;
    MistVerbButton* quitButton_ = nullptr;
    MistStartButton* startButton_ = nullptr;
    MistSwitch* previewSwitch_ = nullptr;
    MistSwitch* launchSwitch_ = nullptr;
    ShortcutRecorderControl* forwardRecorder_ = nullptr;
};

}  // namespace vorsett
