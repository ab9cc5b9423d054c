#include <algorithm>
#include <set>
#include <unordered_set>

#include "inventory/WindowModel.h"
#include "platform/ProcessInfo.h"
#include "platform/Text.h"
#include "platform/Workspace.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

std::vector<InstalledApplication> ApplicationCatalog::snapshotRunningApplications(
    const std::vector<WindowModel>& windows) {
    const ProcessIdentifier own = Installed<ProcessInfo>::get().processIdentifier();
    std::vector<RunningApplicationSnapshot> snapshots;
    for (const auto& application : Installed<Workspace>::get().runningApplications()) {
        if (application.activationPolicy != ActivationPolicy::regular ||
            application.processIdentifier == own || !application.localizedName ||
            !application.bundleLocation) {
            continue;
        }
        snapshots.push_back(*RunningApplicationSnapshot::of(application));
    }
    return windowlessApplications(snapshots, windows, own);
}

std::vector<InstalledApplication> ApplicationCatalog::windowlessApplications(
    const std::vector<RunningApplicationSnapshot>& snapshots,
    const std::vector<WindowModel>& windows, std::int32_t excludingProcessIdentifier) {
    std::unordered_set<std::int32_t> windowProcesses;
    std::unordered_set<std::string> windowBundles;
    for (const auto& window : windows) {
        windowProcesses.insert(window.identity.processIdentifier);
        if (window.applicationBundleIdentifier) {
            windowBundles.insert(*window.applicationBundleIdentifier);
        }
    }
    std::vector<const RunningApplicationSnapshot*> kept;
    for (const auto& snapshot : snapshots) {
        if (snapshot.activationPolicy == ActivationPolicy::regular &&
            snapshot.processIdentifier != excludingProcessIdentifier &&
            !windowProcesses.contains(snapshot.processIdentifier) &&
            !(snapshot.bundleIdentifier && windowBundles.contains(*snapshot.bundleIdentifier))) {
            kept.push_back(&snapshot);
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) {
        if (a->isActive != b->isActive) {
            return a->isActive;
        }
        return localizedStandardLess(a->name, b->name);
    });
    std::vector<InstalledApplication> result;
    std::set<std::string> seenLocations;
    for (const auto* snapshot : kept) {
        std::string canonical = canonicalFileURL(snapshot->url);
        if (!seenLocations.insert(canonical).second) {
            continue;
        }
        result.emplace_back(snapshot->name, snapshot->url, std::move(canonical), snapshot->icon,
                            snapshot->bundleIdentifier, snapshot->processIdentifier,
                            snapshot->isHidden ? WindowState::hidden() : WindowState());
    }
    return result;
}

}  // namespace vorsett
