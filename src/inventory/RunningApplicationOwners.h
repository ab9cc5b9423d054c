#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunningApplication.h"

namespace vorsett {

// The facts about one running application at one moment. `url` is its
// bundle location, or the executable's for a process without a bundle.
struct RunningApplicationSnapshot {
    std::string name;
    std::string url;
    std::optional<IconHandle> icon;
    std::optional<std::string> bundleIdentifier;
    std::int32_t processIdentifier = 0;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool isActive = false;
    bool isHidden = false;

    // The snapshot of a running application; nothing when it has neither a bundle nor an
    // executable location. A missing name reads as empty.
    static std::optional<RunningApplicationSnapshot> of(const RunningApplication& application);
};

// `path` with its symbolic links resolved and "." and ".." components
// removed. A part of the path that does not exist is kept as written (after
// removing those components); a path that can't be resolved at all comes back
// lexically normalised.
std::string canonicalFileURL(const std::string& path);

// Which regular application owns each process: itself for a regular
// application, else the innermost regular application whose bundle holds
// (or is) the process's bundle. Processes without an owner have no entry.
std::map<std::int32_t, std::int32_t> matchApplicationOwners(
    const std::vector<RunningApplicationSnapshot>& snapshots);

}  // namespace vorsett
