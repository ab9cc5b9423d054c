#include "inventory/WindowTracker.h"
#include "platform/Confinement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "inventory/WindowTrackerRefreshProgress.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace vorsett {

namespace {

constexpr const char* trackerQueueLabel = "app.quorvell.Vorsett.window-tracker";

// The workspace notifications observed, in the order their observers are added.
constexpr const char* observedWorkspaceNotifications[] = {
    WorkspaceNotification::didActivateApplication, WorkspaceNotification::didDeactivateApplication,
    WorkspaceNotification::didLaunchApplication,   WorkspaceNotification::didTerminateApplication,
    WorkspaceNotification::didHideApplication,     WorkspaceNotification::didUnhideApplication,
    WorkspaceNotification::activeSpaceDidChange,   WorkspaceNotification::willSleep,
    WorkspaceNotification::screensDidSleep,        WorkspaceNotification::didWake,
    WorkspaceNotification::screensDidWake,         WorkspaceNotification::sessionDidBecomeActive,
    WorkspaceNotification::sessionDidResignActive,
};

constexpr const char* observedDistributedNotifications[] = {
    DistributedNotification::screenIsLocked,
    DistributedNotification::screenIsUnlocked,
    DistributedNotification::screensaverDidStart,
    DistributedNotification::screensaverDidStop,
};

bool mainDisplayIsAsleep() {
    for (const Display& display : Installed<WindowServer>::get().displays()) {
        if (display.isMain) {
            return display.isAsleep;
        }
    }
    return false;
}

// One Boolean entry of the session dictionary; a missing dictionary, a missing
// entry or an entry of another type reads as `fallback`.
bool sessionFlag(const char* key, bool fallback) {
    std::optional<PropertyDictionary> session = Installed<WindowServer>::get().sessionDictionary();
    if (!session) {
        return fallback;
    }
    const PropertyValue* value = session->find(key);
    if (value == nullptr || !std::holds_alternative<bool>(value->storage())) {
        return fallback;
    }
    return std::get<bool>(value->storage());
}

}  // namespace

bool sessionIsOnConsole() {
    return sessionFlag(SessionKey::onConsole, true);
}

bool sessionScreenIsLocked() {
    return sessionFlag(SessionKey::screenIsLocked, false);
}

WindowTracker::InventorySource WindowTracker::InventorySource::standard() {
    InventorySource source;
    source.windowList = [] {
        return Installed<WindowServer>::get().windowList(WindowListOptions{WindowListOptions::all});
    };
    source.windowListChangeCount = [] {
        return Installed<WindowServer>::get().windowListChangeCount();
    };
    source.runningApplications = [] { return Installed<Workspace>::get().runningApplications(); };
    source.accessibilityWindows = [](ProcessIdentifier pid) {
        return queryAccessibilityWindows(pid);
    };
    source.includesAccessibilityWindow = [](const AXElement& element) {
        return isStandardAccessibilityWindow(element);
    };
    return source;
}

std::shared_ptr<WindowTracker> WindowTracker::make(std::shared_ptr<MRUStore> store,
                                                   Settings settings, Environment environment) {
    std::shared_ptr<WindowTracker> tracker(
        new WindowTracker(std::move(store), std::move(settings), std::move(environment)));
    tracker->observers_.setContext(tracker->weak_from_this());
    tracker->attachIntegrations();
    return tracker;
}

void WindowTracker::attachIntegrations() {
    std::weak_ptr<WindowTracker> weak = weak_from_this();
    TrackerIntegrationHost host;
    host.queue = queue_;
    host.currentTime = currentTime_;
    host.store = store_;
    host.splitsSlackByWorkspace = settings_.splitsSlackByWorkspace;
    host.showsSlackWorkspaceIcons = settings_.showsSlackWorkspaceIcons;
    host.splitsDiscordByServer = settings_.splitsDiscordByServer;
    host.showsDiscordServerIcons = settings_.showsDiscordServerIcons;
    host.canCaptureDiscordIcons = settings_.canCaptureDiscordIcons;
    host.isTracking = [weak] {
        auto tracker = weak.lock();
        return tracker && tracker->isTracking_;
    };
    host.refreshesSuspended = [weak] {
        auto tracker = weak.lock();
        return tracker && tracker->schedule_.isSuspended();
    };
    host.invalidateAccessibilityCache = [weak](ProcessIdentifier processIdentifier) {
        if (auto tracker = weak.lock()) {
            tracker->invalidateAccessibilityCache(processIdentifier);
        }
    };
    host.scheduleRefresh = [weak](bool followUp, double delay) {
        if (auto tracker = weak.lock()) {
            tracker->scheduleRefresh(followUp, delay);
        }
    };
    host.switchIsWaiting = [waiting = waitingSwitchSnapshots_] { return waiting->load() > 0; };
    host.windowNumber = [bridge = privateBridge_](const AXElement& element) {
        return bridge->windowID(element);
    };
    integrations_->attach(std::move(host));
}

