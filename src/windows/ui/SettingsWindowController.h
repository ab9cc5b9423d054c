#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/theme/ui/MistSwitch.h"
#include "platform/Color.h"
#include "platform/PermissionProviding.h"
#include "platform/RunningApplication.h"
#include "settings/AppSettings.h"
#include "windows/LaunchAtLoginManaging.h"
#include "windows/SettingsApplications.h"
#include "windows/ShortcutCaptures.h"
#include "windows/SoftwareUpdating.h"
#include "windows/ui/SettingsApplicationList.h"
#include "windows/ui/WindowKit.h"

class QButtonGroup;
class QListWidget;
class QHBoxLayout;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace vorsett {

class MistBadge;
class ShortcutRecorderControl;

// The settings window: four panes (general, keyboard, appearance,
// applications) chosen at the top, a message line below the pane, and a
// height that follows the pane while the top-left corner stays put. Every
// control writes the stored settings at once. Main thread only.
class SettingsWindowController : public QWidget {
  public:
    struct Dependencies {
        std::shared_ptr<AppSettings> settings;
        std::shared_ptr<PermissionProviding> permissions;
        std::shared_ptr<LaunchAtLoginManaging> launchAtLogin;
        std::function<std::vector<RunningApplication>()> runningApplications;
        // Empties the preview cache when previews are turned off.
        std::function<void()> clearPreviewCache;
        std::string ownBundleIdentifier;
        // The update checker; without one the window has no update row.
        std::shared_ptr<SoftwareUpdating> softwareUpdater;
        // True while accessibility is granted but the keys cannot be caught,
        // and the way to try catching them again.
        std::function<bool()> shortcutCaptureUnavailable;
        std::function<void()> retryShortcutCapture;
        // Why the keys cannot be caught, in words for the user, when the
        // program knows.
        std::function<std::optional<std::string>()> shortcutCaptureFailure;
        // Starts a new instance that opens the settings, and ends this one;
        // the completion gets the failure's text when it could not start.
        using RelaunchCompletion = std::function<void(const std::optional<std::string>& error)>;
        std::function<void(RelaunchCompletion)> relaunch;
        // Shows where the desktop lets the user approve starting at login.
        std::function<void()> openLoginItemsSettings;
        // Screen recording when the process started; asked when absent.
        std::optional<bool> screenRecordingAtLaunch;
        // Where an application is installed; without it none is found.
        ApplicationLocator locateApplication;
        // An application's icon for the list; without it, or without an
        // icon, the list shows a placeholder.
        ApplicationIconLookup applicationIcon;
        std::function<DiscordServerIconAvailability()> discordServerIconAvailability;
        // Every installed application: the name the desktop shows it under,
        // its desktop-file id and its entry's path. "Add Application…"
        // offers them by name.
        std::function<std::vector<AppSettings::CollapsedApplication>()> installedApplications;
        // Asks the user for an application's file; nothing when cancelled.
        // Without it the installed applications are offered by name.
        std::function<std::optional<std::string>(QWidget* window)> chooseApplicationFile;
        // Asks before every setting is put back; without it a dialog asks.
        std::function<bool(QWidget* window)> confirmRestoreDefaults;
        // Whether a screen-time tool hides the program's windows now; without
        // it the screen-time row only explains.
        std::function<bool()> screenTimeLimiting;
        // Shows the desktop's screen-time settings; without it the row has
        // no button.
        std::function<void()> openScreenTimeSettings;
        // Why applications' tabs cannot be read on this desktop, when they
        // cannot; the access section then says so beside accessibility.
        std::function<std::optional<std::string>()> tabsUnavailableReason;
        // Whether the overlay lists tabs of the application with this
        // identifier now (on Linux: tabs it publishes on the accessibility
        // bus); without it only the applications the switcher has tab rules
        // for are offered tabs as rows.
        std::function<bool(const std::string& bundleIdentifier)> applicationListsTabs;
        // Turns the desktop's accessibility on (or back off) for
        // applications that publish their tabs only then; absent where the
        // desktop cannot. The access section shows the choice as a switch.
        std::function<void(bool)> askApplicationsForTabs;
        // What the program found wrong with its own files (a settings file
        // kept aside), in sentences; the General pane opens with them.
        std::function<std::vector<std::string>()> fileNotices;
        // The area the window keeps within; without it, the available area
        // of its screen.
        VisibleFrame visibleFrame;
        // Where the window opens when not opened from another window: the
        // available area of the display the overlay would open on. Without
        // it, the area it keeps within.
        VisibleFrame openingArea;
        // Whether the desktop has a panel tray for the program's icon;
        // without it the window assumes one.
        std::function<bool()> desktopHasTray;
    };

