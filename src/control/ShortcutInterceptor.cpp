#include "control/ShortcutInterceptor.h"

#include <algorithm>
#include <map>

#include "platform/Confinement.h"

namespace vorsett {

namespace {

using A = ShortcutStateMachine::Action::Kind;
using E = ShortcutStateMachine::Event::Kind;
using P = ShortcutStateMachine::Phase::Kind;

// Key codes of the ANSI keyboard that the routing gives a meaning.
namespace Key {
constexpr std::int64_t s = 1;
constexpr std::int64_t q = 12;
constexpr std::int64_t returnKey = 36;
constexpr std::int64_t comma = 43;
constexpr std::int64_t tab = 48;
constexpr std::int64_t escape = 53;
constexpr std::int64_t enter = 76;
constexpr std::int64_t f10 = 109;
// The context-menu key of PC keyboards (Menu).
constexpr std::int64_t contextMenu = 110;
constexpr std::int64_t left = 123;
constexpr std::int64_t right = 124;
constexpr std::int64_t down = 125;
constexpr std::int64_t up = 126;
}  // namespace Key

constexpr std::uint64_t modifiersWithoutShift =
    ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;

// Digit keys of the main block: 1 through 9 (0 has no target).
std::optional<int> numberOfKey(std::int64_t keyCode) {
    static const std::map<std::int64_t, int> numbers{{18, 1}, {19, 2}, {20, 3}, {21, 4}, {23, 5},
                                                     {22, 6}, {26, 7}, {28, 8}, {25, 9}};
    auto found = numbers.find(keyCode);
    if (found == numbers.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool exactMatch(std::int64_t keyCode, std::uint64_t mods, const KeyboardShortcut& shortcut) {
    return keyCode == shortcut.keyCode && mods == shortcut.modifierRawValue;
}

// The value an overlay shortcut's modifiers are compared with: without Shift
// unless the shortcut itself holds Shift, so that it also fires with Shift.
std::uint64_t overlayComparedModifiers(std::uint64_t mods, const KeyboardShortcut& shortcut) {
    return shortcut.holdsShift() ? mods : (mods & modifiersWithoutShift);
}

bool overlayMatch(std::int64_t keyCode, std::uint64_t mods, const KeyboardShortcut& shortcut) {
    return keyCode == shortcut.keyCode &&
           shortcut.modifierRawValue == overlayComparedModifiers(mods, shortcut);
}

}  // namespace

bool ShortcutInterceptor::handleTapEvent(std::uint32_t type, const KeyEvent& event) {
    std::lock_guard lock(stateLock_);
    return handleTapEventLocked(type, event);
}

bool ShortcutInterceptor::searchFieldIsLiveLocked() const {
    return stateMachine_.phase().kind == P::searching && searchBuffer_.searchFieldIsReady();
}

bool ShortcutInterceptor::swallowLocked(std::int64_t keyCode) {
    swallowedKeyCodes_.insert(keyCode);
    return true;
}

void ShortcutInterceptor::cancelDelayedOverlayLocked() {
    if (delayedOverlay_) {
        delayedOverlay_->cancel();
        delayedOverlay_.reset();
    }
}

bool ShortcutInterceptor::handleTapEventLocked(std::uint32_t type, const KeyEvent& event) {
    if (type == EventTapType::tapDisabledByTimeout ||
        type == EventTapType::tapDisabledByUserInput) {
        dispatchActions(handleLocked(Event::of(E::cancel), true));
        dispatchPanelCommand([](ShortcutInterceptor& self) { self.closeOverlay(); });
        openingModifiers_ = 0;
        swallowedKeyCodes_.clear();
        if (eventTap_) {
            eventTap_->setEnabled(true);
            log_.log("The system disabled the event tap; Vorsett enabled it again");
        }
        return false;
    }
    const std::int64_t keyCode = event.keyCode;
    const std::uint64_t mods = event.modifierFlags & KeyboardShortcut::modifierMask;
    switch (type) {
        case EventTapType::keyUp:
            if (capturedKeyCode_ == keyCode) {
                capturedKeyCode_.reset();
                swallowedKeyCodes_.erase(keyCode);
                return true;
            }
            return swallowedKeyCodes_.erase(keyCode) != 0;
        case EventTapType::flagsChanged:
            handleFlagsChangedLocked(mods);
            return false;
        case EventTapType::keyDown:
            return handleKeyDownLocked(event);
        default:
            return false;
    }
}

void ShortcutInterceptor::handleFlagsChangedLocked(std::uint64_t mods) {
    if (!stateMachine_.isInSession() || (mods & openingModifiers_) != 0) {
        return;
    }
    const P phase = stateMachine_.phase().kind;
    if (phase == P::visible || phase == P::heldOpen || phase == P::searching) {
        // The overlay is on screen: the release is judged on the main queue,
        // behind the commands queued before it, where the drag state is known.
        queueSessionWorkLocked([](ShortcutInterceptor& self) {
            const bool dragging = self.panelController_->isDraggingOverlay();
            self.feedAndPerform(
                Event::of(dragging ? E::modifiersReleasedDuringDrag : E::modifiersReleased), true);
        });
        return;
    }
    // The quick-tap decision is taken here, without waiting for the main
    // queue: the scheduled overlay is cancelled on this thread.
    std::vector<Action> actions = handleLocked(Event::of(E::modifiersReleased), true);
    auto cancel = std::find_if(actions.begin(), actions.end(), [](const Action& action) {
        return action.kind == A::cancelScheduledOverlay;
    });
    if (cancel != actions.end()) {
        cancelDelayedOverlayLocked();
        actions.erase(cancel);
    }
    dispatchActions(std::move(actions));
}

bool ShortcutInterceptor::currentApplicationShortcutsLiveLocked() const {
    if (!stateMachine_.isInSession() || !sessionFiltersToFrontmostApplication_) {
        return false;
    }
    const auto& forward = configuration_.currentApplicationForwardShortcut;
    const auto& toggle = configuration_.groupToggleKey;
    // Sharing its key with the group toggle key, the key toggles instead.
    return (forward && !toggle) || (toggle && !forward) ||
           (forward && toggle && forward->keyCode != toggle->keyCode);
}

void ShortcutInterceptor::beginSearchSessionLocked(std::uint64_t modifiers) {
    SignpostLog::pointsOfInterest().emitEvent("ShortcutCaptured");
    beginShortcutSessionLocked(modifiers, modifiers, false);
    dispatchPanelCommand([](ShortcutInterceptor& self) { self.panelController_->prepare(); });
    dispatchActions(handleLocked(Event::of(E::openSearch), true));
}

bool ShortcutInterceptor::handleKeyDownLocked(const KeyEvent& event) {
    const std::int64_t keyCode = event.keyCode;
    const std::uint64_t mods = event.modifierFlags & KeyboardShortcut::modifierMask;
    const bool idle = !stateMachine_.isInSession();

    // Auto-repeats of a key whose press was swallowed stay swallowed until it
    // is released; a new press of it is routed anew.
    if (idle && swallowedKeyCodes_.count(keyCode) != 0) {
        if (event.isAutoRepeat) {
            return true;
        }
        swallowedKeyCodes_.erase(keyCode);
    }
    if (shortcutCaptureHandler_) {
        ShortcutCaptureHandler handler = std::move(shortcutCaptureHandler_);
        shortcutCaptureHandler_ = nullptr;
        capturedKeyCode_ = keyCode;
        std::optional<KeyEvent> copy;
        if (keyCode != Key::escape) {
            copy = event;
        }
        runtime().mainQueue()->async([handler = std::move(handler), copy] {
            handler(copy ? KeyboardShortcut::fromEvent(*copy) : std::nullopt);
        });
        return swallowLocked(keyCode);
    }
    if (idle && frontmostApplicationTakesShortcuts_) {
        return false;
    }
    if (applicationMenuIsOpen_) {
        // The overlay's menu has the keyboard: its keys move in it and
        // choose, as in any menu. Escape and the key equivalents it shows
        // are acted on here too, as the menu does not see them while the
        // overlay's modifier is held; they close the menu with the overlay.
        // No key is kept: a kept key would make the tap take the keyboard
        // back from the menu.
        const bool keyEquivalent =
            (keyCode == Key::comma || keyCode == Key::q) && (mods & ModifierFlags::command) != 0;
        if (!idle && (keyCode == Key::escape || keyEquivalent)) {
            closeOverlayForKeyLocked(keyCode);
        }
        return false;
    }
    if (idle && configuration_.searchShortcut &&
        exactMatch(keyCode, mods, *configuration_.searchShortcut)) {
        beginSearchSessionLocked(mods);
        return swallowLocked(keyCode);
    }
    if (exactMatch(keyCode, mods, configuration_.forwardShortcut)) {
        shortcutPressedLocked(SwitchDirection::forward, mods, false, true);
        return swallowLocked(keyCode);
    }
    if (exactMatch(keyCode, mods, configuration_.reverseShortcut)) {
        shortcutPressedLocked(SwitchDirection::backward, mods, false, true);
        return swallowLocked(keyCode);
    }
    if (idle || currentApplicationShortcutsLiveLocked()) {
        const auto& forward = configuration_.currentApplicationForwardShortcut;
        const auto& reverse = configuration_.currentApplicationReverseShortcut;
        if (forward && exactMatch(keyCode, mods, *forward)) {
            shortcutPressedLocked(SwitchDirection::forward, mods, true, true);
            return swallowLocked(keyCode);
        }
        if (reverse && exactMatch(keyCode, mods, *reverse)) {
            shortcutPressedLocked(SwitchDirection::backward, mods, true, true);
            return swallowLocked(keyCode);
        }
    }
    if (keyCode == Key::escape) {
        if (idle) {
            return false;
        }
        closeOverlayForKeyLocked(keyCode);
        return swallowLocked(keyCode);
    }
    if (idle) {
        return false;
    }
    return routeSessionKeyLocked(event, mods);
}

void ShortcutInterceptor::closeOverlayForKeyLocked(std::int64_t keyCode) {
    dispatchActions(handleLocked(Event::of(E::cancel), true));
    dispatchPanelCommand([keyCode](ShortcutInterceptor& self) {
        self.closeOverlay();
        std::function<void()> command;
        if (keyCode == Key::comma) {
            command = self.panelController_->settingsRequested();
        } else if (keyCode == Key::q) {
            command = self.panelController_->quitRequested();
        }
        if (command) {
            command();
        }
    });
}

bool ShortcutInterceptor::routeSessionKeyLocked(const KeyEvent& event, std::uint64_t mods) {
    const std::int64_t keyCode = event.keyCode;
    const P phase = stateMachine_.phase().kind;
    const bool searchPhase = stateMachine_.isSearchPhase();
    const bool overlayShown = phase == P::visible || phase == P::heldOpen;
    const bool liveSearchField = searchFieldIsLiveLocked();

    if (overlayMatch(keyCode, mods, activeOverlaySearchShortcut_) ||
        (activeOverlayDirectSearchShortcut_ &&
         overlayMatch(keyCode, mods, *activeOverlayDirectSearchShortcut_))) {
        dispatchActions(handleLocked(Event::of(E::search), true));
        return swallowLocked(keyCode);
    }
    if (searchPhase && keyCode == Key::tab && (mods == 0 || mods == ModifierFlags::shift)) {
        const auto direction =
            mods == ModifierFlags::shift ? SwitchDirection::backward : SwitchDirection::forward;
        dispatchActions(handleLocked(Event::tab(direction), true));
        return swallowLocked(keyCode);
    }
    if (overlayShown && activeOverlayRowsShortcut_ &&
        overlayMatch(keyCode, mods, *activeOverlayRowsShortcut_)) {
        dispatchPanelCommand([](ShortcutInterceptor& self) { self.panelController_->cycleRows(); });
        return swallowLocked(keyCode);
    }
    // The keys that open a context menu anywhere open the overlay's menu.
    // The key is not kept: the menu lets go of the tap's hold on the
    // keyboard as it opens, and a key kept here could take the keyboard
    // back from it.
    if (overlayShown && !searchPhase &&
        (keyCode == Key::contextMenu ||
         (keyCode == Key::f10 && (mods & ModifierFlags::shift) != 0))) {
        dispatchPanelCommand(
            [](ShortcutInterceptor& self) { self.panelController_->openApplicationMenu(); });
        return false;
    }
    if (!searchPhase && keyCode == Key::left) {
        dispatchPanelCommand(
            [](ShortcutInterceptor& self) { self.panelController_->showAllApplications(); });
        return swallowLocked(keyCode);
    }
    if (!searchPhase && keyCode == Key::right) {
        dispatchPanelCommand(
            [](ShortcutInterceptor& self) { self.panelController_->showApplicationWindows(); });
        return swallowLocked(keyCode);
    }
    if (keyCode == Key::down || keyCode == Key::up) {
        const Event move = Event::move(keyCode == Key::down ? SwitchDirection::forward
                                                            : SwitchDirection::backward);
        if (overlayShown || liveSearchField) {
            feedOnMain(move);
        } else {
            dispatchActions(handleLocked(move, true));
        }
        return swallowLocked(keyCode);
    }
    if (!searchPhase && configuration_.groupToggleKey &&
        keyCode == configuration_.groupToggleKey->keyCode) {
        dispatchPanelCommand(
            [](ShortcutInterceptor& self) { self.panelController_->toggleApplicationWindows(); });
        return swallowLocked(keyCode);
    }
    if (keyCode == Key::returnKey || keyCode == Key::enter) {
        if (liveSearchField && event.reachesFocusedWindow) {
            // The key reaches the field after the letters typed before it, on the toolkit's
            // own connection; taken here, it could overtake them and activate what was
            // selected before they were read. The field hands it on instead.
            return false;
        }
        if (liveSearchField) {
            queueSessionWorkLocked([](ShortcutInterceptor& self) {
                if (self.panelController_->hasSelectedTarget()) {
                    self.feedAndPerform(Event::of(E::activate), true);
                }
            });
        } else {
            dispatchActions(handleLocked(Event::of(E::activate), true));
        }
        return swallowLocked(keyCode);
    }
    const std::uint64_t otherModifiers =
        ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option;
    // The key equivalents the overlay's menu shows (Settings, Quit) work
    // while the overlay is open, as they say: the overlay closes first. Quit
    // waits until the overlay is on screen, so that a letter typed hard on
    // the heels of a quick switch cannot end the program.
    const bool quitKey = keyCode == Key::q && (overlayShown || phase == P::searching);
    if ((keyCode == Key::comma || quitKey) && (mods & ModifierFlags::command) != 0 &&
        (mods & otherModifiers & ~openingModifiers_) == 0) {
        closeOverlayForKeyLocked(keyCode);
        return swallowLocked(keyCode);
    }
    if (!searchPhase) {
        auto bound = configuration_.applicationBundleIdentifiersByKeyCode.find(keyCode);
        if (bound != configuration_.applicationBundleIdentifiersByKeyCode.end()) {
            const Event key = Event::applicationKey(bound->second);
            if (overlayShown) {
                feedOnMain(key);
            } else if (phase == P::pending || phase == P::preparing) {
                dispatchActions(handleLocked(key, true));
            }
            return swallowLocked(keyCode);
        }
    }
    if (configuration_.numberedShortcutsEnabled) {
        if (std::optional<int> number = numberOfKey(keyCode)) {
            const std::uint64_t compared =
                overlayComparedModifiers(mods, activeOverlaySearchShortcut_);
            const bool acceptable = compared == activeOverlaySearchShortcut_.modifierRawValue ||
                                    ((compared & ModifierFlags::command) != 0 &&
                                     (compared & otherModifiers & ~openingModifiers_) == 0);
            if (acceptable) {
                dispatchActions(handleLocked(Event::numberKey(*number), true));
                return swallowLocked(keyCode);
            }
        }
    }
    if (!searchPhase) {
        // Every other key is eaten while a session is open.
        return swallowLocked(keyCode);
    }
    return typeIntoSearchLocked(event, mods);
}

bool ShortcutInterceptor::typeIntoSearchLocked(const KeyEvent& event, std::uint64_t mods) {
    const std::int64_t keyCode = event.keyCode;
    if ((mods & ModifierFlags::command) != 0 &&
        ((mods & (ModifierFlags::control | ModifierFlags::option)) != 0 ||
         !SearchKeystrokeBuffer::isCommandEditingKey(keyCode))) {
        return swallowLocked(keyCode);
    }
    if (searchBuffer_.searchFieldIsReady()) {
        // The field's panel is the key window: the key reaches it directly.
        return false;
    }
    if (event.reachesFocusedWindow) {
        // The key is typed where the focus is, whatever the answer: kept for
        // the field as well, it would be typed twice once the field takes the
        // focus (or into two windows).
        return false;
    }
    if (SearchKeystrokeBuffer::isSearchInputKey(keyCode, event.modifierFlags)) {
        searchBuffer_.appendKeystroke(event);
    }
    return swallowLocked(keyCode);
}

std::vector<ShortcutInterceptor::Action> ShortcutInterceptor::handleLocked(const Event& event,
                                                                           bool buffering) {
    const bool bufferable = event.kind == E::tab || event.kind == E::move ||
                            event.kind == E::number || event.kind == E::activate;
    if (buffering && bufferable && stateMachine_.isSearchPhase() &&
        !searchBuffer_.searchFieldIsReady()) {
        searchBuffer_.appendCommand(event);
        return {};
    }
    std::vector<Action> actions = stateMachine_.handle(event);
    if (!stateMachine_.isInSession()) {
        searchBuffer_.startNewGeneration();
    }
    return actions;
}

void ShortcutInterceptor::shortcutPressedLocked(SwitchDirection direction, std::uint64_t modifiers,
                                                bool currentApplication, bool buffering) {
    SignpostLog::pointsOfInterest().emitEvent("ShortcutCaptured");
    const KeyboardShortcut& sessionForward =
        currentApplication && configuration_.currentApplicationForwardShortcut
            ? *configuration_.currentApplicationForwardShortcut
            : configuration_.forwardShortcut;
    const std::uint64_t overlayModifiers =
        sessionForward.holdsShift() ? modifiers : (modifiers & ~ModifierFlags::shift);
    if (!stateMachine_.isInSession()) {
        beginShortcutSessionLocked(modifiers, overlayModifiers, currentApplication);
    }
    const P phase = stateMachine_.phase().kind;
    if (phase == P::visible || phase == P::heldOpen || searchFieldIsLiveLocked()) {
        queueSessionWorkLocked([=](ShortcutInterceptor& self) {
            std::vector<Action> actions;
            std::int64_t session = 0;
            {
                std::lock_guard lock(self.stateLock_);
                // A release queued before this press may have ended the
                // session meanwhile: the press then opens a new one, begun
                // as the tap would begin it.
                if (!self.stateMachine_.isInSession()) {
                    self.beginShortcutSessionLocked(modifiers, overlayModifiers,
                                                    currentApplication);
                }
                actions = self.handleLocked(Event::tab(direction), buffering);
                session = self.searchBuffer_.generation();
            }
            self.performActions(actions, session);
        });
        return;
    }
    dispatchActions(handleLocked(Event::tab(direction), buffering));
}

void ShortcutInterceptor::beginShortcutSessionLocked(std::uint64_t openingModifiers,
                                                     std::uint64_t overlayModifiers,
                                                     bool currentApplication) {
    searchBuffer_.startNewGeneration();
    const std::int64_t generation = searchBuffer_.generation();
    openingModifiers_ = openingModifiers;
    sessionForwardShortcut_ = currentApplication && configuration_.currentApplicationForwardShortcut
                                  ? *configuration_.currentApplicationForwardShortcut
                                  : configuration_.forwardShortcut;
    sessionFiltersToFrontmostApplication_ = currentApplication;
    const std::uint64_t masked = overlayModifiers & KeyboardShortcut::modifierMask;
    activeOverlaySearchShortcut_ = KeyboardShortcut(1, masked, "S");
    activeOverlayDirectSearchShortcut_.reset();
    if (configuration_.searchShortcut &&
        configuration_.searchShortcut->modifierRawValue == overlayModifiers) {
        activeOverlayDirectSearchShortcut_ = configuration_.searchShortcut;
    }
    activeOverlayRowsShortcut_.reset();
    if (configuration_.rowsCycleKey) {
        activeOverlayRowsShortcut_ = configuration_.rowsCycleKey;
        activeOverlayRowsShortcut_->modifierRawValue = masked;
    }
    dispatchPanelCommand([generation, currentApplication, overlayModifiers,
                          direct = activeOverlayDirectSearchShortcut_](ShortcutInterceptor& self) {
        self.prepareSessionPanel(generation, currentApplication, direct, overlayModifiers);
    });
}

void ShortcutInterceptor::secureInputHotKeyPressed(OpeningShortcut shortcut) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!secureInputEnabled_ || !secureInputEnabled_() || (screenIsLocked_ && screenIsLocked_())) {
        return;
    }
    std::lock_guard lock(stateLock_);
    if (!eventTap_ || frontmostApplicationTakesShortcuts_) {
        return;
    }
    const bool idle = !stateMachine_.isInSession();
    switch (shortcut) {
        case OpeningShortcut::forward:
            shortcutPressedLocked(SwitchDirection::forward,
                                  configuration_.forwardShortcut.modifierRawValue, false, false);
            break;
        case OpeningShortcut::backward:
            shortcutPressedLocked(SwitchDirection::backward,
                                  configuration_.reverseShortcut.modifierRawValue, false, false);
            break;
        case OpeningShortcut::currentApplicationForward:
        case OpeningShortcut::currentApplicationBackward: {
            const bool forward = shortcut == OpeningShortcut::currentApplicationForward;
            const auto& own = forward ? configuration_.currentApplicationForwardShortcut
                                      : configuration_.currentApplicationReverseShortcut;
            if (own && (idle || currentApplicationShortcutsLiveLocked())) {
                shortcutPressedLocked(
                    forward ? SwitchDirection::forward : SwitchDirection::backward,
                    own->modifierRawValue, true, false);
            }
            break;
        }
        case OpeningShortcut::search:
            if (idle && configuration_.searchShortcut) {
                beginSearchSessionLocked(configuration_.searchShortcut->modifierRawValue);
            } else if (!idle) {
                dispatchActions(handleLocked(Event::of(E::search), true));
            }
            break;
    }
}

// ---- Scheduling on the main queue ----------------------------------------------------

void ShortcutInterceptor::queueSessionWorkLocked(std::function<void(ShortcutInterceptor&)> work) {
    const std::uint64_t tap = tapGeneration_;
    hop(*runtime().mainQueue(), weak_from_this(),
        [tap, work = std::move(work)](ShortcutInterceptor& self) {
            {
                std::lock_guard lock(self.stateLock_);
                // Queued before a stop: the session it belonged to was
                // cancelled, and with no tap to deliver a release nothing may
                // begin or drive one now.
                if (self.tapGeneration_ != tap) {
                    return;
                }
            }
            work(self);
        });
}

void ShortcutInterceptor::dispatchActions(std::vector<Action> actions) {
    if (actions.empty()) {
        return;
    }
    const std::int64_t session = searchBuffer_.generation();
    queueSessionWorkLocked([actions = std::move(actions), session](ShortcutInterceptor& self) {
        SignpostLog::pointsOfInterest().emitEvent("ShortcutMainAdmitted");
        self.performActions(actions, session);
    });
}

void ShortcutInterceptor::dispatchPanelCommand(std::function<void(ShortcutInterceptor&)> command) {
    queueSessionWorkLocked(std::move(command));
}

void ShortcutInterceptor::feedOnMain(Event event, bool buffering) {
    queueSessionWorkLocked([event = std::move(event), buffering](ShortcutInterceptor& self) {
        self.feedAndPerform(event, buffering);
    });
}

void ShortcutInterceptor::feedAndPerform(const Event& event, bool buffering) {
    std::vector<Action> actions;
    std::int64_t session = 0;
    {
        std::lock_guard lock(stateLock_);
        actions = handleLocked(event, buffering);
        session = searchBuffer_.generation();
    }
    performActions(actions, session);
}

}  // namespace vorsett