DiscordServerIconAvailability WindowTracker::discordServerIconAvailability() {
    DiscordServerIconAvailability availability = DiscordServerIconAvailability::unavailable;
    auto read = [&] { availability = integrations_->discordServerIconAvailability(); };
    if (queue_->isCurrent()) {
        read();
    } else {
        queue_->sync(read);
    }
    return availability;
}

WindowTracker::WindowTracker(std::shared_ptr<MRUStore> store, Settings settings,
                             Environment environment)
    : store_(std::move(store)),
      queue_(runtime().makeQueue(trackerQueueLabel, QualityOfService::userInitiated)),
      settings_(std::move(settings)),
      observers_(observerHooks(*this)) {
    currentTime_ = environment.currentTime
                       ? std::move(environment.currentTime)
                       : std::function<double()>([] { return runtime().uptime(); });
    inventorySource_ = environment.inventorySource ? std::move(*environment.inventorySource)
                                                   : InventorySource::standard();
    visibleWindowSnapshot_ = std::move(environment.visibleWindowSnapshot);
    displaysAndSessionAreAvailable_ =
        environment.displaysAndSessionAreAvailable
            ? std::move(environment.displaysAndSessionAreAvailable)
            : std::function<bool()>([] { return !mainDisplayIsAsleep() && sessionIsOnConsole(); });
    sessionReportsScreenLocked_ =
        environment.sessionReportsScreenLocked
            ? std::move(environment.sessionReportsScreenLocked)
            : std::function<bool()>([] { return sessionScreenIsLocked(); });
    integrations_ = environment.integrations ? std::move(environment.integrations)
                                             : std::make_shared<TrackerIntegrations>();
    privateBridge_ = environment.privateBridge ? std::move(environment.privateBridge)
                                               : PrivateAPIBridge::shared();
    if (!settings_.tabPresentation) {
        settings_.tabPresentation = [](const std::string&) { return TabPresentation::separate; };
    }
    for (std::function<bool()>* flag :
         {&settings_.splitsSlackByWorkspace, &settings_.showsSlackWorkspaceIcons,
          &settings_.splitsDiscordByServer, &settings_.showsDiscordServerIcons,
          &settings_.canCaptureDiscordIcons}) {
        if (!*flag) {
            *flag = [] { return false; };
        }
    }
    // Built from the system's own answers, not the injected ones: the injected functions
    // stand in for later readings only.
    schedule_.setSuspended(mainDisplayIsAsleep() || !sessionIsOnConsole() ||
                           sessionScreenIsLocked());
}

WindowTracker::~WindowTracker() {
    // Nobody else can reach the state any more (queued work holds the tracker weakly and
    // finds it gone), so the tracker ends its tracking inline instead of waiting for its
    // queue, and hands the observers to the main queue without waiting for it either.
    if (Installed<Workspace>::isInstalled()) {
        Workspace& workspace = Installed<Workspace>::get();
        for (NotificationToken token : workspaceTokens_) {
            workspace.workspaceNotificationCenter().removeObserver(token);
        }
        if (screenToken_) {
            workspace.defaultNotificationCenter().removeObserver(*screenToken_);
        }
        for (NotificationToken token : presenceTokens_) {
            workspace.distributedNotificationCenter().removeObserver(token);
        }
    }
    std::vector<AccessibilityObserverRegistry::TrackedObserver> observers = releaseTrackingState();
    if (!observers.empty() && Installed<Runtime>::isInstalled()) {
        runtime().mainQueue()->async(
            [observers] { AccessibilityObserverRegistry::detach(observers); });
    }
}

// ---- Start and stop ------------------------------------------------------------------------

