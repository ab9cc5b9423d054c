// The refresh engine: time slices, the order of the stages, the window-server pass that
// starts a refresh, and the drivers of the matching and supplemental stages.

#include <fmt/format.h>
#include <algorithm>

#include "inventory/RunningApplicationOwners.h"
#include "inventory/WindowTracker.h"
#include "inventory/WindowTrackerRefreshProgress.h"
#include "platform/Confinement.h"
#include "platform/ProcessInfo.h"
#include "platform/Text.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace vorsett {

namespace {

// A slice works for at most this long before it yields the queue.
constexpr double sliceBudget = 0.075;
constexpr double windowListRetryDelay = 1.0;

// The titles of the listed windows by process; for a number listed twice the first wins.
std::map<ProcessIdentifier, ListedWindowTitles> listedTitles(
    const std::vector<GraphicsWindow>& windows) {
    std::map<ProcessIdentifier, ListedWindowTitles> titles;
    for (const GraphicsWindow& window : windows) {
        titles[window.processIdentifier].emplace(window.identifier, window.title);
    }
    return titles;
}

}  // namespace

std::optional<GraphicsWindow> parseGraphicsWindow(const PropertyDictionary& entry) {
    std::optional<int64_t> number = entry.integer(WindowInfoKey::number);
    std::optional<int64_t> pid = entry.integer(WindowInfoKey::ownerPID);
    const PropertyDictionary* boundsDictionary = entry.dictionary(WindowInfoKey::bounds);
    if (!number || !pid || boundsDictionary == nullptr) {
        return std::nullopt;
    }
    std::optional<Rect> bounds = rectFromDictionary(*boundsDictionary);
    if (!bounds) {
        return std::nullopt;
    }
    GraphicsWindow window;
    window.identifier = static_cast<uint32_t>(*number);
    window.processIdentifier = static_cast<int32_t>(*pid);
    window.bounds = *bounds;
    window.ownerName = entry.string(WindowInfoKey::ownerName).value_or("");
    window.title = entry.string(WindowInfoKey::name).value_or("");
    window.layer = entry.integer(WindowInfoKey::layer).value_or(-1);
    window.isOnScreen = entry.boolean(WindowInfoKey::isOnscreen).value_or(false);
    return window;
}

namespace {

std::vector<GraphicsWindow> parseWindowList(const std::vector<PropertyDictionary>& windowList) {
    std::vector<GraphicsWindow> windows;
    for (const PropertyDictionary& entry : windowList) {
        if (std::optional<GraphicsWindow> window = parseGraphicsWindow(entry)) {
            windows.push_back(std::move(*window));
        }
    }
    return windows;
}

}  // namespace

WindowTracker::RefreshSliceResult WindowTracker::runRefreshSlice() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    double start = currentTime_();
    double deadline = start + sliceBudget;
    if (!refreshProgress_) {
        // A timer of the tracker's own, with nothing asked for since the last refresh, is the
        // minute's look at trusted indexes: an unchanged desktop needs no refresh, which would
        // read every window again. Where the window server counts its changes, an unchanged
        // count says the list is the one the last look read, without reading it again.
        std::optional<uint64_t> listChanges = inventorySource_.windowListChangeCount
                                                  ? inventorySource_.windowListChangeCount()
                                                  : std::nullopt;
        if (listChanges && lastRefresh_ && lastRefresh_->windowListChanges == listChanges &&
            !schedule_.isRefreshRequested() && confirmUnchangedDesktop(lastRefresh_->windows)) {
            return RefreshSliceResult::after(nextRefreshDelay(lastRefresh_->processIdentifiers));
        }
        std::optional<std::vector<PropertyDictionary>> windowList = inventorySource_.windowList();
        if (!windowList) {
            return RefreshSliceResult::wait(windowListRetryDelay);
        }
        if (!schedule_.takeRefreshRequest() && lastRefresh_ &&
            confirmUnchangedDesktop(parseWindowList(*windowList))) {
            lastRefresh_->windowListChanges = listChanges;
            return RefreshSliceResult::after(nextRefreshDelay(lastRefresh_->processIdentifiers));
        }
        beginRefresh(*windowList).windowListChanges = listChanges;
    }
    RefreshProgress& progress = *refreshProgress_;

    if (!progress.initialObserversInstalled) {
        if (!observers_.install(progress.previousSnapshot, progress.processIdentifierSet,
                                deadline)) {
            publishRefresh(progress, true);
            return RefreshSliceResult::resumeSoon();
        }
        progress.initialObserversInstalled = true;
    }
    if (!advanceAccessibilityIndexes(progress, deadline) ||
        !advanceGraphicsWindowMatching(progress, deadline) ||
        !advanceSupplementalWindows(progress, deadline)) {
        // The stages may have dropped the progress (never today, but a stage that calls
        // out must not leave a dangling reference behind).
        if (refreshProgress_) {
            publishRefresh(*refreshProgress_, true);
        }
        return RefreshSliceResult::resumeSoon();
    }
    for (WindowModel& model : progress.deferredTabModels) {
        progress.models.push_back(std::move(model));
    }
    progress.deferredTabModels.clear();
    if (!observers_.install(progress.models, progress.processIdentifierSet, deadline)) {
        publishRefresh(progress, true);
        return RefreshSliceResult::resumeSoon();
    }
    publishRefresh(progress, false);
    lastRefresh_ = FinishedRefresh{std::move(progress.listedWindows),
                                   std::move(progress.processIdentifiers),
                                   progress.windowListChanges};
    refreshProgress_.reset();
    if (schedule_.takeFollowUpRefresh()) {
        // Asked for while this one ran, so the request is still standing: a full refresh.
        return RefreshSliceResult::wait(0);
    }
    return RefreshSliceResult::after(nextRefreshDelay(lastRefresh_->processIdentifiers));
}

