// The switch snapshot: a quick merge of what is on screen now into the recency store, done
// between refresh slices when the switcher is about to open.

#include <fmt/format.h>

#include <cmath>
#include <unordered_set>

#include "inventory/FrontTabRefresh.h"
#include "inventory/WindowListOperations.h"
#include "inventory/WindowTracker.h"
#include "inventory/WindowTrackerRefreshProgress.h"
#include "platform/Confinement.h"
#include "platform/ProcessInfo.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace vorsett {

namespace {

constexpr double safariProfileRetryInterval = 30.0;
// A slow or hanging front application must not hold up the opening of the switcher.
constexpr double slackMenuReadTimeout = 0.005;

long wholeMilliseconds(double seconds) {
    return static_cast<long>(std::trunc(seconds * 1000));
}

}  // namespace

void WindowTracker::requestSwitchSnapshot(std::function<void()> completion) {
    double requested = currentTime_();
    SignpostLog& signposts = SignpostLog::pointsOfInterest();
    SignpostID waitID = signposts.makeSignpostID();
    signposts.beginInterval("SnapshotQueueWait", waitID);
    // Counted until it is served, so that a long read on the queue stops for it. A tracker
    // gone before then takes the count with it.
    waitingSwitchSnapshots_->fetch_add(1);
    hop(*queue_, weak_from_this(),
        [waitID, requested, completion = std::move(completion)](WindowTracker& self) {
            self.waitingSwitchSnapshots_->fetch_sub(1);
            self.serviceSwitchSnapshot(waitID, requested, completion);
        });
}

void WindowTracker::serviceSwitchSnapshot(SignpostID waitID, double requested,
                                          const std::function<void()>& completion) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    const SnapshotTiming timing = takeSwitchSnapshot(waitID, requested);
    std::weak_ptr<WindowTracker> weak = weak_from_this();
    runtime().mainQueue()->async([weak, timing, completion] {
        if (std::shared_ptr<WindowTracker> tracker = weak.lock()) {
            tracker->deliverSwitchSnapshot(timing);
        }
        completion();
    });
    finishSwitchSnapshot();
}

void WindowTracker::requestSwitchSnapshotNow() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const double requested = currentTime_();
    const SignpostID waitID = SignpostLog::pointsOfInterest().makeSignpostID();
    SignpostLog::pointsOfInterest().beginInterval("SnapshotQueueWait", waitID);
    SnapshotTiming timing;
    // The tracker queue never waits for the main queue, so waiting for it here is safe.
    waitingSwitchSnapshots_->fetch_add(1);
    queue_->sync([&] {
        waitingSwitchSnapshots_->fetch_sub(1);
        timing = takeSwitchSnapshot(waitID, requested);
        finishSwitchSnapshot();
    });
    deliverSwitchSnapshot(timing);
}

void WindowTracker::deliverSwitchSnapshot(const SnapshotTiming& timing) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (snapshotTimingDidRecord) {
        snapshotTimingDidRecord(timing.queueWait, timing.service);
    }
    if (windowsDidChange) {
        windowsDidChange();
    }
}

void WindowTracker::finishSwitchSnapshot() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (std::optional<RunningApplication> front =
            Installed<Workspace>::get().frontmostApplication()) {
        invalidateAccessibilityCache(front->processIdentifier);
    }
    scheduleRefresh(true, 0);
}

WindowTracker::SnapshotTiming WindowTracker::takeSwitchSnapshot(SignpostID waitID,
                                                                double requested) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    SignpostLog& signposts = SignpostLog::pointsOfInterest();
    double started = currentTime_();
    signposts.endInterval("SnapshotQueueWait", waitID);
    SignpostID preparationID = signposts.makeSignpostID();
    signposts.beginInterval("SnapshotPreparation", preparationID);

    Workspace& workspace = Installed<Workspace>::get();
    if (std::optional<RunningApplication> front = workspace.frontmostApplication()) {
        if (!integrations_->hasSlackWorkspaceMenu(front->processIdentifier)) {
            integrations_->readSlackWorkspaces(*front, 1, slackMenuReadTimeout);
        }
    }
    if (std::optional<RunningApplication> front = workspace.frontmostApplication()) {
        ProcessIdentifier pid = front->processIdentifier;
        std::optional<double> failedAt = integrations_->safariProfileNamesFailedAt(pid);
        if (!integrations_->hasSafariProfileNames(pid) &&
            (!failedAt || currentTime_() - *failedAt >= safariProfileRetryInterval)) {
            integrations_->readSafariProfileNames(*front);
        }
    }
    std::optional<FocusedWindowReference> focus = focusedWindowReference();
    mergeSnapshotWindows(focus);

    signposts.endInterval("SnapshotPreparation", preparationID);
    double ended = currentTime_();
    double queueWait = started - requested;
    double service = ended - started;
    queueWorkStatistics_.snapshotCount += 1;
    queueWorkStatistics_.maximumSnapshotQueueWaitMilliseconds =
        std::max(queueWorkStatistics_.maximumSnapshotQueueWaitMilliseconds, queueWait * 1000);
    queueWorkStatistics_.maximumSnapshotServiceMilliseconds =
        std::max(queueWorkStatistics_.maximumSnapshotServiceMilliseconds, service * 1000);
    log_.debug(fmt::format("Switch snapshot refreshed in {} ms after {} ms in queue",
                           wholeMilliseconds(service), wholeMilliseconds(queueWait)));
    return SnapshotTiming{queueWait, service};
}

