// Stage 1 of a refresh: the accessibility window index of every process, built one window
// at a time within the slice deadline, with the bookkeeping that decides when a process is
// asked again.

#include <fmt/format.h>
#include <algorithm>

#include "inventory/AccessibilityAttributeReaders.h"
#include "inventory/TabReading.h"
#include "inventory/WindowTracker.h"
#include "inventory/WindowTrackerRefreshProgress.h"

namespace vorsett {

namespace {

constexpr double indexWithWindowsInterval = 60.0;
constexpr double unqueriedProcessDelay = 0.2;
constexpr double longestRefreshDelay = 60.0;
constexpr double shortestRefreshDelay = 0.01;

bool hasFailedTabRead(const AccessibilityWindowIndex& index) {
    return std::any_of(
        index.tabReadOutcomesByIdentifier.begin(), index.tabReadOutcomesByIdentifier.end(),
        [](const auto& entry) { return entry.second.kind == TabReadOutcome::Kind::failed; });
}

template <class Map>
auto valueOr(const Map& map, ProcessIdentifier pid, typename Map::mapped_type fallback) {
    auto found = map.find(pid);
    return found == map.end() ? fallback : found->second;
}

}  // namespace

std::optional<uint64_t> WindowTracker::processToken(ProcessIdentifier pid) const {
    auto found = cacheGenerations_.processTokens.find(pid);
    return found == cacheGenerations_.processTokens.end() ? std::nullopt
                                                          : std::optional(found->second);
}

bool WindowTracker::advanceAccessibilityIndexes(RefreshProgress& progress, double deadline) {
    while (progress.nextAccessibilityProcessIndex < progress.processIdentifiers.size()) {
        if (!(currentTime_() < deadline)) {
            return false;
        }
        ProcessIdentifier pid = progress.processIdentifiers[progress.nextAccessibilityProcessIndex];
        if (progress.accessibilityWindows.count(pid) > 0) {
            progress.nextAccessibilityProcessIndex += 1;
            continue;
        }
        if (!progress.pendingAccessibilityIndex) {
            AccessibilityWindowIndexStart start = inventorySource_.accessibilityWindows(pid);
            if (start.kind == AccessibilityWindowIndexStart::Kind::failure) {
                if (loggedQueryFailures_.insert(pid).second) {
                    log_.log(fmt::format("Accessibility window query failed in pid {} error {}",
                                         pid, rawValue(start.error)));
                }
                recordAccessibilityWindowIndex(AccessibilityWindowIndex::failed(), pid,
                                               processToken(pid), progress);
                progress.freshlyQueriedProcessIdentifiers.insert(pid);
                progress.nextAccessibilityProcessIndex += 1;
                continue;
            }
            PendingAccessibilityWindowIndex pending;
            pending.processGeneration = processToken(pid);
            pending.windows = std::move(start.windows);
            auto application = progress.runningApplications.find(pid);
            if (application != progress.runningApplications.end()) {
                pending.bundleIdentifier = application->second.bundleIdentifier.value_or("");
            }
            pending.tabPresentation = settings_.tabPresentation(pending.bundleIdentifier);
            pending.hasNativeTabEvidence =
                valueOr(progress.nativeTabEvidenceByProcessIdentifier, pid, false);
            pending.includesWindow = inventorySource_.includesAccessibilityWindow;
            progress.pendingAccessibilityIndex = std::move(pending);
        }
        PendingAccessibilityWindowIndex& pending = *progress.pendingAccessibilityIndex;
        while (pending.cursor.nextIndex < pending.windows.size()) {
            if (!(currentTime_() < deadline)) {
                return false;
            }
            indexAccessibilityWindow(pending.windows[pending.cursor.nextIndex], pending);
            pending.cursor.nextIndex += 1;
        }
        AccessibilityWindowIndex index = std::move(pending.building);
        index.querySucceeded = true;
        std::optional<uint64_t> generation = pending.processGeneration;
        progress.pendingAccessibilityIndex.reset();
        recordAccessibilityWindowIndex(index, pid, generation, progress);
        progress.freshlyQueriedProcessIdentifiers.insert(pid);
        progress.nextAccessibilityProcessIndex += 1;
    }
    return true;
}

void WindowTracker::indexAccessibilityWindow(const AXElement& element,
                                             PendingAccessibilityWindowIndex& pending) {
    Installed<Accessibility>::get().setMessagingTimeout(element, elementMessagingTimeout);
    AccessibilityWindowIndex& index = pending.building;
    if (!pending.includesWindow(element)) {
        index.rejected.push_back(element);
        WindowMetadata metadata{accessibilityStringAttribute("AXTitle", element).value_or(""),
                                accessibilityFrame(element)};
        index.rejectedMetadata.push_back(std::move(metadata));
        if (std::optional<WindowNumber> number = privateBridge_->windowID(element)) {
            index.rejectedByIdentifier[*number] = element;
        }
        return;
    }
    WindowMetadata metadata{accessibilityStringAttribute("AXTitle", element).value_or(""),
                            accessibilityFrame(element)};
    auto [targets, outcome] = readTabTargets(element, pending.bundleIdentifier,
                                             pending.tabPresentation, pending.hasNativeTabEvidence);
    index.all.push_back(element);
    index.metadata.push_back(metadata);
    index.tabTargets.push_back(targets);
    if (std::optional<WindowNumber> number = privateBridge_->windowID(element)) {
        index.byIdentifier[*number] = element;
        index.metadataByIdentifier[*number] = metadata;
        index.tabTargetsByIdentifier[*number] = targets;
        index.tabReadOutcomesByIdentifier[*number] = outcome;
    }
}

void WindowTracker::recordAccessibilityWindowIndex(const AccessibilityWindowIndex& index,
                                                   ProcessIdentifier pid,
                                                   std::optional<uint64_t> processGeneration,
                                                   RefreshProgress& progress) {
    progress.accessibilityWindows[pid] = index;
    if (index.querySucceeded) {
        auto application = progress.runningApplications.find(pid);
        if (application != progress.runningApplications.end()) {
            integrations_->readDiscordServers(application->second, false);
        }
        if (loggedQueryFailures_.erase(pid) > 0) {
            log_.log(fmt::format("Accessibility window query recovered in pid {}", pid));
        }
        std::set<uint32_t> rejected;
        for (const auto& [number, element] : index.rejectedByIdentifier) {
            rejected.insert(number);
        }
        if (rejected.empty()) {
            rejectedWindowIdentifiers_.erase(pid);
        } else {
            rejectedWindowIdentifiers_[pid] = std::move(rejected);
        }
    }
    // Caches invalidated while the query was in flight: the result serves this refresh but
    // is not kept.
    if (progress.cacheGeneration != cacheGenerations_.epoch ||
        processGeneration != processToken(pid)) {
        return;
    }
    int64_t failures =
        index.querySucceeded ? 0 : valueOr(accessibilityQueryFailureCounts_, pid, int64_t{0}) + 1;
    accessibilityQueryFailureCounts_[pid] = failures;
    if (!index.querySucceeded && failures < 2) {
        return;
    }
    double now = currentTime_();
    if (index.querySucceeded) {
        successfulQueryTimes_[pid] = now;
        auto listed = progress.windowServerWindows.find(pid);
        windowServerWindowsAtQuery_[pid] = listed == progress.windowServerWindows.end()
                                               ? std::map<uint32_t, std::string>{}
                                               : listed->second;
        emptyQueryCounts_[pid] =
            index.hasWindows() ? 0 : valueOr(emptyQueryCounts_, pid, int64_t{0}) + 1;
        accessibilityQueryFailedAt_.erase(pid);
        accessibilityRecoveryFailureCounts_.erase(pid);
    }
    accessibilityWindowIndexes_[pid] = index;
    if (!index.querySucceeded) {
        accessibilityQueryFailedAt_[pid] = now;
        accessibilityRecoveryFailureCounts_[pid] =
            valueOr(accessibilityRecoveryFailureCounts_, pid, int64_t{0}) + 1;
    }
}

void WindowTracker::validateCachedIndexes(
    const std::map<ProcessIdentifier, std::map<uint32_t, std::string>>& windowServerWindows) {
    double now = currentTime_();
    std::vector<ProcessIdentifier> dropped;
    for (const auto& [pid, index] : accessibilityWindowIndexes_) {
        bool keep = false;
        if (index.querySucceeded) {
            double interval = index.hasWindows()
                                  ? indexWithWindowsInterval
                                  : backOffDelay(valueOr(emptyQueryCounts_, pid, int64_t{1}));
            auto succeeded = successfulQueryTimes_.find(pid);
            if (succeeded != successfulQueryTimes_.end() && now - succeeded->second < interval) {
                keep = true;
            } else {
                auto atQuery = windowServerWindowsAtQuery_.find(pid);
                auto listed = windowServerWindows.find(pid);
                const std::map<uint32_t, std::string> none;
                const auto& current = listed == windowServerWindows.end() ? none : listed->second;
                keep = index.hasWindows() && !hasFailedTabRead(index) &&
                       atQuery != windowServerWindowsAtQuery_.end() && atQuery->second == current;
                if (keep) {
                    // The window server shows exactly what the process had when asked: trust
                    // the index for another interval without asking the application.
                    successfulQueryTimes_[pid] = now;
                }
            }
        } else {
            auto failedAt = accessibilityQueryFailedAt_.find(pid);
            keep = failedAt != accessibilityQueryFailedAt_.end() &&
                   now - failedAt->second <
                       backOffDelay(valueOr(accessibilityRecoveryFailureCounts_, pid, int64_t{1}));
        }
        if (!keep) {
            dropped.push_back(pid);
        }
    }
    for (ProcessIdentifier pid : dropped) {
        accessibilityWindowIndexes_.erase(pid);
        accessibilityQueryFailureCounts_.erase(pid);
        accessibilityQueryFailedAt_.erase(pid);
    }
}

double WindowTracker::nextRefreshDelay(const std::vector<ProcessIdentifier>& processes) const {
    double now = currentTime_();
    std::optional<double> earliest;
    auto consider = [&](double time) { earliest = earliest ? std::min(*earliest, time) : time; };
    for (ProcessIdentifier pid : processes) {
        auto found = accessibilityWindowIndexes_.find(pid);
        if (found == accessibilityWindowIndexes_.end()) {
            consider(now + unqueriedProcessDelay);
        } else if (!found->second.querySucceeded) {
            consider(valueOr(accessibilityQueryFailedAt_, pid, now) +
                     backOffDelay(valueOr(accessibilityRecoveryFailureCounts_, pid, int64_t{1})));
        } else {
            double interval = found->second.hasWindows()
                                  ? indexWithWindowsInterval
                                  : backOffDelay(valueOr(emptyQueryCounts_, pid, int64_t{1}));
            consider(valueOr(successfulQueryTimes_, pid, now) + interval);
        }
    }
    for (const auto& [pid, registration] : applicationRegistrations_) {
        if (registration.retryAt) {
            consider(*registration.retryAt);
        }
    }
    for (const auto& [identity, registration] : observation_.windows) {
        if (registration.retryAt) {
            consider(*registration.retryAt);
        }
    }
    for (const auto& [pid, time] : removalVerificationTimes_) {
        consider(time);
    }
    if (wakeRecoveryUntil_) {
        consider(*wakeRecoveryUntil_);
    }
    double target =
        earliest ? std::min(now + longestRefreshDelay, *earliest) : now + longestRefreshDelay;
    return std::max(target - now, shortestRefreshDelay);
}

}  // namespace vorsett