bool WindowTracker::confirmUnchangedDesktop(const std::vector<GraphicsWindow>& windows) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (!lastRefresh_) {
        return false;
    }
    double now = currentTime_();
    // Anything due but the trust of indexes (an unasked process, a registration to retry, a
    // removal to verify, the end of a wake's recovery) is work for a refresh.
    for (ProcessIdentifier pid : lastRefresh_->processIdentifiers) {
        if (!indexCache_.hasIndex(pid)) {
            return false;
        }
    }
    std::vector<double> otherTimes = observers_.retryTimes();
    for (const auto& [pid, time] : removalVerificationTimes_) {
        otherTimes.push_back(time);
    }
    if (std::optional<double> until = schedule_.wakeRecoveryUntil()) {
        otherTimes.push_back(*until);
    }
    if (std::any_of(otherTimes.begin(), otherTimes.end(), [now](double t) { return t <= now; })) {
        return false;
    }
    // Frames, stacking and visibility of windows whose applications report no change are
    // in the list too, so an equal list leaves nothing for a refresh to find.
    return windows == lastRefresh_->windows &&
           indexCache_.confirmDueIndexes(now, listedTitles(windows));
}

std::map<ProcessIdentifier, RunningApplication> WindowTracker::windowApplications(
    const std::map<ProcessIdentifier, RunningApplication>& running) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    RunningApplicationOwnerCache<std::map<ProcessIdentifier, ProcessIdentifier>>::Signature
        signature;
    for (const auto& [pid, application] : running) {
        signature[pid] = static_cast<int>(application.activationPolicy);
    }
    const std::map<ProcessIdentifier, ProcessIdentifier>& owners =
        windowApplicationOwnerCache_.value(signature, [&] {
            std::vector<RunningApplicationSnapshot> snapshots;
            for (const auto& [pid, application] : running) {
                if (std::optional<RunningApplicationSnapshot> snapshot =
                        RunningApplicationSnapshot::of(application)) {
                    snapshots.push_back(std::move(*snapshot));
                }
            }
            return matchApplicationOwners(snapshots);
        });
    // The owners' current facts (hidden flag, name, icon) come from this reading of the
    // running applications, not from the reading the owners were matched in.
    std::map<ProcessIdentifier, RunningApplication> applications;
    for (const auto& [pid, owner] : owners) {
        auto found = running.find(owner);
        if (found != running.end()) {
            applications.emplace(pid, found->second);
        }
    }
    return applications;
}