void WindowTracker::startTracking() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!workspaceTokens_.empty()) {
        return;
    }
    Workspace& workspace = Installed<Workspace>::get();
    std::weak_ptr<WindowTracker> weak = weak_from_this();
    auto forward = [weak](const Notification& notification) {
        if (std::shared_ptr<WindowTracker> tracker = weak.lock()) {
            tracker->receiveNotification(notification);
        }
    };
    for (const char* name : observedWorkspaceNotifications) {
        workspaceTokens_.push_back(
            workspace.workspaceNotificationCenter().addObserver(name, forward));
    }
    screenToken_ = workspace.defaultNotificationCenter().addObserver(
        ApplicationNotification::didChangeScreenParameters, [weak](const Notification&) {
            if (std::shared_ptr<WindowTracker> tracker = weak.lock()) {
                hop(*tracker->queue_, weak,
                    [](WindowTracker& self) { self.scheduleRefresh(true, 0.2); });
            }
        });
    for (const char* name : observedDistributedNotifications) {
        presenceTokens_.push_back(
            workspace.distributedNotificationCenter().addObserver(name, forward));
    }
    hop(*queue_, weak, [](WindowTracker& self) { self.beginTracking(); });
}

void WindowTracker::stopTracking() {
    Workspace& workspace = Installed<Workspace>::get();
    for (NotificationToken token : workspaceTokens_) {
        workspace.workspaceNotificationCenter().removeObserver(token);
    }
    workspaceTokens_.clear();
    if (screenToken_) {
        workspace.defaultNotificationCenter().removeObserver(*screenToken_);
        screenToken_.reset();
    }
    for (NotificationToken token : presenceTokens_) {
        workspace.distributedNotificationCenter().removeObserver(token);
    }
    presenceTokens_.clear();

    std::vector<AccessibilityObserverRegistry::TrackedObserver> observers;
    if (queue_->isCurrent()) {
        observers = endTracking();
    } else {
        queue_->sync([&] { observers = endTracking(); });
    }
    // The tracker queue never waits for the main queue: off the main queue the run-loop
    // sources are removed asynchronously, so a main queue that waits for the tracker queue
    // can never be waited for in return.
    std::shared_ptr<SerialQueue> main = runtime().mainQueue();
    if (main->isCurrent()) {
        AccessibilityObserverRegistry::detach(observers);
    } else if (!observers.empty()) {
        main->async([observers] { AccessibilityObserverRegistry::detach(observers); });
    }
}

void WindowTracker::beginTracking() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    isTracking_ = true;
    std::vector<RunningApplication> running = runningApplicationsNow();
    for (const RunningApplication& application : running) {
        integrations_->readSlackWorkspaces(application, 1, 0.25);
    }
    for (const RunningApplication& application : running) {
        integrations_->readDiscordServers(application, false);
    }
    for (const RunningApplication& application : running) {
        integrations_->readSafariProfileNames(application);
    }
    scheduleRefresh(true, 0.2);
}

std::vector<AccessibilityObserverRegistry::TrackedObserver> WindowTracker::endTracking() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    return releaseTrackingState();
}

std::vector<AccessibilityObserverRegistry::TrackedObserver> WindowTracker::releaseTrackingState() {
    isTracking_ = false;
    schedule_.cancel();
    schedule_.endWakeRecovery();
    std::vector<AccessibilityObserverRegistry::TrackedObserver> observers = observers_.releaseAll();
    indexCache_.clear();
    renameThrottle_.clear();
    // The integrations keep their state on the tracker queue; when the destructor runs
    // elsewhere, their state goes away with them instead.
    if (queue_->isCurrent()) {
        integrations_->dropSlackWorkspaces();
        integrations_->dropDiscordServers();
        integrations_->dropSafariCaches();
    }
    windowMarks_.clear();
    windowApplicationOwnerCache_ = {};
    refreshProgress_.reset();
    lastRefresh_.reset();
    snapshotStabilizer_ = {};
    removalVerificationTimes_.clear();
    return observers;
}

// ---- Public hops ---------------------------------------------------------------------------

void WindowTracker::invalidateInventory() {
    hop(*queue_, weak_from_this(), [](WindowTracker& self) { self.invalidateInventoryOnQueue(); });
}

void WindowTracker::restartAccessibilityTracking() {
    hop(*queue_, weak_from_this(), [](WindowTracker& self) {
        if (!self.isTracking_) {
            return;
        }
        self.resetAccessibilityState();
        self.scheduleRefresh(true, 0);
    });
}

