#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "inventory/AccessibilityWindowIndex.h"
#include "inventory/GraphicsWindow.h"
#include "inventory/WindowIdentity.h"
#include "inventory/WindowModel.h"
#include "platform/Accessibility.h"

namespace vorsett {

// Window numbers filed per process.
using WindowNumberMap = std::map<int32_t, std::set<uint32_t>>;
using WindowIdentitySet = std::unordered_set<WindowIdentity>;

// The list operations with which a switch snapshot and the publication of a refresh
// reconcile the lists of window records. All keep the order of their input.

// The visible windows that no known target (a model with an action element) covers by
// window number or by frame.
std::vector<WindowModel> unknownVisibleWindows(const std::vector<WindowModel>& visible,
                                               const std::vector<WindowModel>& known);

// The models followed by the additions with an identity none of the models has.
std::vector<WindowModel> appendingNewWindows(const std::vector<WindowModel>& additions,
                                             const std::vector<WindowModel>& models);

// The models whose window is among `stacked` (front to back) first, in its order, and the
// others after them in their own order.
std::vector<WindowModel> orderedByStacking(const std::vector<WindowModel>& models,
                                           const std::vector<WindowModel>& stacked);

std::vector<WindowModel> removingIdentities(const std::vector<WindowModel>& models,
                                            const WindowIdentitySet& identities);

// Drops plain window models whose window is already shown through targets of `others`.
std::vector<WindowModel> droppingShadowedWindows(const std::vector<WindowModel>& models,
                                                 const std::vector<WindowModel>& others);

// The previous models offered to the snapshot stabiliser.
std::vector<WindowModel> carriedPreviousModels(const std::vector<WindowModel>& previous,
                                               const std::vector<WindowModel>& current,
                                               const WindowIdentitySet& ambiguous,
                                               bool keepShadowed);

struct ListingSets {
    WindowIdentitySet listed;
    WindowIdentitySet onScreen;
    // Processes whose query succeeded but found no window at all.
    std::set<int32_t> answeredWithNoWindow;
};

ListingSets listingSets(const std::vector<GraphicsWindow>& graphicsWindows,
                        const std::map<int32_t, AccessibilityWindowIndex>& indexes);

// Drops plain entries of windows whose carried-over targets already stand for them.
std::vector<WindowModel> droppingStaleWindowEntries(const std::vector<WindowModel>& stabilised,
                                                    const std::vector<WindowModel>& current,
                                                    const std::vector<WindowModel>& previous);

// Removes blocked windows and carries over the blocked processes' other listed windows.
std::vector<WindowModel> applyingScreenTimeBlocks(const std::vector<WindowModel>& models,
                                                  const std::vector<WindowModel>& previous,
                                                  const WindowNumberMap& blocked,
                                                  const WindowNumberMap& listed);

// Sets the Screen Time bit exactly on the models of the blocked processes. Models whose bit
// already agrees are passed on untouched.
std::vector<WindowModel> markingScreenTimeState(const std::vector<WindowModel>& models,
                                                const std::set<int32_t>& blockedProcesses);

// Plain window models that had targets in the previous snapshot and have none now, with
// the number of targets they had.
std::vector<std::pair<WindowModel, int64_t>> foldedTabHosts(
    const std::vector<WindowModel>& previous, const std::vector<WindowModel>& current);

void logFoldedTabs(const std::vector<WindowModel>& previous,
                   const std::vector<WindowModel>& current,
                   const std::map<int32_t, AccessibilityWindowIndex>& indexes);

struct WindowObservationTarget {
    WindowIdentity identity;
    AXElement element;
    // The title a plain window observed through its own element was listed with; nothing for
    // tabs and for entries that stand in a window.
    std::optional<std::string> title;
};

// The element to observe for each model of one process, one per identity, in the order in
// which the identities first appear.
std::vector<WindowObservationTarget> windowObservationTargets(
    const std::vector<WindowModel>& models);

}  // namespace vorsett