WindowTracker::RefreshProgress& WindowTracker::beginRefresh(
    const std::vector<PropertyDictionary>& windowList) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    double now = currentTime_();
    expireDueVerifications(now);

    auto progress = std::make_unique<RefreshProgress>();
    for (const RunningApplication& application : inventorySource_.runningApplications()) {
        // For a process listed twice the first entry wins.
        progress->runningApplications.emplace(application.processIdentifier, application);
    }
    ProcessIdentifier ownPid = Installed<ProcessInfo>::get().processIdentifier();
    progress->windowApplications = windowApplications(progress->runningApplications);

    std::vector<GraphicsWindow> parsed;
    std::unordered_set<WindowIdentity> identities;
    for (const PropertyDictionary& entry : windowList) {
        if (std::optional<GraphicsWindow> window = parseGraphicsWindow(entry)) {
            identities.insert(
                WindowIdentity{window->processIdentifier, window->identifier, std::nullopt});
            parsed.push_back(std::move(*window));
        }
    }

    // Screen Time blocks.
    using Mark = ProcessWindowMarks::Mark;
    std::map<ProcessIdentifier, std::set<uint32_t>> blocks = detectScreenTimeBlocks(parsed);
    for (const auto& [pid, numbers] : blocks) {
        int64_t fresh = 0;
        for (uint32_t number : numbers) {
            if (!windowMarks_.has(Mark::screenTimeBlocked, pid, number)) {
                fresh += 1;
            }
        }
        if (fresh > 0) {
            log_.log(fmt::format("Screen Time block detected, windows {}", fresh));
        }
    }
    bool overlayPresent = std::any_of(parsed.begin(), parsed.end(), [](const GraphicsWindow& w) {
        return w.ownerName == "ScreenTimeViewService";
    });
    if (overlayPresent) {
        for (const auto& [pid, numbers] : blocks) {
            for (uint32_t number : numbers) {
                windowMarks_.add(Mark::screenTimeBlocked, pid, number);
            }
        }
        windowMarks_.keepListed(Mark::screenTimeBlocked, identities);
    } else {
        windowMarks_.clear(Mark::screenTimeBlocked);
    }
    progress->screenTimeBlockWindows = windowMarks_.numbers(Mark::screenTimeBlocked);

    // The windows that can be switch targets.
    for (const GraphicsWindow& window : parsed) {
        if (windowMarks_.has(Mark::screenTimeBlocked, window.processIdentifier,
                             window.identifier)) {
            continue;
        }
        if (window.processIdentifier == ownPid || window.layer != 0 ||
            !(window.bounds.width() > 0) || !(window.bounds.height() > 0) ||
            window.ownerName.empty()) {
            continue;
        }
        auto owner = progress->windowApplications.find(window.processIdentifier);
        if (owner == progress->windowApplications.end() ||
            owner->second.activationPolicy != ActivationPolicy::regular) {
            continue;
        }
        progress->graphicsWindows.push_back(window);
    }

    // Processes: those with kept windows in list order, then the other regular
    // applications in ascending process order.
    auto addProcess = [&](ProcessIdentifier pid) {
        if (progress->processIdentifierSet.insert(pid).second) {
            progress->processIdentifiers.push_back(pid);
        }
    };
    for (const GraphicsWindow& window : progress->graphicsWindows) {
        addProcess(window.processIdentifier);
    }
    for (const auto& [pid, application] : progress->runningApplications) {
        if (application.activationPolicy == ActivationPolicy::regular && pid != ownPid) {
            addProcess(pid);
        }
    }

    // Native window tabs show as an off-screen window stacked exactly under an on-screen one.
    for (ProcessIdentifier pid : progress->processIdentifiers) {
        std::vector<const GraphicsWindow*> onScreen;
        std::vector<const GraphicsWindow*> offScreen;
        for (const GraphicsWindow& window : progress->graphicsWindows) {
            if (window.processIdentifier == pid) {
                (window.isOnScreen ? onScreen : offScreen).push_back(&window);
            }
        }
        bool evidence = false;
        for (const GraphicsWindow* shown : onScreen) {
            for (const GraphicsWindow* hidden : offScreen) {
                evidence = evidence || framesNearlyEqual(shown->bounds, hidden->bounds);
            }
        }
        progress->nativeTabEvidenceByProcessIdentifier[pid] = evidence;
    }

    // Prune the per-process caches to the processes of this refresh.
    indexCache_.keepOnly(progress->processIdentifierSet);
    windowMarks_.keepProcesses(ProcessWindowMarks::Mark::rejected, progress->processIdentifierSet);
    windowMarks_.keepListed(ProcessWindowMarks::Mark::sheet, identities);
    windowMarks_.keepListed(ProcessWindowMarks::Mark::destroyed, identities);

    progress->windowServerWindows = listedTitles(parsed);
    for (const GraphicsWindow& window : parsed) {
        progress->listedWindowIdentifiers[window.processIdentifier].insert(window.identifier);
    }
    progress->listedWindows = std::move(parsed);

    indexCache_.dropDueIndexes(currentTime_(), progress->windowServerWindows);

    for (const GraphicsWindow& window : progress->graphicsWindows) {
        if (window.isOnScreen) {
            progress->onScreenFrames[window.processIdentifier].push_back(window.bounds);
        }
    }

    progress->cacheGeneration = indexCache_.generations().epoch;
    progress->previousSnapshot = store_->orderedWindows();
    for (const WindowModel& model : progress->previousSnapshot) {
        progress->previousModels.emplace(model.identity, model);
    }
    progress->accessibilityWindows = indexCache_.indexes();
    refreshProgress_ = std::move(progress);
    return *refreshProgress_;
}