void WindowTracker::forgetWindow(const WindowIdentity& identity) {
    store_->removeWindow(identity);
    hop(*queue_, weak_from_this(), [identity](WindowTracker& self) {
        self.snapshotStabilizer_.forget(identity);
        self.scheduleRefresh(true, 0.2);
    });
}

void WindowTracker::noteCurrentFocus() {
    hop(*queue_, weak_from_this(), [](WindowTracker& self) {
        if (std::optional<RunningApplication> front =
                Installed<Workspace>::get().frontmostApplication()) {
            self.focusDidChange(front->processIdentifier);
        }
    });
}

void WindowTracker::receiveNotification(const Notification& notification) {
    hop(*queue_, weak_from_this(),
        [notification](WindowTracker& self) { self.handleWorkspaceNotification(notification); });
}

void WindowTracker::takeQueueWorkStatistics(std::function<void(QueueWorkStatistics)> completion) {
    hop(*queue_, weak_from_this(), [completion = std::move(completion)](WindowTracker& self) {
        QueueWorkStatistics taken = std::exchange(self.queueWorkStatistics_, {});
        runtime().mainQueue()->async([completion, taken] { completion(taken); });
    });
}

// ---- Dropping cached state -----------------------------------------------------------------

void WindowTracker::resetAccessibilityState() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    std::vector<AccessibilityObserverRegistry::TrackedObserver> observers = observers_.releaseAll();
    integrations_->dropSafariCaches();
    invalidateAllAccessibilityCaches();
    refreshProgress_.reset();
    schedule_.takeFollowUpRefresh();
    removalVerificationTimes_.clear();
    snapshotStabilizer_ = {};
    std::vector<RunningApplication> running = runningApplicationsNow();
    for (const RunningApplication& application : running) {
        integrations_->readSlackWorkspaces(application, 1, 0.25);
    }
    integrations_->dropDiscordServers();
    for (const RunningApplication& application : running) {
        integrations_->readDiscordServers(application, false);
    }
    if (!observers.empty()) {
        runtime().mainQueue()->async(
            [observers] { AccessibilityObserverRegistry::detach(observers); });
    }
}

void WindowTracker::invalidateAllAccessibilityCaches() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    indexCache_.invalidateAll();
}

void WindowTracker::invalidateAccessibilityCache(ProcessIdentifier pid) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    indexCache_.invalidate(pid);
    removalVerificationTimes_.erase(pid);
}

void WindowTracker::invalidateInventoryOnQueue() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    indexCache_.invalidateIndexes();
    refreshProgress_.reset();
    std::vector<RunningApplication> running = runningApplicationsNow();
    if (settings_.splitsSlackByWorkspace()) {
        for (const RunningApplication& application : running) {
            integrations_->readSlackWorkspaces(application, 1, 0.25);
        }
    } else {
        integrations_->dropSlackWorkspaces();
    }
    integrations_->dropDiscordServers();
    for (const RunningApplication& application : running) {
        integrations_->readDiscordServers(application, false);
    }
    for (const RunningApplication& application : running) {
        integrations_->readSafariProfileNames(application);
    }
    scheduleRefresh(true, 0);
}

void WindowTracker::forgetTerminatedProcess(ProcessIdentifier pid) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    store_->forgetApplication(pid);
    renameThrottle_.forget(pid);
    if (refreshProgress_) {
        refreshProgress_->forgetProcess(pid);
    }
}

// ---- Scheduling ----------------------------------------------------------------------------

void WindowTracker::scheduleRefresh(bool followUp, double delay) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (!isTracking_) {
        return;
    }
    if (schedule_.isSuspended()) {
        // While suspended nothing is scheduled; a request only decides whether the inventory
        // has become available again.
        if (inventoryIsAvailable()) {
            resumeRefreshes();
        }
        return;
    }
    if (followUp && refreshProgress_) {
        schedule_.requestFollowUpRefresh();
    }
    schedule_.requestRefresh();
    armNextSlice(delay);
}

void WindowTracker::armNextSlice(double delay) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (!isTracking_ || schedule_.isSuspended()) {
        return;
    }
    double deadline = currentTime_() + delay;
    std::optional<uint64_t> generation = schedule_.arm(deadline);
    if (!generation) {
        return;
    }
    double wait = std::max(0.0, deadline - currentTime_());
    auto timer = std::make_shared<WorkItem>([weak = weak_from_this(), generation = *generation] {
        if (std::shared_ptr<WindowTracker> self = weak.lock()) {
            self->runScheduledSlice(generation);
        }
    });
    schedule_.holdTimer(timer);
    queue_->asyncAfter(wait, std::move(timer));
}

