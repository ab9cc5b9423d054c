#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "inventory/AccessibilityIndexCache.h"
#include "inventory/AccessibilityObserverRegistry.h"
#include "inventory/AccessibilityReaders.h"
#include "inventory/AccessibilityWindowIndex.h"
#include "inventory/GraphicsWindow.h"
#include "inventory/MRUStore.h"
#include "inventory/PrivateAPIBridge.h"
#include "inventory/ProcessWindowMarks.h"
#include "inventory/QueueWorkStatistics.h"
#include "inventory/RefreshSchedule.h"
#include "inventory/RenameThrottle.h"
#include "inventory/RunningApplicationOwnerCache.h"
#include "inventory/TrackerIntegrations.h"
#include "inventory/WindowMatching.h"
#include "inventory/WindowModel.h"
#include "inventory/WindowSnapshotStabilizer.h"
#include "platform/Accessibility.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyValue.h"
#include "platform/RunningApplication.h"
#include "platform/Runtime.h"
#include "settings/ApplicationPresentation.h"

namespace vorsett {

// Whether the login session is the one on the console; true whenever the session
// dictionary or its entry cannot be read, so missing information never suspends anything.
bool sessionIsOnConsole();
// Whether the login session reports the screen as locked; false when unreadable.
bool sessionScreenIsLocked();

// The one object that knows every window and tab of every running application. It merges
// the window server's window list with each application's accessibility windows and
// publishes the result into its recency store, telling the main queue through
// `windowsDidChange`.
//
// All state lives on the tracker's own serial queue. Public operations return at once and
// run their body there with the tracker held weakly, so queued work never keeps a tracker
// alive. The tracker queue never waits for the main queue, which is what lets the main
// queue wait for the tracker queue when it stops tracking.
class WindowTracker : public std::enable_shared_from_this<WindowTracker> {
  public:
    using TabPresentation = EligibleWindowTabPresentation;

    struct InventorySource {
        std::function<std::optional<std::vector<PropertyDictionary>>()> windowList;
        // The window server's count of changes to what `windowList` shows, read before it;
        // may be empty, or answer nothing, where no count is kept.
        std::function<std::optional<uint64_t>()> windowListChangeCount;
        std::function<std::vector<RunningApplication>()> runningApplications;
        std::function<AccessibilityWindowIndexStart(ProcessIdentifier)> accessibilityWindows;
        std::function<bool(const AXElement&)> includesAccessibilityWindow;

        // The window server, the workspace and the accessibility readers.
        static InventorySource standard();
    };

    // The settings the tracker reads at each use.
    struct Settings {
        std::function<TabPresentation(const std::string& bundleIdentifier)> tabPresentation;
        std::function<bool()> splitsSlackByWorkspace;
        std::function<bool()> showsSlackWorkspaceIcons;
        std::function<bool()> splitsDiscordByServer;
        std::function<bool()> showsDiscordServerIcons;
        std::function<bool()> canCaptureDiscordIcons;
    };

    // What a construction may replace; every field left empty takes the system's default.
    struct Environment {
        // Every time the tracker reads, on its queue and (for the switch snapshot's request
        // time) on the caller's thread; the default, the runtime's uptime, may be read from
        // any thread.
        std::function<double()> currentTime;
        std::optional<InventorySource> inventorySource;
        std::function<std::vector<WindowModel>()> visibleWindowSnapshot;
        std::function<bool()> displaysAndSessionAreAvailable;
        std::function<bool()> sessionReportsScreenLocked;
        std::shared_ptr<TrackerIntegrations> integrations;
        std::shared_ptr<const PrivateAPIBridge> privateBridge;
    };

    using AccessibilityNotificationRegistration =
        AccessibilityObserverRegistry::AccessibilityNotificationRegistration;
    using AccessibilityObservation = AccessibilityObserverRegistry::AccessibilityObservation;
    using AccessibilityCacheGenerations = AccessibilityIndexCache::Generations;

    struct ScreenLockNotification {
        bool isLocked = false;
        double receivedAt = 0;
    };

    using QueueWorkStatistics = vorsett::QueueWorkStatistics;

