#include <algorithm>
#include <set>
#include <unordered_set>

#include "inventory/WindowModel.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {
namespace {

const Logger& catalogLog() {
    static const Logger logger("ApplicationCatalog");
    return logger;
}

}  // namespace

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

std::map<std::int32_t, std::int32_t> ApplicationCatalog::matchApplicationOwners(
    const std::vector<RunningApplicationSnapshot>& snapshots) {
    struct Candidate {
        std::int32_t processIdentifier;
        std::string resolvedPath;
    };
    std::vector<Candidate> candidates;
    for (const auto& snapshot : snapshots) {
        if (snapshot.activationPolicy == ActivationPolicy::regular) {
            candidates.push_back({snapshot.processIdentifier, canonicalFileURL(snapshot.url)});
        }
    }
    std::map<std::int32_t, std::int32_t> owners;
    const auto add = [&](std::int32_t process, std::int32_t owner) {
        if (!owners.emplace(process, owner).second) {
            catalogLog().fault("Duplicate process identifier while matching application owners");
        }
    };
    for (const auto& snapshot : snapshots) {
        if (snapshot.activationPolicy == ActivationPolicy::regular) {
            add(snapshot.processIdentifier, snapshot.processIdentifier);
            continue;
        }
        const std::string resolved = canonicalFileURL(snapshot.url);
        const Candidate* owner = nullptr;
        for (const auto& candidate : candidates) {
            // The separator keeps /Apps/Foo.app from owning /Apps/Foo.app2.
            const bool fits = resolved == candidate.resolvedPath ||
                              (resolved.size() > candidate.resolvedPath.size() &&
                               resolved.starts_with(candidate.resolvedPath) &&
                               resolved[candidate.resolvedPath.size()] == '/');
            if (fits && (owner == nullptr || graphemeCount(candidate.resolvedPath) >
                                                 graphemeCount(owner->resolvedPath))) {
                owner = &candidate;
            }
        }
        if (owner != nullptr) {
            add(snapshot.processIdentifier, owner->processIdentifier);
        }
    }
    return owners;
}

}  // namespace vorsett