void WindowTracker::expireDueVerifications(double now) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (schedule_.endWakeRecoveryIfOver(now)) {
        invalidateAllAccessibilityCaches();
    }
    std::vector<ProcessIdentifier> due;
    for (const auto& [pid, time] : removalVerificationTimes_) {
        if (time <= now) {
            due.push_back(pid);
        }
    }
    for (ProcessIdentifier pid : due) {
        removalVerificationTimes_.erase(pid);
        invalidateAccessibilityCache(pid);
    }
}

bool WindowTracker::advanceGraphicsWindowMatching(RefreshProgress& progress, double deadline) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    while (progress.nextGraphicsWindowIndex < progress.graphicsWindows.size()) {
        if (!(currentTime_() < deadline)) {
            return false;
        }
        const GraphicsWindow& window = progress.graphicsWindows[progress.nextGraphicsWindowIndex];
        ProcessIdentifier pid = window.processIdentifier;
        auto indexEntry = progress.accessibilityWindows.find(pid);
        const AccessibilityWindowIndex* index =
            indexEntry == progress.accessibilityWindows.end() ? nullptr : &indexEntry->second;

        if (!progress.pendingGraphicsWindowMatch) {
            bool coveredOnScreen = false;
            bool accessibilityFrameMatch = false;
            if (!window.isOnScreen) {
                auto frames = progress.onScreenFrames.find(pid);
                if (frames != progress.onScreenFrames.end()) {
                    for (const Rect& frame : frames->second) {
                        coveredOnScreen =
                            coveredOnScreen || framesNearlyEqual(frame, window.bounds);
                    }
                }
                if (index != nullptr) {
                    for (const WindowMetadata& metadata : index->metadata) {
                        accessibilityFrameMatch =
                            accessibilityFrameMatch ||
                            (metadata.frame && framesNearlyEqual(*metadata.frame, window.bounds));
                    }
                }
            }
            if (trimmingWhitespace(window.title).empty()) {
                coveredOnScreen = false;
                accessibilityFrameMatch = false;
            }
            auto listed = progress.listedWindowIdentifiers.find(pid);
            progress.pendingGraphicsWindowMatch.emplace(
                window, index ? std::optional(*index) : std::nullopt,
                listed == progress.listedWindowIdentifiers.end() ? std::set<uint32_t>{}
                                                                 : listed->second,
                coveredOnScreen, accessibilityFrameMatch);
        }
        std::optional<GraphicsWindowResolution> resolution =
            progress.pendingGraphicsWindowMatch->resolve(deadline, currentTime_);
        if (!resolution) {
            return false;
        }
        progress.pendingGraphicsWindowMatch.reset();

        // A tabbed window's other list entries (the hidden tabs stacked under it) are not
        // windows of their own: only the entry that carries the tabs is modelled.
        bool skip = false;
        if (index != nullptr) {
            for (size_t i = 0; i < index->all.size(); ++i) {
                const std::optional<Rect>& frame = index->metadata[i].frame;
                if (index->tabTargets[i].size() > 1 && frame &&
                    framesNearlyEqual(*frame, window.bounds)) {
                    skip = resolution->tabTargets.empty();
                    break;
                }
            }
        }
        if (!skip) {
            modelGraphicsWindow(window, *resolution, progress);
        }
        progress.nextGraphicsWindowIndex += 1;
    }
    return true;
}

