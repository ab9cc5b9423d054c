#include "inventory/WindowSnapshotStabilizer.h"

namespace vorsett {
namespace {

// The window-list identity of the window that shows a model.
WindowIdentity hostWindow(const WindowModel& model) {
    const WindowIdentity& host =
        model.containerIdentity ? *model.containerIdentity : model.identity;
    return host.windowLevel();
}

// More than this many applications losing every window at once is taken for a hiccup of
// the accessibility interface rather than for windows really closing.
constexpr size_t massLossThreshold = 2;

}  // namespace

WindowSnapshotStabilizer::Result WindowSnapshotStabilizer::stabilize(
    const std::vector<WindowModel>& models, const std::vector<WindowModel>& previous,
    const std::set<int32_t>& refreshedProcesses, const std::set<int32_t>& failedQueryProcesses,
    const std::set<int32_t>& freshlyQueriedProcesses, bool hold,
    const std::unordered_set<WindowIdentity>& listedIdentities,
    const std::unordered_set<WindowIdentity>& onScreenIdentities,
    const std::set<int32_t>& emptyQueryProcesses) {
    std::unordered_set<WindowIdentity> current;
    std::set<int32_t> currentProcesses;
    for (const WindowModel& model : models) {
        current.insert(model.identity);
        currentProcesses.insert(model.identity.processIdentifier);
    }

    std::erase_if(missingConfirmationCounts, [&](const auto& entry) {
        return !refreshedProcesses.contains(entry.first.processIdentifier) ||
               current.contains(entry.first);
    });

    Result result;
    std::set<int32_t> lostEverything;
    for (const WindowModel& model : previous) {
        const int32_t pid = model.identity.processIdentifier;
        if (refreshedProcesses.contains(pid) && emptyQueryProcesses.contains(pid) &&
            !currentProcesses.contains(pid) && listedIdentities.contains(hostWindow(model))) {
            lostEverything.insert(pid);
        }
    }
    if (lostEverything.size() > massLossThreshold) {
        result.massLossProcesses = lostEverything;
    }

    result.models = models;
    for (const WindowModel& model : previous) {
        if (current.contains(model.identity)) {
            continue;
        }
        const int32_t pid = model.identity.processIdentifier;
        const bool carried =
            failedQueryProcesses.contains(pid) ||
            (emptyQueryProcesses.contains(pid) && onScreenIdentities.contains(hostWindow(model))) ||
            result.massLossProcesses.contains(pid);
        if (!refreshedProcesses.contains(pid)) {
            missingConfirmationCounts.erase(model.identity);
            continue;
        }
        if (hold) {
            // A held publication (a refresh cut short by its slice, or the moments after a
            // wake) keeps every window but says nothing about them, so a miss already
            // counted stays counted. Forgetting it would let an application slow enough
            // to cut every refresh short keep a closed window listed for good.
            result.models.push_back(model);
            continue;
        }
        if (carried) {
            missingConfirmationCounts.erase(model.identity);
            result.models.push_back(model);
            continue;
        }
        if (freshlyQueriedProcesses.contains(pid)) {
            auto found = missingConfirmationCounts.find(model.identity);
            const int64_t misses =
                (found == missingConfirmationCounts.end() ? 0 : found->second) + 1;
            if (misses >= 2) {
                missingConfirmationCounts.erase(model.identity);
                continue;
            }
            missingConfirmationCounts[model.identity] = misses;
        } else {
            // Read from cached data this time: the miss proves nothing either way.
            missingConfirmationCounts.try_emplace(model.identity, 0);
        }
        result.models.push_back(model);
        result.provisionalProcesses.insert(pid);
    }

    for (const WindowIdentity& identity : current) {
        missingConfirmationCounts.erase(identity);
    }
    return result;
}

void WindowSnapshotStabilizer::forget(const WindowIdentity& identity) {
    missingConfirmationCounts.erase(identity);
}

}  // namespace vorsett