    enum class MessageKind { approval, error };

    explicit SettingsWindowController(Dependencies dependencies, QWidget* parent = nullptr);
    ~SettingsWindowController() override;

    // Called after every stored change, after a change of how windows split
    // into targets, and with the recorder that starts recording (none when
    // it ends) so the event tap can feed it.
    std::function<void()> settingsDidChange;
    std::function<void()> tabPresentationDidChange;
    std::function<void(ShortcutRecorderControl*)> shortcutCaptureDidChange;

    // Opens the window: over `openedFrom` (the frame of the program's
    // window it was asked from) when given, else on the display the overlay
    // would open on, where the user left it there or in the middle.
    void showWindow(std::optional<QRect> openedFrom = std::nullopt);
    void selectPane(SettingsPane pane);
    SettingsPane selectedPane() const { return selectedPane_; }
    void stopShortcutRecording();
    void refreshControls();
    // One tick of the once-a-second permission poll while the window is
    // open: screen recording granted since the last tick makes a relaunch
    // due, the status rows follow, and a change of screen recording is
    // announced.
    void pollPermissions();
    void refreshPermissionStatus();
    void refreshLaunchAtLoginStatus();

    // For the tests and the renders: what is on screen now.
    QWidget* paneView() const { return paneView_; }
    QLabel* messageLabel() const { return messageLabel_; }
    std::optional<MessageKind> messageKind() const { return messageKind_; }
    QPushButton* digitConflictButton() const { return digitConflictButton_; }
    QPushButton* buttonNamed(const std::string& accessibleName) const;
    ShortcutRecorderControl* recorderNamed(const std::string& accessibleName) const;
    MistSwitch* switchNamed(const std::string& accessibleName) const;
    // The badges of the general pane's permission rows, in order.
    const std::vector<MistBadge*>& permissionBadges() const { return permissionBadges_; }
    // The reason under the Discord server icon switch while it is shown.
    QLabel* discordServerIconsReason() const { return discordServerIconsReason_; }
    // The applications pane's rows, in order.
    const std::vector<AppSettings::CollapsedApplication>& applications() const {
        return applications_;
    }
    // Applies the Discord server icon status to its switch; true when it
    // changed. The permission poll runs it while the applications show.
    bool updateDiscordServerIconStatus();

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
    // Shows the detail of the list's selected application, or asks for a
    // selection; the list itself is left as it is.
    void rebuildApplicationDetail();
    QWidget* makeIntegrationOptions(const InstalledAppSupport& support);
    AppSettings::CollapsedApplication applicationRecord(const std::string& bundleIdentifier) const;
    DiscordServerIconStatus currentDiscordServerIconStatus() const;
    void changeShowsDiscordServerIcons(bool on);
    void addApplication();
    void didChooseApplication(const AppSettings::CollapsedApplication& application);
    void showShortcuts();
    // Gives the keyboard to the applications' list, on its selected row, or
    // with nothing listed to the button that adds one.
    void focusApplicationList();

    ShortcutRecorderControl* makeRecorder(
        const std::string& name, std::optional<KeyboardShortcut> shortcut, bool allowsClearing,
        bool recordsKeyOnly,
        std::function<ShortcutCaptures::Outcome(const std::optional<KeyboardShortcut>&)> capture);
    MistSwitch* makeSwitch(const std::string& nameKey, bool on, std::function<void(bool)> changed);

    // Applies a capture's outcome: the message for a refusal, the common
    // ending of a stored change for an acceptance.
    bool accept(const ShortcutCaptures::Outcome& outcome);
    void settingsChanged();
    void showMessage(const std::string& text, MessageKind kind);
    void clearMessage();
    void notifyTabPresentationAndSettings();