    // What a slice asks of the timer: the next slice after `delay` seconds, for an
    // unfinished refresh soon, or none until something asks for one.
    struct RefreshSliceResult {
        enum class Kind { wait, resumeSoon, rest };
        Kind kind = Kind::wait;
        double delay = 0;

        static RefreshSliceResult wait(double seconds) { return {Kind::wait, seconds}; }
        static RefreshSliceResult resumeSoon() { return {Kind::resumeSoon, 0}; }
        static RefreshSliceResult rest() { return {Kind::rest, 0}; }
        // After `delay` when there is one, else none.
        static RefreshSliceResult after(std::optional<double> delay) {
            return delay ? wait(*delay) : rest();
        }
    };

    // A Boolean attribute as read from another application: true, false or unknown.
    using Reading = std::optional<bool>;

    // Builds a tracker; it starts nothing.
    static std::shared_ptr<WindowTracker> make(std::shared_ptr<MRUStore> store, Settings settings,
                                               Environment environment = {});
    ~WindowTracker();

    WindowTracker(const WindowTracker&) = delete;
    WindowTracker& operator=(const WindowTracker&) = delete;

    const std::shared_ptr<MRUStore>& store() const { return store_; }
    const std::shared_ptr<SerialQueue>& queue() const { return queue_; }
    // Any thread. Whether a refresh has listed every window once: until then
    // the store may hold only the windows the first refresh has read so far,
    // with no focused window among them.
    bool hasListedEveryWindow() const { return listedEveryWindow_.load(std::memory_order_acquire); }

    // Main-queue callbacks, set and called on the main queue only.
    std::function<void()> windowsDidChange;
    std::function<void(double queueWait, double serviceTime)> snapshotTimingDidRecord;

    // Main queue.
    void startTracking();
    void stopTracking();

    // Any thread; each hops to the tracker queue.
    void invalidateInventory();
    void restartAccessibilityTracking();
    void forgetWindow(const WindowIdentity& identity);
    // Reads the frontmost application's focused window now and reports it to the store,
    // as a focus change does.
    void noteCurrentFocus();
    void receiveNotification(const Notification& notification);
    void takeQueueWorkStatistics(std::function<void(QueueWorkStatistics)> completion);
    // Merges the frontmost application's focused window and the windows on screen into the
    // store on the tracker queue, then calls `snapshotTimingDidRecord`, `windowsDidChange`
    // and `completion` on the main queue, in that order. Never completes once the tracker
    // is gone.
    void requestSwitchSnapshot(std::function<void()> completion);
    // The same snapshot taken while the main queue waits for the tracker queue; the
    // main-queue callbacks have run when it returns.
    void requestSwitchSnapshotNow();
    // The Discord server icons' status for the settings window; runs on the tracker queue
    // and waits for it (directly when already there).
    DiscordServerIconAvailability discordServerIconAvailability();

    struct RefreshProgress;
    struct PendingAccessibilityWindowIndex;
    struct PendingGraphicsWindowMatch;
    struct GraphicsWindowResolution;

  private:
    friend class WindowTrackerTestApi;

    WindowTracker(std::shared_ptr<MRUStore> store, Settings settings, Environment environment);

    // Lifecycle (WindowTracker.cpp).
    void attachIntegrations();
    void beginTracking();
    std::vector<AccessibilityObserverRegistry::TrackedObserver> endTracking();
    // The body of `endTracking`, also run by the destructor, when no queue can reach the
    // state any more.
    std::vector<AccessibilityObserverRegistry::TrackedObserver> releaseTrackingState();
    void resetAccessibilityState();
    void invalidateAllAccessibilityCaches();
    void invalidateInventoryOnQueue();
    void forgetTerminatedProcess(ProcessIdentifier processIdentifier);
    void runScheduledSlice(uint64_t generation);
    std::vector<RunningApplication> runningApplicationsNow() const;
    // The window list's on-screen entries, front to back; nothing when there is no list.
    std::optional<std::vector<PropertyDictionary>> onScreenWindowList() const;
    void postWindowsDidChange();

    // Suspension (WindowTrackerSuspension.cpp).
    void suspendRefreshes();
    void resumeRefreshes();
    bool inventoryIsAvailable();