void WindowTracker::runScheduledSlice(uint64_t generation) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (!isTracking_ || !schedule_.fire(generation)) {
        return;
    }
    double started = currentTime_();
    RefreshSliceResult result = runRefreshSlice();
    double ended = currentTime_();
    queueWorkStatistics_.refreshSliceCount += 1;
    queueWorkStatistics_.maximumRefreshSliceMilliseconds =
        std::max(queueWorkStatistics_.maximumRefreshSliceMilliseconds, (ended - started) * 1000);
    switch (result.kind) {
        case RefreshSliceResult::Kind::resumeSoon:
            armNextSlice(0.01);
            break;
        case RefreshSliceResult::Kind::wait:
            armNextSlice(result.delay);
            break;
        case RefreshSliceResult::Kind::rest:
            // Nothing is due: no timer runs until a notification asks for a refresh.
            break;
    }
}

std::optional<double> WindowTracker::nextRefreshDelay(
    const std::vector<ProcessIdentifier>& processes) const {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    constexpr double longestRefreshDelay = 60.0;
    constexpr double shortestRefreshDelay = 0.01;
    double now = currentTime_();
    constexpr double nothing = std::numeric_limits<double>::infinity();
    double earliest = nothing;
    for (ProcessIdentifier pid : processes) {
        earliest = std::min(earliest, indexCache_.nextQueryTime(pid, now));
    }
    for (double time : observers_.retryTimes()) {
        earliest = std::min(earliest, time);
    }
    for (const auto& [pid, time] : removalVerificationTimes_) {
        earliest = std::min(earliest, time);
    }
    if (std::optional<double> until = schedule_.wakeRecoveryUntil()) {
        earliest = std::min(earliest, *until);
    }
    if (earliest == nothing) {
        return std::nullopt;
    }
    return std::clamp(earliest - now, shortestRefreshDelay, longestRefreshDelay);
}

AccessibilityObserverRegistry::Hooks WindowTracker::observerHooks(WindowTracker& tracker) {
    AccessibilityObserverRegistry::Hooks hooks;
    hooks.currentTime = [&tracker] { return tracker.currentTime_(); };
    hooks.callback = [](AXObserver&, const AXElement& element, const std::string& name,
                        const std::weak_ptr<void>& context) {
        // The context is the tracker, held weakly: a notification delivered after the
        // tracker is gone does nothing.
        if (std::shared_ptr<void> strong = context.lock()) {
            static_cast<WindowTracker*>(strong.get())
                ->receiveAccessibilityNotification(element, name);
        }
    };
    hooks.registrationsRecovered = [&tracker](ProcessIdentifier pid) {
        tracker.invalidateAccessibilityCache(pid);
    };
    hooks.processDeparted = [&tracker](ProcessIdentifier pid) {
        tracker.integrations_->forgetProcess(pid);
    };
    hooks.renamedUnseen = [&tracker](ProcessIdentifier pid) {
        tracker.invalidateAccessibilityCache(pid);
    };
    return hooks;
}

// ---- Small helpers -------------------------------------------------------------------------

std::optional<std::vector<PropertyDictionary>> WindowTracker::onScreenWindowList() const {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    // The on-screen windows in front-to-back order are a subsequence of the whole list, so
    // they are read through the same source as every other window-list reading.
    std::optional<std::vector<PropertyDictionary>> list = inventorySource_.windowList();
    if (list) {
        std::erase_if(*list, [](const PropertyDictionary& entry) {
            return !entry.boolean(WindowInfoKey::isOnscreen).value_or(false);
        });
    }
    return list;
}

std::vector<RunningApplication> WindowTracker::runningApplicationsNow() const {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    return inventorySource_.runningApplications();
}

void WindowTracker::postWindowsDidChange() {
    std::weak_ptr<WindowTracker> weak = weak_from_this();
    runtime().mainQueue()->async([weak] {
        if (std::shared_ptr<WindowTracker> tracker = weak.lock()) {
            if (tracker->windowsDidChange) {
                tracker->windowsDidChange();
            }
        }
    });
}

}  // namespace vorsett
