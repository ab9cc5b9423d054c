#include <algorithm>
#include <set>
#include <unordered_set>

#include "inventory/WindowModel.h"
#include "platform/ProcessInfo.h"
#include "platform/Text.h"
#include "platform/Workspace.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

namespace {

// The running regular applications, leaving out this process.
std::vector<RunningApplicationSnapshot> runningSnapshots(ProcessIdentifier own) {
    std::vector<RunningApplicationSnapshot> snapshots;
    for (const auto& application : Installed<Workspace>::get().runningApplications()) {
        if (application.activationPolicy != ActivationPolicy::regular ||
            application.processIdentifier == own || !application.localizedName ||
            !application.bundleLocation) {
            continue;
        }
        snapshots.push_back(*RunningApplicationSnapshot::of(application));
    }
    return snapshots;
}

// The processes and bundle identifiers that have windows.
struct WindowOwners {
    std::unordered_set<std::int32_t> processes;
    std::unordered_set<std::string> bundles;

    void add(const WindowModel& window) {
        processes.insert(window.identity.processIdentifier);
        if (window.applicationBundleIdentifier) {
            bundles.insert(*window.applicationBundleIdentifier);
        }
    }
};

std::vector<InstalledApplication> applicationsWithoutWindows(
    const std::vector<RunningApplicationSnapshot>& snapshots, const WindowOwners& owners,
    std::int32_t excludingProcessIdentifier);

}  // namespace

std::vector<InstalledApplication> ApplicationCatalog::snapshotRunningApplications(
    const std::vector<WindowModel>& windows) {
    const ProcessIdentifier own = Installed<ProcessInfo>::get().processIdentifier();
    return windowlessApplications(runningSnapshots(own), windows, own);
}

std::vector<InstalledApplication> ApplicationCatalog::snapshotRunningApplications(
    const std::vector<std::shared_ptr<const WindowModel>>& windows) {
    const ProcessIdentifier own = Installed<ProcessInfo>::get().processIdentifier();
    WindowOwners owners;
    for (const auto& window : windows) {
        owners.add(*window);
    }
    return applicationsWithoutWindows(runningSnapshots(own), owners, own);
}

std::vector<InstalledApplication> ApplicationCatalog::windowlessApplications(
    const std::vector<RunningApplicationSnapshot>& snapshots,
    const std::vector<WindowModel>& windows, std::int32_t excludingProcessIdentifier) {
    WindowOwners owners;
    for (const auto& window : windows) {
        owners.add(window);
    }
    return applicationsWithoutWindows(snapshots, owners, excludingProcessIdentifier);
}

namespace {

std::vector<InstalledApplication> applicationsWithoutWindows(
    const std::vector<RunningApplicationSnapshot>& snapshots, const WindowOwners& owners,
    std::int32_t excludingProcessIdentifier) {
    const auto& windowProcesses = owners.processes;
    const auto& windowBundles = owners.bundles;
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

}  // namespace

}  // namespace vorsett
