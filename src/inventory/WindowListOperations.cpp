#include "inventory/WindowListOperations.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/Log.h"

namespace vorsett {
namespace {

const Logger& trackerLog() {
    static const Logger logger("WindowTracker");
    return logger;
}

bool hasActionElement(const WindowModel& model) {
    return model.accessibilityActionElement.has_value();
}

bool filed(const WindowNumberMap& map, const WindowIdentity& identity) {
    auto found = map.find(identity.processIdentifier);
    return found != map.end() && found->second.contains(identity.windowIdentifier);
}

WindowIdentitySet identitiesOf(const std::vector<WindowModel>& models) {
    WindowIdentitySet identities;
    for (const WindowModel& model : models) {
        identities.insert(model.identity);
    }
    return identities;
}

// Window-level identities of the models that have an action element.
WindowIdentitySet targetWindowsOf(const std::vector<WindowModel>& models) {
    WindowIdentitySet windows;
    for (const WindowModel& model : models) {
        if (hasActionElement(model)) {
            windows.insert(model.identity.windowLevel());
        }
    }
    return windows;
}

}  // namespace

std::vector<WindowModel> unknownVisibleWindows(const std::vector<WindowModel>& visible,
                                               const std::vector<WindowModel>& known) {
    std::map<int32_t, std::vector<Rect>> framesByProcess;
    for (const WindowModel& model : known) {
        if (hasActionElement(model)) {
            framesByProcess[model.identity.processIdentifier].push_back(model.frame);
        }
    }
    const WindowIdentitySet knownWindows = targetWindowsOf(known);

    std::vector<WindowModel> result;
    for (const WindowModel& window : visible) {
        if (knownWindows.contains(window.identity)) {
            continue;
        }
        bool covered = false;
        if (auto frames = framesByProcess.find(window.identity.processIdentifier);
            frames != framesByProcess.end()) {
            for (const Rect& frame : frames->second) {
                if (framesNearlyEqual(frame, window.frame)) {
                    covered = true;
                    break;
                }
            }
        }
        if (!covered) {
            result.push_back(window);
        }
    }
    return result;
}

std::vector<WindowModel> appendingNewWindows(const std::vector<WindowModel>& additions,
                                             const std::vector<WindowModel>& models) {
    std::vector<WindowModel> result = models;
    WindowIdentitySet present = identitiesOf(models);
    for (const WindowModel& addition : additions) {
        // Inserting as we go also keeps a repeated addition from being added twice.
        if (present.insert(addition.identity).second) {
            result.push_back(addition);
        }
    }
    return result;
}

std::vector<WindowModel> orderedByStacking(const std::vector<WindowModel>& models,
                                           const std::vector<WindowModel>& stacked) {
    std::unordered_map<WindowIdentity, size_t> depth;
    for (size_t i = 0; i < stacked.size(); ++i) {
        depth.emplace(stacked[i].identity.windowLevel(), i);
    }
    const auto depthOf = [&](const WindowModel& model) {
        auto found = depth.find(model.identity.windowLevel());
        return found == depth.end() ? stacked.size() : found->second;
    };
    std::vector<WindowModel> result = models;
    std::stable_sort(result.begin(), result.end(),
                     [&](const WindowModel& left, const WindowModel& right) {
                         return depthOf(left) < depthOf(right);
                     });
    return result;
}

std::vector<WindowModel> removingIdentities(const std::vector<WindowModel>& models,
                                            const WindowIdentitySet& identities) {
    std::vector<WindowModel> result;
    for (const WindowModel& model : models) {
        if (!identities.contains(model.identity)) {
            result.push_back(model);
        }
    }
    return result;
}

std::vector<WindowModel> droppingShadowedWindows(const std::vector<WindowModel>& models,
                                                 const std::vector<WindowModel>& others) {
    const WindowIdentitySet shadowing = targetWindowsOf(others);
    std::vector<WindowModel> result;
    for (const WindowModel& model : models) {
        if (!hasActionElement(model) && shadowing.contains(model.identity.windowLevel())) {
            continue;
        }
        result.push_back(model);
    }
    return result;
}

std::vector<WindowModel> carriedPreviousModels(const std::vector<WindowModel>& previous,
                                               const std::vector<WindowModel>& current,
                                               const WindowIdentitySet& ambiguous,
                                               bool keepShadowed) {
    WindowIdentitySet hostKeys;
    for (const WindowModel& model : current) {
        hostKeys.insert(model.hostIdentity());
    }
    const WindowIdentitySet currentIdentities = identitiesOf(current);

    std::vector<WindowModel> carried;
    for (const WindowModel& model : removingIdentities(previous, ambiguous)) {
        // A server entry whose window was read again this time but no longer lists it has
        // gone from the sidebar.
        if (model.isDiscordServerEntry() && hostKeys.contains(model.hostIdentity()) &&
            !currentIdentities.contains(model.identity)) {
            continue;
        }
        carried.push_back(model);
    }
    if (keepShadowed) {
        return carried;
    }
    return droppingShadowedWindows(carried, current);
}

ListingSets listingSets(const std::vector<GraphicsWindow>& graphicsWindows,
                        const std::map<int32_t, AccessibilityWindowIndex>& indexes) {
    ListingSets sets;
    for (const GraphicsWindow& window : graphicsWindows) {
        WindowIdentity identity{window.processIdentifier, window.identifier, std::nullopt};
        sets.listed.insert(identity);
        if (window.isOnScreen) {
            sets.onScreen.insert(identity);
        }
    }
    for (const auto& [pid, index] : indexes) {
        if (index.querySucceeded && index.all.empty() && index.rejected.empty()) {
            sets.answeredWithNoWindow.insert(pid);
        }
    }
    return sets;
}

std::vector<WindowModel> droppingStaleWindowEntries(const std::vector<WindowModel>& stabilised,
                                                    const std::vector<WindowModel>& current,
                                                    const std::vector<WindowModel>& previous) {
    const WindowIdentitySet currentIdentities = identitiesOf(current);
    WindowIdentitySet stale;
    for (const WindowModel& model : stabilised) {
        if (hasActionElement(model) && !currentIdentities.contains(model.identity)) {
            stale.insert(model.identity.windowLevel());
        }
    }
    if (stale.empty()) {
        return stabilised;
    }
    const WindowIdentitySet previousIdentities = identitiesOf(previous);
    std::vector<WindowModel> result;
    for (const WindowModel& model : stabilised) {
        if (hasActionElement(model) || previousIdentities.contains(model.identity) ||
            !stale.contains(model.identity)) {
            result.push_back(model);
        }
    }
    return result;
}

std::vector<WindowModel> applyingScreenTimeBlocks(const std::vector<WindowModel>& models,
                                                  const std::vector<WindowModel>& previous,
                                                  const WindowNumberMap& blocked,
                                                  const WindowNumberMap& listed) {
    if (blocked.empty()) {
        return models;
    }
    std::vector<WindowModel> result;
    for (const WindowModel& model : models) {
        if (!filed(blocked, model.identity)) {
            result.push_back(model);
        }
    }
    // A blocked application's other windows may be missing from this refresh because the
    // overlay hides them from the accessibility interface; keep them while they are listed.
    const WindowIdentitySet kept = identitiesOf(result);
    for (const WindowModel& model : previous) {
        const WindowIdentity& identity = model.identity;
        if (blocked.contains(identity.processIdentifier) && !filed(blocked, identity) &&
            !kept.contains(identity) && filed(listed, identity)) {
            result.push_back(model);
        }
    }
    return result;
}

std::vector<WindowModel> markingScreenTimeState(const std::vector<WindowModel>& models,
                                                const std::set<int32_t>& blockedProcesses) {
    std::vector<WindowModel> result;
    result.reserve(models.size());
    for (const WindowModel& model : models) {
        const bool blocked = blockedProcesses.contains(model.identity.processIdentifier);
        const bool marked = model.state.contains(WindowState::screenTime());
        if (blocked && !marked) {
            result.push_back(model.withState(model.state.unioned(WindowState::screenTime())));
        } else if (!blocked && marked) {
            result.push_back(model.withState(model.state.subtracting(WindowState::screenTime())));
        } else {
            result.push_back(model);
        }
    }
    return result;
}

std::vector<std::pair<WindowModel, int64_t>> foldedTabHosts(
    const std::vector<WindowModel>& previous, const std::vector<WindowModel>& current) {
    const WindowIdentitySet currentTargets = targetWindowsOf(current);
    std::vector<std::pair<WindowModel, int64_t>> folded;
    for (const WindowModel& model : current) {
        if (hasActionElement(model)) {
            continue;
        }
        const WindowIdentity window = model.identity.windowLevel();
        if (currentTargets.contains(window)) {
            continue;
        }
        int64_t count = 0;
        for (const WindowModel& old : previous) {
            if (hasActionElement(old) && old.identity.windowLevel() == window) {
                ++count;
            }
        }
        if (count > 0) {
            folded.emplace_back(model, count);
        }
    }
    return folded;
}

void logFoldedTabs(const std::vector<WindowModel>& previous,
                   const std::vector<WindowModel>& current,
                   const std::map<int32_t, AccessibilityWindowIndex>& indexes) {
    for (const auto& [model, count] : foldedTabHosts(previous, current)) {
        size_t now = 0;
        std::string read = "unknown";
        if (auto index = indexes.find(model.identity.processIdentifier); index != indexes.end()) {
            const uint32_t number = model.identity.windowIdentifier;
            if (auto tabs = index->second.tabTargetsByIdentifier.find(number);
                tabs != index->second.tabTargetsByIdentifier.end()) {
                now = tabs->second.size();
            }
            if (auto outcome = index->second.tabReadOutcomesByIdentifier.find(number);
                outcome != index->second.tabReadOutcomesByIdentifier.end()) {
                read = outcome->second.kind == TabReadOutcome::Kind::success
                           ? std::string("success")
                           : fmt::format("error {}", rawValue(outcome->second.error));
            }
        }
        trackerLog().debug(
            fmt::format("Tabs folded into host, tabs {} -> {} read {}", count, now, read));
    }
}

std::vector<WindowObservationTarget> windowObservationTargets(
    const std::vector<WindowModel>& models) {
    std::vector<WindowObservationTarget> targets;
    std::unordered_map<WindowIdentity, size_t> positions;
    for (const WindowModel& model : models) {
        std::optional<WindowObservationTarget> pair;
        if (model.isDiscordServerEntry()) {
            if (model.accessibilityElement) {
                pair = WindowObservationTarget{model.hostIdentity(), *model.accessibilityElement,
                                               std::nullopt};
            }
        } else if (model.accessibilityActionElement) {
            pair = WindowObservationTarget{model.identity, *model.accessibilityActionElement,
                                           std::nullopt};
        } else if (model.accessibilityElement) {
            pair = WindowObservationTarget{model.identity, *model.accessibilityElement,
                                           model.destinationKind == WindowDestinationKind::window
                                               ? std::optional<std::string>(model.title)
                                               : std::nullopt};
        }
        if (!pair) {
            continue;
        }
        auto [position, inserted] = positions.emplace(pair->identity, targets.size());
        if (inserted) {
            targets.push_back(*pair);
        } else if (!(targets[position->second].element == pair->element)) {
            trackerLog().fault(
                "Duplicate window identity while installing accessibility observers");
        }
    }
    return targets;
}

}  // namespace vorsett
