#include "control/ShortcutStateMachine.h"

namespace vorsett {

namespace {

using Phase = ShortcutStateMachine::Phase;
using Event = ShortcutStateMachine::Event;
using Action = ShortcutStateMachine::Action;
using P = Phase::Kind;
using A = Action::Kind;

// A phase after the overlay was requested: the session exists or is being built.
bool isOverlayPhase(P kind) {
    switch (kind) {
        case P::preparing:
        case P::preparingSearch:
        case P::visible:
        case P::heldOpen:
        case P::searching:
            return true;
        case P::pending:
        case P::idle:
            return false;
    }
    return false;
}

}  // namespace

std::vector<Action> ShortcutStateMachine::handle(const Event& event) {
    const P kind = phase_.kind;
    const SwitchDirection p = phase_.direction;
    switch (event.kind) {
        case Event::Kind::tab:
            if (kind == P::idle) {
                // A new session never inherits the suppression of an earlier
                // one, which may have ended through `activate` with it set.
                suppressesNextModifierRelease_ = false;
                phase_ = Phase::pending(event.direction);
                return {Action::of(A::scheduleOverlay)};
            }
            [[fallthrough]];
        case Event::Kind::move:
            if (kind == P::pending) {
                phase_ = Phase::preparing();
                return {Action::of(A::cancelScheduledOverlay), Action::showOverlay(p),
                        Action::move(event.direction)};
            }
            if (isOverlayPhase(kind)) {
                suppressesNextModifierRelease_ = false;
                return {Action::move(event.direction)};
            }
            return {};
        case Event::Kind::number:
            if (kind == P::pending) {
                phase_ = Phase::preparing();
                return {Action::of(A::cancelScheduledOverlay), Action::showOverlay(p),
                        Action::activateNumber(event.number)};
            }
            if (isOverlayPhase(kind)) {
                return {Action::activateNumber(event.number)};
            }
            return {};
        case Event::Kind::applicationKey:
            if (kind == P::pending) {
                phase_ = Phase::preparing();
                return {Action::of(A::cancelScheduledOverlay), Action::showOverlay(p),
                        Action::selectApplication(event.bundleIdentifier)};
            }
            if (kind == P::preparing || kind == P::visible || kind == P::heldOpen) {
                suppressesNextModifierRelease_ = false;
                return {Action::selectApplication(event.bundleIdentifier)};
            }
            return {};
        case Event::Kind::delayElapsed:
            if (kind == P::pending) {
                phase_ = Phase::preparing();
                return {Action::showOverlay(p)};
            }
            return {};
        case Event::Kind::modifiersReleased:
            if (kind == P::pending) {
                phase_ = Phase::idle();
                return {Action::of(A::cancelScheduledOverlay), Action::activateQuick(p)};
            }
            if (kind == P::preparing) {
                phase_ = Phase::idle();
                return {Action::of(A::commit)};
            }
            if (kind == P::visible) {
                phase_ = Phase::idle();
                if (suppressesNextModifierRelease_) {
                    suppressesNextModifierRelease_ = false;
                    return {Action::of(A::cancel)};
                }
                return {Action::of(A::commit)};
            }
            return {};
        case Event::Kind::modifiersReleasedDuringDrag:
            if (kind == P::visible) {
                phase_ = Phase::heldOpen();
                return {Action::of(A::holdOpen)};
            }
            return {};
        case Event::Kind::search:
            if (kind == P::pending) {
                phase_ = Phase::preparingSearch();
                return {Action::of(A::cancelScheduledOverlay), Action::showOverlay(p),
                        Action::of(A::beginSearch)};
            }
            if (kind == P::preparing) {
                phase_ = Phase::preparingSearch();
                return {Action::of(A::beginSearch)};
            }
            if (kind == P::visible || kind == P::heldOpen) {
                phase_ = Phase::searching();
                return {Action::of(A::beginSearch)};
            }
            return {};
        case Event::Kind::openSearch:
            if (kind == P::idle) {
                suppressesNextModifierRelease_ = false;
                phase_ = Phase::preparingSearch();
                return {Action::showOverlay(SwitchDirection::forward), Action::of(A::beginSearch)};
            }
            return {};
        case Event::Kind::cancel:
            if (kind == P::pending) {
                phase_ = Phase::idle();
                return {Action::of(A::cancelScheduledOverlay)};
            }
            if (isOverlayPhase(kind)) {
                phase_ = Phase::idle();
                suppressesNextModifierRelease_ = false;
                return {Action::of(A::cancel)};
            }
            return {};
        case Event::Kind::activate:
            if (kind == P::pending) {
                phase_ = Phase::idle();
                return {Action::of(A::cancelScheduledOverlay), Action::showOverlay(p),
                        Action::of(A::commitCurrentTarget)};
            }
            if (kind == P::preparing || kind == P::visible || kind == P::heldOpen) {
                phase_ = Phase::idle();
                return {Action::of(A::commitCurrentTarget)};
            }
            if (kind == P::preparingSearch || kind == P::searching) {
                phase_ = Phase::idle();
                return {Action::of(A::commitKeyboardSelection)};
            }
            return {};
        case Event::Kind::overlayPresented:
            if (kind == P::preparing) {
                phase_ = Phase::visible();
            } else if (kind == P::preparingSearch) {
                phase_ = Phase::searching();
            }
            return {};
        case Event::Kind::presentationChanged:
            if (kind == P::visible) {
                suppressesNextModifierRelease_ = true;
            }
            return {};
        case Event::Kind::sessionEnded:
            if (isOverlayPhase(kind)) {
                phase_ = Phase::idle();
                suppressesNextModifierRelease_ = false;
            }
            return {};
    }
    return {};
}

const char* rawValue(ShortcutStateMachine::Phase::Kind kind) {
    switch (kind) {
        case P::pending:
            return "pending";
        case P::idle:
            return "idle";
        case P::preparing:
            return "preparing";
        case P::preparingSearch:
            return "preparingSearch";
        case P::visible:
            return "visible";
        case P::heldOpen:
            return "heldOpen";
        case P::searching:
            return "searching";
    }
    return "?";
}

const char* rawValue(ShortcutStateMachine::Event::Kind kind) {
    using E = Event::Kind;
    switch (kind) {
        case E::tab:
            return "tab";
        case E::move:
            return "move";
        case E::number:
            return "number";
        case E::applicationKey:
            return "applicationKey";
        case E::delayElapsed:
            return "delayElapsed";
        case E::modifiersReleased:
            return "modifiersReleased";
        case E::modifiersReleasedDuringDrag:
            return "modifiersReleasedDuringDrag";
        case E::search:
            return "search";
        case E::openSearch:
            return "openSearch";
        case E::cancel:
            return "cancel";
        case E::activate:
            return "activate";
        case E::overlayPresented:
            return "overlayPresented";
        case E::presentationChanged:
            return "presentationChanged";
        case E::sessionEnded:
            return "sessionEnded";
    }
    return "?";
}

const char* rawValue(ShortcutStateMachine::Action::Kind kind) {
    switch (kind) {
        case A::showOverlay:
            return "showOverlay";
        case A::activateQuick:
            return "activateQuick";
        case A::move:
            return "move";
        case A::activateNumber:
            return "activateNumber";
        case A::selectApplication:
            return "selectApplication";
        case A::scheduleOverlay:
            return "scheduleOverlay";
        case A::cancelScheduledOverlay:
            return "cancelScheduledOverlay";
        case A::beginSearch:
            return "beginSearch";
        case A::holdOpen:
            return "holdOpen";
        case A::commit:
            return "commit";
        case A::commitCurrentTarget:
            return "commitCurrentTarget";
        case A::commitKeyboardSelection:
            return "commitKeyboardSelection";
        case A::cancel:
            return "cancel";
    }
    return "?";
}

}  // namespace vorsett