    // Refresh engine (WindowTrackerRefresh.cpp).
    RefreshSliceResult runRefreshSlice();
    RefreshProgress& beginRefresh(const std::vector<PropertyDictionary>& windowList);
    // The look between refreshes at indexes whose trust ran out: true when `windows`, the
    // window list now, shows the desktop exactly as the last refresh found it and every due
    // index could be trusted again, so no refresh is needed.
    bool confirmUnchangedDesktop(const std::vector<GraphicsWindow>& windows);
    void expireDueVerifications(double now);
    bool advanceGraphicsWindowMatching(RefreshProgress& progress, double deadline);
    bool advanceSupplementalWindows(RefreshProgress& progress, double deadline);
    std::map<ProcessIdentifier, RunningApplication> windowApplications(
        const std::map<ProcessIdentifier, RunningApplication>& running);

    // Accessibility index (WindowTrackerIndex.cpp).
    bool advanceAccessibilityIndexes(RefreshProgress& progress, double deadline);
    void indexAccessibilityWindow(const AXElement& element,
                                  PendingAccessibilityWindowIndex& pending);
    void recordAccessibilityWindowIndex(const AccessibilityWindowIndex& index,
                                        ProcessIdentifier processIdentifier,
                                        std::optional<uint64_t> processGeneration,
                                        RefreshProgress& progress);

    // Scheduling (WindowTracker.cpp).
    // How long a refresh asked for by a system notification waits, so that a burst of
    // notifications costs one refresh.
    static constexpr double notificationRefreshDelay = 0.2;
    // Asks for a refresh `delay` seconds from now.
    void scheduleRefresh(bool followUp, double delay);
    // Arms the timer of the next slice, asking for no refresh of its own.
    void armNextSlice(double delay);
    // Nothing when nothing is due: the tracker then waits for notifications.
    std::optional<double> nextRefreshDelay(
        const std::vector<ProcessIdentifier>& processIdentifiers) const;
    void invalidateAccessibilityCache(ProcessIdentifier processIdentifier);
    static AccessibilityObserverRegistry::Hooks observerHooks(WindowTracker& tracker);

    // Notifications (WindowTrackerNotifications.cpp, WindowTrackerSuspension.cpp).
    void receiveAccessibilityNotification(const AXElement& element, const std::string& name);
    void handleAccessibilityNotification(const AXElement& element, const std::string& name);
    void handleWorkspaceNotification(const Notification& notification);
    void elementWasDestroyed(const AXElement& element, ProcessIdentifier processIdentifier);
    // Reads the process again for a rename that `renameThrottle_` put off until `readAt`.
    void readRenamedLater(ProcessIdentifier processIdentifier, double readAt);

    // Matching and modelling (WindowTrackerMatching.cpp).
    void modelGraphicsWindow(const GraphicsWindow& window,
                             const GraphicsWindowResolution& resolution, RefreshProgress& progress);
    void modelAccessibilityOnlyWindow(const AXElement& element, ProcessIdentifier processIdentifier,
                                      const RunningApplication& application,
                                      RefreshProgress& progress);
    void appendWindowModel(const WindowModel& model, RefreshProgress& progress);
    WindowModel baseModel(const GraphicsWindow& window,
                          const RunningApplication* application) const;

    // Tabs (WindowTrackerTabs.cpp).
    void appendTabModels(const std::vector<AccessibilityTabTarget>& targets,
                         const AXElement& windowElement, Reading minimized, Reading fullScreen,
                         const GraphicsWindow& window, const RunningApplication* application,
                         bool inStageManager, RefreshProgress& progress);

    // Publishing and focus (WindowTrackerPublish.cpp).
    void publishRefresh(RefreshProgress& progress, bool isPartial);
    void scheduleRemovalVerifications(const std::set<ProcessIdentifier>& processIdentifiers);
    struct FocusedWindowReference {
        ProcessIdentifier processIdentifier = 0;
        std::optional<AXElement> element;      // an element reference
        std::optional<WindowIdentity> window;  // or a window reference
    };
    std::optional<FocusedWindowReference> focusedWindowReference();
    void focusDidChange(ProcessIdentifier processIdentifier);
    std::optional<AXElement> sheetParent(const AXElement& element,
                                         ProcessIdentifier processIdentifier);
    AXElement replacingRejectedWindow(const AXElement& window, const AXElement& application,
                                      ProcessIdentifier processIdentifier);
    std::optional<WindowIdentity> windowIdentityForFocusedElement(
        const AXElement& element, ProcessIdentifier processIdentifier,
        const std::vector<WindowModel>& windows);
    static WindowIdentity windowIdentityResolving(const WindowIdentity& identity,
                                                  const std::vector<WindowModel>& windows);

