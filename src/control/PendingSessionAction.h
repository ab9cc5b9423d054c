#pragma once

#include <string>

#include "switching/SwitchModel.h"

namespace vorsett {

// A command for the switch session that arrived before the session existed;
// the panel controller keeps it while the snapshot preparation runs and
// replays it, in order, once the session has started.
struct PendingSessionAction {
    enum class Kind {
        move,
        activateNumber,
        selectApplication,
        beginSearch,
        commit,
        commitKeyboardSelection,
    };
    Kind kind = Kind::commit;
    SwitchDirection direction = SwitchDirection::forward;  // move
    int number = 0;                                        // activateNumber
    std::string bundleIdentifier;                          // selectApplication

    static PendingSessionAction move(SwitchDirection d) { return {Kind::move, d, 0, {}}; }
    static PendingSessionAction activateNumber(int n) {
        return {Kind::activateNumber, SwitchDirection::forward, n, {}};
    }
    static PendingSessionAction selectApplication(std::string id) {
        return {Kind::selectApplication, SwitchDirection::forward, 0, std::move(id)};
    }
    static PendingSessionAction of(Kind k) { return {k, SwitchDirection::forward, 0, {}}; }

    friend bool operator==(const PendingSessionAction&, const PendingSessionAction&) = default;
};

}  // namespace vorsett