void WindowTracker::mergeSnapshotWindows(const std::optional<FocusedWindowReference>& focus) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    std::vector<WindowModel> ordered = store_->orderedWindows();
    std::optional<RunningApplication> front = Installed<Workspace>::get().frontmostApplication();
    std::optional<uint32_t> focusedWindow;
    if (focus && focus->window) {
        focusedWindow = focus->window->windowIdentifier;
    } else if (focus && focus->element) {
        focusedWindow = privateBridge_->windowID(*focus->element);
    }
    std::vector<WindowModel> base =
        front ? refreshFrontTabs(ordered, front->processIdentifier, focusedWindow) : ordered;
    std::vector<WindowModel> visible =
        visibleWindowSnapshot_ ? visibleWindowSnapshot_() : visibleWindowModels();
    std::vector<WindowModel> candidates = windowMarks_.removingMarked(visible);
    std::vector<WindowModel> unknown = unknownVisibleWindows(candidates, ordered);
    std::vector<WindowModel> known = expandDiscordServerWindows(splittingSlackWorkspaces(base));
    std::vector<WindowModel> fresh;
    for (const WindowModel& model : unknown) {
        fresh.push_back(integrations_->applySafariProfile(model, false));
    }
    std::vector<WindowModel> windows = appendingNewWindows(fresh, known);
    std::optional<WindowIdentity> focused;
    if (focus && focus->element) {
        focused =
            windowIdentityForFocusedElement(*focus->element, focus->processIdentifier, windows);
    } else if (focus && focus->window) {
        focused = windowIdentityResolving(*focus->window, windows);
    }
    if (listedEveryWindow_.load(std::memory_order_acquire)) {
        store_->reconcileWindows(windows, focused);
        return;
    }
    // Until a refresh has read every window, the store holds those read so far in the order
    // they were read. How the server stacks the windows on screen is the best account of
    // their recency there is: the one under the focused window is the one the user was on
    // before, where a quick switch has to land.
    store_->reconcileWindowsInGivenOrder(orderedByStacking(windows, candidates), focused);
}

std::vector<WindowModel> WindowTracker::visibleWindowModels() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    std::optional<std::vector<PropertyDictionary>> list = onScreenWindowList();
    ProcessIdentifier ownPid = Installed<ProcessInfo>::get().processIdentifier();
    std::map<ProcessIdentifier, RunningApplication> running;
    for (const RunningApplication& application : runningApplicationsNow()) {
        running.emplace(application.processIdentifier, application);
    }
    std::map<ProcessIdentifier, RunningApplication> applications = windowApplications(running);
    std::vector<WindowModel> models;
    if (!list) {
        return models;
    }
    for (const PropertyDictionary& entry : *list) {
        std::optional<GraphicsWindow> window = parseGraphicsWindow(entry);
        if (!window) {
            continue;
        }
        if (std::optional<WindowModel> model =
                makeVisibleWindowModel(*window, applications, ownPid)) {
            models.push_back(std::move(*model));
        }
    }
    return models;
}

std::optional<WindowModel> WindowTracker::makeVisibleWindowModel(
    const GraphicsWindow& window,
    const std::map<ProcessIdentifier, RunningApplication>& applications,
    ProcessIdentifier ownProcessIdentifier) const {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (!window.isOnScreen || window.processIdentifier == ownProcessIdentifier ||
        window.layer != 0 || !(window.bounds.width() > 0) || !(window.bounds.height() > 0) ||
        window.ownerName.empty()) {
        return std::nullopt;
    }
    auto application = applications.find(window.processIdentifier);
    if (application == applications.end() ||
        application->second.activationPolicy != ActivationPolicy::regular) {
        return std::nullopt;
    }
    WindowModel model = baseModel(window, &application->second);
    model.title = window.title;
    return model;
}

std::vector<WindowModel> WindowTracker::splittingSlackWorkspaces(
    const std::vector<WindowModel>& models) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (!settings_.splitsSlackByWorkspace()) {
        return models;
    }
    std::vector<WindowModel> result;
    for (const WindowModel& model : models) {
        if (std::optional<std::vector<WindowModel>> entries =
                integrations_->slackWorkspaceEntries(model)) {
            result.insert(result.end(), entries->begin(), entries->end());
        } else {
            result.push_back(model);
        }
    }
    return result;
}

std::vector<WindowModel> WindowTracker::expandDiscordServerWindows(
    const std::vector<WindowModel>& models) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    std::vector<WindowModel> result;
    std::unordered_set<WindowIdentity> hosts;
    for (const WindowModel& model : models) {
        if (!model.isDiscord()) {
            result.push_back(model);
            continue;
        }
        WindowModel host = model.hostWindowModel().value_or(model);
        if (!hosts.insert(host.identity).second) {
            continue;
        }
        if (std::optional<std::vector<WindowModel>> entries =
                integrations_->discordServerEntries(host, false)) {
            result.insert(result.end(), entries->begin(), entries->end());
        } else {
            result.push_back(host.withTitle(host.title, std::nullopt));
        }
    }
    return result;
}

}  // namespace vorsett