    // Switch snapshot (WindowTrackerSnapshot.cpp).
    struct SnapshotTiming {
        double queueWait = 0;
        double service = 0;
    };
    void serviceSwitchSnapshot(SignpostID waitID, double requested,
                               const std::function<void()>& completion);
    SnapshotTiming takeSwitchSnapshot(SignpostID waitID, double requested);
    void deliverSwitchSnapshot(const SnapshotTiming& timing);
    void finishSwitchSnapshot();
    void mergeSnapshotWindows(const std::optional<FocusedWindowReference>& focus);
    std::vector<WindowModel> visibleWindowModels();
    std::optional<WindowModel> makeVisibleWindowModel(
        const GraphicsWindow& window,
        const std::map<ProcessIdentifier, RunningApplication>& applications,
        ProcessIdentifier ownProcessIdentifier) const;
    std::vector<WindowModel> splittingSlackWorkspaces(const std::vector<WindowModel>& models);
    std::vector<WindowModel> expandDiscordServerWindows(const std::vector<WindowModel>& models);

    // Constants and injected functions.
    std::shared_ptr<MRUStore> store_;
    std::shared_ptr<SerialQueue> queue_;
    Settings settings_;
    std::function<double()> currentTime_;
    InventorySource inventorySource_;
    std::function<std::vector<WindowModel>()> visibleWindowSnapshot_;
    std::function<bool()> displaysAndSessionAreAvailable_;
    std::function<bool()> sessionReportsScreenLocked_;
    std::shared_ptr<TrackerIntegrations> integrations_;
    std::shared_ptr<const PrivateAPIBridge> privateBridge_;
    Logger log_{"WindowTracker"};
    // Set by the first refresh that publishes every window, read from any thread.
    std::atomic<bool> listedEveryWindow_{false};
    // Switch snapshots asked for and not yet served; counted from any thread.
    std::shared_ptr<std::atomic<int>> waitingSwitchSnapshots_ =
        std::make_shared<std::atomic<int>>(0);

    // Tracker-queue state.
    bool isTracking_ = false;
    RefreshSchedule schedule_;
    std::unique_ptr<RefreshProgress> refreshProgress_;
    // What the last finished refresh began from: the window list and the refresh's processes.
    struct FinishedRefresh {
        std::vector<GraphicsWindow> windows;
        std::vector<ProcessIdentifier> processIdentifiers;
        // The window server's change count read before `windows` was.
        std::optional<uint64_t> windowListChanges;
    };
    std::optional<FinishedRefresh> lastRefresh_;
    AccessibilityIndexCache indexCache_;
    AccessibilityObserverRegistry observers_;
    WindowSnapshotStabilizer snapshotStabilizer_;
    // When a process whose windows vanished is queried again to confirm it.
    std::map<ProcessIdentifier, double> removalVerificationTimes_;
    // Window numbers per process that are not switch targets, each set kept by its own rule:
    // rejected by the window filter at the last query, met as sheets, destroyed, and kept off
    // screen by Screen Time.
    ProcessWindowMarks windowMarks_;
    RenameThrottle renameThrottle_;
    // Owners by process; the applications themselves are taken fresh from each refresh, so
    // that their hidden flag and names are current.
    RunningApplicationOwnerCache<std::map<ProcessIdentifier, ProcessIdentifier>>
        windowApplicationOwnerCache_;
    std::optional<ScreenLockNotification> screenLockNotification_;
    QueueWorkStatistics queueWorkStatistics_;

    // Main-queue state: the notification tokens.
    std::vector<NotificationToken> workspaceTokens_;
    std::optional<NotificationToken> screenToken_;
    std::vector<NotificationToken> presenceTokens_;
};

}  // namespace vorsett