    QWidget* makePermissionRow(const std::string& titleKey, const std::string& badgeKey,
                               std::string_view symbolName, const Color& tint,
                               const std::string& descriptionKey, QWidget* trailing);
    QWidget* makeScreenTimeStatus();
    void refreshThemeButtons();
    void refreshScreenTimeStatus();
    bool askToRestoreDefaults();
    void restoreDefaults();
    QWidget* makeStatusCluster(QPointer<QLabel>& image, QPointer<QLabel>& label,
                               QPushButton* button);
    QPushButton* makeLinkButton(const std::string& titleKey, const std::string& nameKey);
    void refreshScreenRecordingButton();
    std::optional<std::string> tabsUnavailableReason() const;
    void changeLaunchAtLogin(bool on);
    void openScreenRecordingSettings();
    void relaunch();
    void reportRelaunchError(const std::string& error);
    void retryShortcuts();
    void resetOverlayGeometry();
    void fitWindowToContent();
    void keepWithinScreen(QPoint topLeft);
    void placeForOpening(const std::optional<QRect>& openedFrom);
    // The tallest the window may be within `limit`.
    int heightLimit(const QRect& limit) const;
    int tallestPaneHeight();
    // Builds the shown pane again on the next turn of the event loop (the
    // change may come from inside it), then runs `then`.
    void rebuildSelectedPaneLater(std::function<void()> then = {});
    // Builds the pane again when the keyboard layout changed the labels of
    // the keys it shows.
    void followKeyboardLayout();
    void refreshResetGeometryButton();
    // Which control of the pane holds the focus, so that a rebuilt pane can
    // give it to the same control again.
    struct FocusedControl {
        QByteArray className;
        QString name;
        int index = -1;
    };
    std::optional<FocusedControl> focusedPaneControl() const;
    void restoreFocus(const FocusedControl& control);

    Dependencies dependencies_;
    AppSettings& settings_;
    ShortcutCaptures captures_;
    SettingsPane selectedPane_ = SettingsPane::general;
    QButtonGroup* paneControl_;
    QVBoxLayout* rootStack_;
    QHBoxLayout* selectorRow_ = nullptr;
    QScrollArea* paneScroll_;
    QWidget* paneView_ = nullptr;
    QLabel* messageLabel_;
    QPushButton* digitConflictButton_;
    std::vector<ShortcutRecorderControl*> recorders_;
    std::vector<MistSwitch*> switches_;
    std::vector<AppSettings::CollapsedApplication> applications_;
    std::optional<std::string> selectedApplication_;
    // Chosen or selected in this window, so they stay listed after a reset;
    // never stored.
    std::vector<AppSettings::CollapsedApplication> addedApplications_;
    // The applications pane's list and detail column, while it is shown.
    QPointer<QListWidget> applicationList_;
    QPointer<QPushButton> addApplicationButton_;
    QPointer<QWidget> applicationDetailColumn_;
    QPointer<QPushButton> selectedApplicationKeyRemoveButton_;
    QPointer<MistSwitch> discordServerIconsSwitch_;
    QPointer<QLabel> discordServerIconsReason_;
    std::optional<DiscordServerIconStatus> lastDiscordServerIconStatus_;
    bool shortcutPaneNeedsRefresh_ = false;
    QTimer* permissionTimer_;
    std::optional<MessageKind> messageKind_;
    bool hasScreenRecordingPermissionAtLaunch_;
    bool lastScreenRecordingState_;
    std::optional<LaunchAtLoginStatus> lastLaunchAtLoginStatus_;
    // Placed on its first show with room for a title bar of a guessed height;
    // checked again once the window manager has framed it.
    bool awaitsFrame_ = false;
    bool showsShortcutCaptureFailure_ = false;
    // Why tabs cannot be read, as the general pane was last built with.
    std::optional<std::string> shownTabsUnavailableReason_;
    // The status controls of the general pane, while it is shown.
    QPointer<MistSwitch> launchAtLoginSwitch_;
    QPointer<QPushButton> launchAtLoginApprovalButton_;
    QPointer<QLabel> accessibilityStatusImage_;
    QPointer<QLabel> accessibilityStatusLabel_;
    QPointer<QPushButton> accessibilitySettingsButton_;
    QPointer<QLabel> screenRecordingStatusImage_;
    QPointer<QLabel> screenRecordingStatusLabel_;
    QPointer<QPushButton> screenRecordingButton_;
    QPointer<QPushButton> resetOverlayGeometryButton_;
    QPointer<QToolButton> mistThemeButton_;
    QPointer<QToolButton> nativeThemeButton_;
    QPointer<QLabel> screenTimeStatusImage_;
    QPointer<QLabel> screenTimeStatusLabel_;
    std::vector<MistBadge*> permissionBadges_;
};

}  // namespace vorsett
