#include "inventory/RunningApplicationOwners.h"

#include <filesystem>
#include <system_error>

#include "platform/Log.h"
#include "platform/Text.h"

namespace vorsett {

namespace {

// Owner matching is the catalog's rule, shared with the window tracker; its reports keep the
// catalog's category.
const Logger& ownersLog() {
    static const Logger logger("ApplicationCatalog");
    return logger;
}

}  // namespace

std::string canonicalFileURL(const std::string& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) {
        resolved = std::filesystem::path(path).lexically_normal();
    }
    std::string result = resolved.string();
    // A folder given with a trailing separator is the same folder.
    while (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

std::optional<RunningApplicationSnapshot> RunningApplicationSnapshot::of(
    const RunningApplication& application) {
    std::optional<std::string> url =
        application.bundleLocation ? application.bundleLocation : application.executableLocation;
    if (!url) {
        return std::nullopt;
    }
    RunningApplicationSnapshot snapshot;
    snapshot.name = application.localizedName.value_or("");
    snapshot.url = *url;
    // An application without an icon keeps an absent one: an empty image.
    snapshot.icon = application.icon;
    snapshot.bundleIdentifier = application.bundleIdentifier;
    snapshot.processIdentifier = application.processIdentifier;
    snapshot.activationPolicy = application.activationPolicy;
    snapshot.isActive = application.isActive;
    snapshot.isHidden = application.isHidden;
    return snapshot;
}

std::map<std::int32_t, std::int32_t> matchApplicationOwners(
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
            ownersLog().fault("Duplicate process identifier while matching application owners");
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
