#pragma once

#include <string>
#include <vector>

#include "switching/SwitchModel.h"

namespace vorsett {

// What one keyboard event of a switching session means. A pure value: `handle`
// takes one event, updates the two fields and answers the actions someone else
// must carry out. It owns no timer, touches no window and never blocks, so the
// event tap may run it on its own thread (under the interceptor's lock).
class ShortcutStateMachine {
  public:
    // Where the current switching session stands.
    struct Phase {
        enum class Kind {
            pending,  // an opening shortcut was pressed; the overlay is only scheduled
            idle,     // no session
            preparing,
            preparingSearch,
            visible,   // the overlay is on screen and the opening modifiers are held
            heldOpen,  // released while the user dragged the overlay: it stays open
            searching,
        };
        Kind kind = Kind::idle;
        // The direction of the first press; meaningful for `pending` only.
        SwitchDirection direction = SwitchDirection::forward;

        static Phase pending(SwitchDirection d) { return {Kind::pending, d}; }
        static Phase idle() { return {Kind::idle}; }
        static Phase preparing() { return {Kind::preparing}; }
        static Phase preparingSearch() { return {Kind::preparingSearch}; }
        static Phase visible() { return {Kind::visible}; }
        static Phase heldOpen() { return {Kind::heldOpen}; }
        static Phase searching() { return {Kind::searching}; }

        bool is(Kind k) const { return kind == k; }
        // Equal by case, and by direction for two `pending` phases.
        friend bool operator==(const Phase& a, const Phase& b) {
            return a.kind == b.kind && (a.kind != Kind::pending || a.direction == b.direction);
        }
    };

    struct Event {
        enum class Kind {
            tab,
            move,
            number,
            applicationKey,
            delayElapsed,
            modifiersReleased,
            modifiersReleasedDuringDrag,
            search,
            openSearch,
            cancel,
            activate,
            overlayPresented,
            presentationChanged,
            sessionEnded,
        };
        Kind kind = Kind::cancel;
        SwitchDirection direction = SwitchDirection::forward;  // tab, move
        int number = 0;                                        // number
        std::string bundleIdentifier;                          // applicationKey

        static Event tab(SwitchDirection d) { return {Kind::tab, d, 0, {}}; }
        static Event move(SwitchDirection d) { return {Kind::move, d, 0, {}}; }
        static Event numberKey(int n) { return {Kind::number, SwitchDirection::forward, n, {}}; }
        static Event applicationKey(std::string id) {
            return {Kind::applicationKey, SwitchDirection::forward, 0, std::move(id)};
        }
        static Event of(Kind k) { return {k, SwitchDirection::forward, 0, {}}; }

        friend bool operator==(const Event&, const Event&) = default;
    };

    struct Action {
        enum class Kind {
            showOverlay,
            activateQuick,
            move,
            activateNumber,
            selectApplication,
            scheduleOverlay,
            cancelScheduledOverlay,
            beginSearch,
            holdOpen,
            commit,
            commitCurrentTarget,
            commitKeyboardSelection,
            cancel,
        };
        Kind kind = Kind::cancel;
        SwitchDirection direction = SwitchDirection::forward;  // showOverlay, activateQuick, move
        int number = 0;                                        // activateNumber
        std::string bundleIdentifier;                          // selectApplication

        static Action showOverlay(SwitchDirection d) { return {Kind::showOverlay, d, 0, {}}; }
        static Action activateQuick(SwitchDirection d) { return {Kind::activateQuick, d, 0, {}}; }
        static Action move(SwitchDirection d) { return {Kind::move, d, 0, {}}; }
        static Action activateNumber(int n) {
            return {Kind::activateNumber, SwitchDirection::forward, n, {}};
        }
        static Action selectApplication(std::string id) {
            return {Kind::selectApplication, SwitchDirection::forward, 0, std::move(id)};
        }
        static Action of(Kind k) { return {k, SwitchDirection::forward, 0, {}}; }

        // Equal by case and payload; unused payload fields stay at their defaults.
        friend bool operator==(const Action&, const Action&) = default;
    };

    // Feeds one event; answers the actions in the order they must be carried
    // out. An event the current phase does not take answers nothing and changes
    // nothing.
    std::vector<Action> handle(const Event& event);

    const Phase& phase() const { return phase_; }
    bool suppressesNextModifierRelease() const { return suppressesNextModifierRelease_; }

    // Whether a switching session is open (any phase but `idle`).
    bool isInSession() const { return !phase_.is(Phase::Kind::idle); }
    // `searching` or `preparingSearch`.
    bool isSearchPhase() const {
        return phase_.is(Phase::Kind::searching) || phase_.is(Phase::Kind::preparingSearch);
    }

  private:
    Phase phase_;
    // The next release of the modifiers while the overlay is visible closes it
    // instead of switching (set after the rows were regrouped).
    bool suppressesNextModifierRelease_ = false;
};

const char* rawValue(ShortcutStateMachine::Phase::Kind kind);
const char* rawValue(ShortcutStateMachine::Event::Kind kind);
const char* rawValue(ShortcutStateMachine::Action::Kind kind);

}  // namespace vorsett
