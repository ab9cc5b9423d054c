#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/DragResizeState.h"
#include "control/OverlayMonitorSet.h"
#include "control/PanelSet.h"
#include "control/PanelSurface.h"
#include "control/PendingSessionAction.h"
#include "control/PreparationGate.h"
#include "control/PreparedSession.h"
#include "control/SearchRetention.h"
#include "control/SwitchRecord.h"
#include "control/SwitcherPanelCommands.h"
#include "control/WindowActivationResult.h"
#include "inventory/WindowModel.h"
#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "overlay/theme/OverlayDrag.h"
#include "overlay/theme/ResolvedOverlayGeometry.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "platform/Geometry.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/PermissionProviding.h"
#include "platform/Runtime.h"
#include "platform/Screens.h"
#include "settings/AppSettings.h"
#include "settings/KeyboardShortcut.h"
#include "settings/OverlayGeometry.h"
#include "switching/InstalledApplication.h"
#include "switching/SwitchModel.h"
#include "switching/SwitchSession.h"

namespace vorsett {

class ApplicationCatalog;
class PreviewCache;
class TabVisitSnapshots;
class WindowActivator;
class WindowTracker;
class SwitcherPanelControllerTestApi;

// How one measured request to open the overlay ended.
enum class OverlayOpenOutcome {
    presented,
    closedBeforePresentation,
    noTargets,
    resolvedBeforePresentation,
    hiddenAfterShortcutEnded,
    superseded,
};

// "presented", "closedBeforePresentation", … as logs and the modes show them.
std::string_view overlayOpenOutcomeRawValue(OverlayOpenOutcome outcome);
// None for a string that names no outcome.
std::optional<OverlayOpenOutcome> overlayOpenOutcomeFromRawValue(std::string_view raw);

// Drives every opening of the overlay: prepares the inventory, builds the
// switch session, presents it on one panel per chosen display, takes the
// navigation, search, pointer and drag commands, follows inventory changes
// and hands the committed target to activation. One instance lives for the
// process (the command-line modes make their own). Main queue only.
class SwitcherPanelController final : public SwitcherPanelCommands,
                                      public std::enable_shared_from_this<SwitcherPanelController> {
  public:
    using RunningApplicationDiscovery =
        std::function<std::vector<InstalledApplication>(const std::vector<WindowRecord>&)>;
    using SnapshotPreparation = std::function<void(std::function<void()> completion)>;
    using ApplicationMenuProvider = std::function<std::shared_ptr<OverlayMenu>()>;

    struct Dependencies {
        std::shared_ptr<WindowTracker> tracker;
        std::shared_ptr<WindowActivator> activator;
        std::shared_ptr<PreviewCache> previewCache;
        std::shared_ptr<AppSettings> settings;
        std::shared_ptr<PermissionProviding> permissions;
        std::shared_ptr<ApplicationCatalog> applicationCatalog;
        // Empty: the catalog's snapshot of the running applications.
        RunningApplicationDiscovery runningApplicationDiscovery;
        std::function<void()> settingsRequested;
        // Quits the program, as the menu's Quit item does. Empty: the key
        // that asks for it only closes the overlay.
        std::function<void()> quitRequested;
        // Told, on the main queue, the name of an application that could not
        // be opened and the system's reason, so the user learns why nothing
        // came up. Empty: the failure is only logged.
        std::function<void(const std::string& name, const std::string& reason)>
            applicationOpenDidFail;
        // Empty: an empty menu.
        ApplicationMenuProvider applicationMenu;
        // Empty: the tracker's switch snapshot.
        SnapshotPreparation snapshotPreparation;
        // Seconds hidden panels of other displays stay allocated.
        double hiddenSurfaceReleaseDelay = 10;
        // The window system of the overlay.
        std::shared_ptr<PanelSurfaceFactory> surfaceFactory;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<OverlayEventMonitors> eventMonitors;
    };

    // Builds the controller with its primary surface and installs its
    // observers and the tracker's change callback.
    static std::shared_ptr<SwitcherPanelController> make(Dependencies dependencies);
    ~SwitcherPanelController() override;

    SwitcherPanelController(const SwitcherPanelController&) = delete;
    SwitcherPanelController& operator=(const SwitcherPanelController&) = delete;

    // The commands the shortcut interceptor sends, what the program and the
    // modes wire and drive, and read-outs; every other step is private.

    // The display the overlay would open on now (its first panel's), with
    // the focused window as the anchor a session would take: where the
    // program's own windows open too. None without screens.
    std::optional<Screen> openingScreen() const;

    // ---- Opening and session start -------------------------------------------
    void prepare() override;
    bool preparationIsReady() const override;
    void setPreparationIsReady(bool ready) override;
    void addPreparationCallback(std::function<void()> callback) override;
    // Whether a switch snapshot is being taken, or work waits for one.
    bool isPreparing() const;
    void requestOverlayOpen(SwitchDirection direction) override;
    void filterToFrontmostApplication() override;

    // ---- Pending actions, quick switch, held-open overlay --------------------
    void enqueueSessionAction(const PendingSessionAction& action) override;
    void activateQuickly(SwitchDirection direction) override;
    void startOutsideClickMonitoring() override;

    // ---- Session end and commit hand-off -------------------------------------
    void endSession() override;
    // Cancels the menu, ends the session and tells the interceptor.
    void cancelSession();

    // ---- Navigation commands -------------------------------------------------
    void move(SwitchDirection direction) override;
    void selectTarget(int index);
    void selectApplication(const std::string& bundleIdentifier) override;
    void showApplicationWindows() override;
    void showAllApplications() override;
    void toggleApplicationWindows() override;
    void cycleRows() override;

    // ---- Commit and search commands ------------------------------------------
    void commitSelection() override;
    bool hasSelectedTarget() const override;
    void beginSearch() override;
    bool handleSearchFieldKeyDown(const KeyEvent& event) override;
    void updateSecureInput(bool enabled, const KeyboardShortcut& openingShortcut) override;

    // ---- Presenting the surfaces ---------------------------------------------
    void densityDidChange();
    void displaySurfacesIfNeeded();
    std::vector<Rect> surfaceFrames() const;

    // ---- Surface layout, list viewport, preview request ----------------------
    void scrollList(double delta);

    // ---- Search --------------------------------------------------------------
    void searchTextDidChange(const std::string& query);
    // Return typed into the search field: handed to the interceptor, which activates the
    // selection as it does for a Return it takes itself.
    void confirmSearch();
    void removeSearchScope();
    bool hasActiveSearchFieldEditor() const override;

    // ---- Pointer, hover, menu, overlay drag ----------------------------------
    // The hover rule without the pointer (benchmark and mock-up modes).
    void setHoveredIndex(std::optional<std::int64_t> index);
    bool applicationMenuIsOpen() const override;
    void openApplicationMenu() override;
    void cancelApplicationMenuTracking() override;

    // ---- The open session, as the interceptor asks about it ------------------
    bool hasSession() const override;
    std::size_t sessionTargetCount() const override;
    int sessionSelectedIndex() const override;
    void selectSessionTarget(int index) override;
    void clearSessionHoveredIndex() override;
    void setModifierReleaseCanCommit(bool canCommit) override;
    void setOutsideClickMonitoringHoldsSessionOpen(bool holds) override;
    bool isDraggingOverlay() const override;
    bool primaryPanelIsVisible() const override;
    bool primaryPanelIsKeyWindow() const override;

    // ---- The overlay's own shortcuts -----------------------------------------
    void setOverlaySearchShortcut(const KeyboardShortcut& shortcut) override;
    void setOverlayRowsShortcut(const std::optional<KeyboardShortcut>& shortcut) override;
    void setOverlayGroupToggleShortcut(const std::optional<KeyboardShortcut>& shortcut) override;

    // ---- Callbacks -----------------------------------------------------------
    void setSessionDidPresent(std::function<void()> callback) override;
    void setShortcutSessionIsActive(std::function<bool()> callback) override;
    void setSessionDidEnd(std::function<void()> callback) override;
    void setSearchDidBegin(std::function<void()> callback) override;
    void setRowsDidCycle(std::function<void()> callback) override;
    void setSearchFieldDidFocus(std::function<void()> callback) override;
    void setSearchDidConfirm(std::function<void()> callback) override;
    void setApplicationMenuDidChange(std::function<void(bool)> callback) override;
    std::function<void()> sessionDidEnd() const override;
    std::function<void()> settingsRequested() const override;
    std::function<void()> quitRequested() const override;
    void setOverlayOpenDidEnd(std::function<void(OverlayOpenOutcome, double)> callback);
    void setSwitchDidActivate(std::function<void(const SwitchRecord&)> callback);

    // ---- Overrides of the mock-up mode ---------------------------------------
    void setAppearanceEnvironmentForMockup(std::optional<OverlayAppearanceEnvironment> value);
    void setGroupsTabsByWindowForMockup(std::optional<bool> value);
    void setPreviewFooterStateForMockup(std::optional<PreviewFooterState> value);
    void setPreviewSnapshotAgeForMockup(std::optional<double> value);

    // ---- Read-outs -----------------------------------------------------------
    const SwitchSession* session() const { return session_ ? &*session_ : nullptr; }
    const WindowListViewport& viewport() const { return viewport_; }
    const std::shared_ptr<PanelSurface>& primarySurface() const { return panels_->primary(); }
    const std::vector<std::shared_ptr<PanelSurface>>& presentedAdditionalSurfaces() const {
        return panels_->presentedAdditional();
    }
    bool modifierReleaseCanCommit() const { return modifierReleaseCanCommit_; }

  private:
    friend class SwitcherPanelControllerTestApi;

    // A measured open request, from the request to its outcome.
    struct OverlayOpen {
        SignpostID signpost;
        double requestedAt = 0;
    };

    // The list viewport last seen in each scope while browsing in and out.
    class ScopeViewports {
      public:
        const WindowListViewport* find(const SwitchScope& scope) const;
        void set(const SwitchScope& scope, const WindowListViewport& viewport);
        void clear() { entries_.clear(); }
        bool empty() const { return entries_.empty(); }

      private:
        std::vector<std::pair<SwitchScope, WindowListViewport>> entries_;
    };

    // The overlay's own keys and the Secure Input state the chrome shows.
    struct OverlayKeys {
        KeyboardShortcut search{1, ModifierFlags::command, "S"};
        std::optional<KeyboardShortcut> rows = KeyboardShortcut{15, ModifierFlags::command, "R"};
        std::optional<KeyboardShortcut> groupToggle;
        bool secureInputEnabled = false;
        KeyboardShortcut secureInputOpeningShortcut{48, ModifierFlags::command, "⇥"};
    };

    // The callbacks to the interceptor, the modes and the statistics.
    struct Callbacks {
        std::function<void()> sessionDidPresent;
        std::function<void()> searchFieldDidFocus;
        std::function<void()> searchDidBegin;
        std::function<void()> searchDidConfirm;
        std::function<void(OverlayOpenOutcome, double)> overlayOpenDidEnd;
        std::function<bool()> shortcutSessionIsActive;
        std::function<void()> sessionDidEnd;
        std::function<void()> rowsDidCycle;
        std::function<void(const SwitchRecord&)> switchDidActivate;
        std::function<void(bool)> applicationMenuDidChange;
    };

    // What the mock-up mode forces; all absent in normal use.
    struct MockupOverrides {
        std::optional<OverlayAppearanceEnvironment> appearanceEnvironment;
        std::optional<bool> groupsTabsByWindow;
        std::optional<PreviewFooterState> previewFooterState;
        std::optional<double> previewSnapshotAge;
    };

    // The observers installed at construction and removed at destruction.
    struct Observers {
        std::optional<NotificationToken> screenParameters;
        std::optional<NotificationToken> accessibilityOptions;
        std::optional<NotificationToken> systemColors;
        std::vector<NotificationToken> runningApplications;
    };

    explicit SwitcherPanelController(Dependencies dependencies);
    void install();
    void installInventoryChangeHandler();
    // The selected row's target and the top of its row, for a refresh to
    // tell whether the row moved; nothing without a selected row.
    std::optional<std::pair<SwitchTargetIdentity, double>> selectedRowPlace(bool comfortable) const;

    // Small shared rules.
    bool comfortable() const;
    bool previewsShown() const;
    void reanchorPointer();
    void finishSelectionChange();
    // What a session started now would be built from.
    SessionInputsKey sessionInputsKey(SwitchDirection direction) const;
    // Builds the next session while the overlay's delay runs, for the open
    // request to take when nothing changed meanwhile.
    void prepareSessionAhead();
    std::optional<SwitchSession> buildSession(SwitchDirection direction,
                                              std::vector<WindowRecord> windows,
                                              std::vector<InstalledApplication> applications) const;
    void handOver(const SwitchTarget& target, bool fromSearch);
    void endSessionAfterOutsideEvent();
    // Ends the session without switching and tells the interceptor.
    void endSessionAndReport();
    // Tells the interceptor the session ended.
    void reportSessionEnd();
    // Lifts the window's pending mark in the recency order, or puts the order back when the
    // switch did not land. Then the tracker looks at the focus again, so that a window that
    // took the focus while the switch was pending and kept it is counted.
    void endActivation(const WindowModel& window, WindowActivationResult result);
    void activationDidComplete(const WindowModel& window, double requestedAt,
                               const std::optional<SwitchRecord>& record,
                               WindowActivationResult result);

    // ---- Services and injected functions (the dependencies as given, the
    // empty functions replaced by their defaults; the event monitors live in
    // `monitors_`) ----
    Dependencies services_;
    std::shared_ptr<OverlayMenu> openApplicationMenu_;

    // ---- Collaborators ----
    std::unique_ptr<PanelSet> panels_;
    PreparationGate preparation_;
    PreparedSession preparedSession_;
    // Bumped by every launch, quit, activation or hiding of an application:
    // a session prepared before one is not used.
    std::uint64_t workspaceRevision_ = 0;
    OverlayMonitorSet monitors_;
    DragResizeState drag_;
    SearchRetention searchRetention_;

    // ---- The session and its list state ----
    std::optional<SwitchSession> session_;
    std::shared_ptr<TabVisitSnapshots> tabVisitSnapshots_;
    std::optional<ApplicationFilter> applicationFilter_;
    std::optional<std::string> applicationFilterTitle_;
    bool sessionStartedWithApplicationFilter_ = false;
    WindowListViewport viewport_{9, 0, std::nullopt};
    ScopeViewports viewportsByScope_;
    std::map<std::string, std::string> applicationKeyLabels_;

    // ---- Observers and timers ----
    Observers observers_;
    std::shared_ptr<RepeatingTimer> snapshotAgeTimer_;

    // ---- Session flags and the overlay's own keys ----
    bool sessionHasScreenRecordingPermission_ = false;
    OverlayKeys keys_;
    bool modifierReleaseCanCommit_ = true;
    bool outsideClickMonitoringHoldsSessionOpen_ = false;

    // ---- Opening measurement ----
    std::shared_ptr<PanelDisplayLink> overlayDisplayLink_;
    std::optional<OverlayOpen> overlayOpen_;

    // ---- Logs ----
    Logger log_{"ApplicationLaunch"};
    Logger switchLog_{"Switch"};

    Callbacks callbacks_;
    MockupOverrides mockup_;

    // ---- Rendering, surfaces, layout, search and pointer helpers ----
    // The primary surface, then the presented additional ones in order.
    std::vector<std::shared_ptr<PanelSurface>> presentedSurfaces() const;
    // The panel's screen, else the main screen.
    std::optional<Screen> screenOf(const PanelSurface& surface) const;
    // The measures of the open session's list for the viewport rules.
    struct ListViewportMeasure listMeasure(bool comfortable) const;
    // The search field, or the list when Secure Input keeps the field from
    // taking focus.
    void refocusSearch();
    void announceSearchScopeRemoved();

    // ---- Internal steps, by concern ------------------------------------------------

    // ---- Construction and panel surfaces -------------------------------------
    std::shared_ptr<PanelSurface> makePanelSurface(bool comfortable);
    // The placement rule of every panel: centred horizontally on the visible
    // frame, raised by the vertical offset, kept 24 points inside its bottom
    // and top (the top margin wins when both cannot hold).
    static Rect placedPanelFrame(Size panelSize, const Rect& visibleFrame, double verticalOffset);
    // The geometry in force (the live one during a drag, else the stored one)
    // resolved for the density with the live rows height, and fitted to the
    // visible frame of `screen`; unfitted without a screen.
    ResolvedOverlayGeometry geometryFittedTo(const std::optional<Screen>& screen, bool comfortable,
                                             bool showsPreview) const;
    // The size of a panel of that geometry without search bar, rail or rows.
    static Size panelSizeFor(const ResolvedOverlayGeometry& geometry, bool comfortable,
                             bool showsPreview);
    // The screen of the main (menu-bar) display; none without screens.
    std::optional<Screen> mainDisplayScreen() const;
    static std::optional<std::uint32_t> displayIdentifier(const Screen& screen);
    std::optional<Screen> screenUnderPointer() const;

    // ---- Opening and session start -------------------------------------------
    void prewarmSurfaces();
    void preparationDidFinish(std::int64_t generation);
    void finishOverlayOpen(OverlayOpenOutcome outcome);
    void startSession(SwitchDirection direction);
    // The first frame of the opened overlay was displayed.
    void overlayFramePresented();
    void scheduleSurfaceRelease();
    WindowListViewport initialViewport(bool comfortable);
    void reconcileApplicationFilter(const std::vector<WindowRecord>& windows);
    // The recency store's records, shared rather than copied.
    std::pair<std::vector<WindowRecord>, std::vector<InstalledApplication>> sessionInputs();
    void installPointerFollowMonitors();

    // ---- Pending actions, quick switch, held-open overlay --------------------
    void drainSessionActions();
    std::optional<SwitchTarget> resolvePendingTarget(const SwitchSession& session) const;
    void installHoldOpenMonitors();
    void commitTarget(const SwitchTarget& target, bool fromSearch);
    static std::optional<std::string> runningApplicationBundlePath(std::int32_t processIdentifier);

    // ---- Session end and commit hand-off -------------------------------------
    void activateTarget(const WindowModel& window, bool fromSearch);
    void openApplication(const InstalledApplication& application, bool fromSearch);
    void handleGlobalOutsideClick();
    void handleLocalOutsideClick(std::int64_t windowNumber);
    void handleResignKey();
    void handleBecomeKey();

    // ---- Content-view wiring and inventory updates ---------------------------
    void connectContentView(const std::shared_ptr<PanelSurface>& surface);
    void inventoryDidChange();
    void refreshSession();
    std::pair<std::vector<WindowRecord>, std::vector<InstalledApplication>> currentInventory();
    TabVisitSnapshots& tabVisitSnapshots();

    // ---- Rendering the session -----------------------------------------------
    void renderSession();

    // ---- Presenting the surfaces ---------------------------------------------
    void presentSurfaces(const std::optional<WindowModel>& anchorWindow, bool comfortable);
    void positionSurfaces(bool comfortable);
    void screenParametersDidChange();
    void appearanceDidChange();
    void redrawLuminanceWashes();
    // The frame rule: a panel of the geometry in force, centred on `screen`.
    Rect panelFrame(const Screen& screen, bool comfortable) const;

    // ---- Display choice, rendering inputs, rows-height settle ----------------
    std::vector<Screen> chooseScreens(const std::optional<WindowModel>& anchorWindow) const;
    ResolvedOverlayGeometry fittedGeometry(bool comfortable) const;
    void refitViewport(bool comfortable, std::int64_t rowLimit, bool useFittedRowCount);
    std::optional<PreviewFooterState> makePreviewFooterState(const WindowModel* window,
                                                             bool showsPreviewImage) const;
    void updateSnapshotAgeTimer(bool active);
    void previewDidArrive(const WindowIdentity& identity);
    void settleRowsHeight(bool comfortable, double startHeight);
    void rowsHeightSettleFrame();
    void cancelRowsHeightSettle();
    void endOverlayDrag();
    void showMoveGuides(bool centered);
    void followPointer();

    // ---- Surface layout, list viewport, preview request ----------------------
    void layoutSurfaces(bool comfortable);
    void scrollSelectionIntoView(const SwitchSession& session, bool comfortable);
    void restoreViewportForScope();
    // Back at the root, the rail of the scope that was left is dropped.
    void forgetRootRail();
    void keepHighlightedRowVisible();
    void scrollRowToVisible(std::int64_t row);
    // Renders again when the saved picture's footer came or went, unless the
    // caller renders right after anyway (`rendersAfter`).
    void requestHighlightedPreview(bool rendersAfter = false);

    // ---- Search --------------------------------------------------------------
    void removeApplicationFilter();
    void updateApplicationSearch();

    // ---- Pointer, hover, menu, overlay drag ----------------------------------
    void pointerHoverDidChange(std::optional<std::int64_t> index);
    void clickRow(std::int64_t index);
    void commitRootTarget(std::int64_t index);
    void showApplicationMenu(const Rect& anchor);
    void beginOverlayDrag(OverlayDrag::Kind kind, const std::shared_ptr<PanelSurface>& surface);
    void continueOverlayDrag(Size translation);
    void finishOverlayDrag();
    void resetOverlayGeometry(OverlayDrag::Kind kind, const std::shared_ptr<PanelSurface>& surface);
};

}  // namespace vorsett
