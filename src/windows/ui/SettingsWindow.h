#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/PermissionProviding.h"
#include "platform/RunningApplication.h"
#include "windows/LaunchAtLoginManaging.h"
#include "windows/SettingsApplications.h"
#include "windows/ShortcutCaptures.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace vorsett {

class MistSwitch;
class ShortcutRecorderControl;

// The settings window: four panes (general, keyboard, appearance,
// applications) chosen at the top, a message line below the pane, and a
// height that follows the pane while the top-left corner stays put. Every
// control writes the stored settings at once. Main thread only.
class SettingsWindow : public QWidget {
  public:
    struct Dependencies {
        std::shared_ptr<AppSettings> settings;
        std::shared_ptr<PermissionProviding> permissions;
        std::shared_ptr<LaunchAtLoginManaging> launchAtLogin;
        std::function<std::vector<RunningApplication>()> runningApplications;
        // Empties the preview cache when previews are turned off.
        std::function<void()> clearPreviewCache;
        std::string ownBundleIdentifier;
    };

    explicit SettingsWindow(Dependencies dependencies, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // Called after every stored change, after a change of how windows split
    // into targets, and with the recorder that starts recording (none when
    // it ends) so the event tap can feed it.
    std::function<void()> settingsDidChange;
    std::function<void()> tabPresentationDidChange;
    std::function<void(ShortcutRecorderControl*)> shortcutCaptureDidChange;

    void showWindow();
    void selectPane(SettingsPane pane);
    SettingsPane selectedPane() const { return selectedPane_; }
    void stopShortcutRecording();
    void refreshControls();
    // One tick of the once-a-second permission poll while the window is
    // open: a permission that changed redraws its row.
    void pollPermissions();

    // For the tests and the renders: what is on screen now.
    QWidget* paneView() const { return paneView_; }
    QLabel* messageLabel() const { return messageLabel_; }
    ShortcutRecorderControl* recorderNamed(const std::string& accessibleName) const;
    MistSwitch* switchNamed(const std::string& accessibleName) const;

    static constexpr int windowWidth = 640;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QWidget* makeGeneralPane();
    QWidget* makeKeyboardPane();
    QWidget* makeAppearancePane();
    QWidget* makeApplicationsPane();
    QWidget* makeApplicationDetail(const AppSettings::CollapsedApplication& application);

    ShortcutRecorderControl* makeRecorder(
        const std::string& name, std::optional<KeyboardShortcut> shortcut, bool allowsClearing,
        bool recordsKeyOnly,
        std::function<ShortcutCaptures::Outcome(const std::optional<KeyboardShortcut>&)> capture);
    MistSwitch* makeSwitch(const std::string& nameKey, bool on, std::function<void(bool)> changed);

    // Applies a capture's outcome: the message for a refusal, the common
    // ending of a stored change for an acceptance.
    bool accept(const ShortcutCaptures::Outcome& outcome);
    void settingsChanged();
    void showMessage(const std::string& text);
    void clearMessage();
    void fitWindowToContent();
    void rebuildSelectedPaneLater();

    Dependencies dependencies_;
    AppSettings& settings_;
    ShortcutCaptures captures_;
    SettingsPane selectedPane_ = SettingsPane::general;
    QButtonGroup* paneControl_;
    QVBoxLayout* rootStack_;
    QWidget* paneView_ = nullptr;
    QLabel* messageLabel_;
    QPushButton* digitConflictButton_;
    std::vector<ShortcutRecorderControl*> recorders_;
    std::vector<MistSwitch*> switches_;
    std::vector<AppSettings::CollapsedApplication> applications_;
    std::optional<std::string> selectedApplication_;
    bool shortcutPaneNeedsRefresh_ = false;
    QTimer* permissionTimer_;
    bool lastAccessibility_ = false;
    bool lastScreenRecording_ = false;
};

}  // namespace vorsett