bool WindowTracker::advanceSupplementalWindows(RefreshProgress& progress, double deadline) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    while (progress.nextSupplementalProcessIndex < progress.processIdentifiers.size()) {
        if (!(currentTime_() < deadline)) {
            return false;
        }
        ProcessIdentifier pid = progress.processIdentifiers[progress.nextSupplementalProcessIndex];
        auto application = progress.runningApplications.find(pid);
        auto index = progress.accessibilityWindows.find(pid);
        if (application != progress.runningApplications.end() &&
            application->second.activationPolicy == ActivationPolicy::regular &&
            index != progress.accessibilityWindows.end()) {
            // Copies: modelling may not touch the index, but the loop must not depend on that.
            const std::vector<AXElement> elements = index->second.all;
            const RunningApplication app = application->second;
            while (progress.nextSupplementalWindowIndex < elements.size()) {
                if (!(currentTime_() < deadline)) {
                    return false;
                }
                const AXElement& element = elements[progress.nextSupplementalWindowIndex];
                progress.nextSupplementalWindowIndex += 1;
                modelAccessibilityOnlyWindow(element, pid, app, progress);
            }
        }
        progress.nextSupplementalProcessIndex += 1;
        progress.nextSupplementalWindowIndex = 0;
    }
    return true;
}

void WindowTracker::RefreshProgress::forgetProcess(ProcessIdentifier pid) {
    auto position = std::find(processIdentifiers.begin(), processIdentifiers.end(), pid);
    if (position != processIdentifiers.end()) {
        size_t i = static_cast<size_t>(position - processIdentifiers.begin());
        if (i < nextAccessibilityProcessIndex) {
            nextAccessibilityProcessIndex -= 1;
        } else if (i == nextAccessibilityProcessIndex) {
            pendingAccessibilityIndex.reset();
        }
        if (i < nextSupplementalProcessIndex) {
            nextSupplementalProcessIndex -= 1;
        } else if (i == nextSupplementalProcessIndex) {
            nextSupplementalWindowIndex = 0;
        }
        processIdentifiers.erase(position);
        processIdentifierSet.erase(pid);
    }
    if (pendingGraphicsWindowMatch && pendingGraphicsWindowMatch->window.processIdentifier == pid) {
        pendingGraphicsWindowMatch.reset();
    }
    size_t before = 0;
    for (size_t i = 0; i < nextGraphicsWindowIndex && i < graphicsWindows.size(); ++i) {
        before += graphicsWindows[i].processIdentifier == pid ? 1 : 0;
    }
    nextGraphicsWindowIndex -= before;
    std::erase_if(graphicsWindows,
                  [pid](const GraphicsWindow& window) { return window.processIdentifier == pid; });
    accessibilityWindows.erase(pid);
    freshlyQueriedProcessIdentifiers.erase(pid);
    auto ofProcess = [pid](const WindowModel& model) {
        return model.identity.processIdentifier == pid;
    };
    std::erase_if(models, ofProcess);
    std::erase_if(deferredTabModels, ofProcess);
    std::erase_if(previousSnapshot, ofProcess);
    std::erase_if(previousModels,
                  [pid](const auto& entry) { return entry.first.processIdentifier == pid; });
}

void WindowTracker::RefreshProgress::forgetWindows(const std::vector<WindowIdentity>& identities) {
    closedIdentities.insert(identities.begin(), identities.end());
    std::erase_if(previousModels,
                  [this](const auto& entry) { return closedIdentities.contains(entry.first); });
    dropClosedWindows();
}

void WindowTracker::RefreshProgress::dropClosedWindows() {
    if (closedIdentities.empty()) {
        return;
    }
    auto closed = [this](const WindowModel& model) {
        return closedIdentities.contains(model.identity);
    };
    std::erase_if(models, closed);
    std::erase_if(deferredTabModels, closed);
    std::erase_if(previousSnapshot, closed);
}

}  // namespace vorsett
