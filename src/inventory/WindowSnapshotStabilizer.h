#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "inventory/WindowIdentity.h"
#include "inventory/WindowModel.h"

namespace vorsett {

// Decides which windows that a refresh did not see are kept for a while. Accessibility
// answers are not instantaneous: a window can be missing from one read and back in the
// next, so a window is dropped only at its second consecutive miss by a fresh read, and
// kept as long as its application cannot be read at all.
struct WindowSnapshotStabilizer {
    struct Result {
        std::vector<WindowModel> models;
        // Processes with windows kept only provisionally.
        std::set<int32_t> provisionalProcesses;
        // Processes that lost every accessibility window at once together with at least two
        // others while the window server still lists their windows.
        std::set<int32_t> massLossProcesses;
    };

    // How many fresh refreshes have already missed each remembered window.
    std::unordered_map<WindowIdentity, int64_t> missingConfirmationCounts;

    Result stabilize(const std::vector<WindowModel>& models,
                     const std::vector<WindowModel>& previous,
                     const std::set<int32_t>& refreshedProcesses,
                     const std::set<int32_t>& failedQueryProcesses,
                     const std::set<int32_t>& freshlyQueriedProcesses, bool hold,
                     const std::unordered_set<WindowIdentity>& listedIdentities,
                     const std::unordered_set<WindowIdentity>& onScreenIdentities,
                     const std::set<int32_t>& emptyQueryProcesses);

    void forget(const WindowIdentity& identity);
};

}  // namespace vorsett
