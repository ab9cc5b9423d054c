#include "control/ShortcutInterceptor.h"

#include "platform/Confinement.h"
#include "platform/Text.h"

namespace vorsett {

namespace {

using A = ShortcutStateMachine::Action::Kind;
using E = ShortcutStateMachine::Event::Kind;

}  // namespace

void ShortcutInterceptor::performActions(const std::vector<Action>& actions) {
    std::int64_t session = 0;
    {
        std::lock_guard lock(stateLock_);
        session = searchBuffer_.generation();
    }
    performActions(actions, session);
}

void ShortcutInterceptor::performActions(const std::vector<Action>& actions, std::int64_t session) {
    VORSETT_ASSERT_MAIN_QUEUE();
    SwitcherPanelCommands& panel = *panelController_;
    for (const Action& action : actions) {
        switch (action.kind) {
            case A::showOverlay:
                SignpostLog::pointsOfInterest().emitEvent("QuickTapIntervalElapsed");
                panel.requestOverlayOpen(action.direction);
                break;
            case A::activateQuick:
                activateQuick(action.direction);
                break;
            case A::move:
                panel.move(action.direction);
                break;
            case A::activateNumber:
                activateNumber(action.number);
                break;
            case A::selectApplication:
                panel.selectApplication(action.bundleIdentifier);
                break;
            case A::scheduleOverlay:
                scheduleOverlay(session);
                break;
            case A::cancelScheduledOverlay: {
                std::lock_guard lock(stateLock_);
                cancelDelayedOverlayLocked();
                break;
            }
            case A::beginSearch:
                panel.beginSearch();
                break;
            case A::holdOpen:
                if (panel.hasSession()) {
                    panel.setOutsideClickMonitoringHoldsSessionOpen(true);
                    panel.startOutsideClickMonitoring();
                }
                break;
            case A::commit:
                panel.commitSelection();
                break;
            case A::commitCurrentTarget:
                panel.setModifierReleaseCanCommit(true);
                panel.commitSelection();
                break;
            case A::commitKeyboardSelection:
                commitKeyboardSelection();
                break;
            case A::cancel:
                closeOverlay();
                break;
        }
    }
}

void ShortcutInterceptor::closeOverlay() {
    VORSETT_ASSERT_MAIN_QUEUE();
    panelController_->cancelApplicationMenuTracking();
    panelController_->endSession();
    if (auto sessionDidEnd = panelController_->sessionDidEnd()) {
        sessionDidEnd();
    }
}

void ShortcutInterceptor::scheduleOverlay(std::int64_t session) {
    VORSETT_ASSERT_MAIN_QUEUE();
    panelController_->prepare();
    // The item belongs to the press that asked for it: it acts only while it
    // is the stored item and that press's session is still the open one, so
    // an item that escaped cancelling can never open a later session early.
    auto itself = std::make_shared<std::weak_ptr<WorkItem>>();
    auto item = std::make_shared<WorkItem>([weak = weak_from_this(), itself, session] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        SignpostLog::pointsOfInterest().emitEvent("QuickTapTimerFired");
        std::vector<Action> actions;
        {
            std::lock_guard lock(self->stateLock_);
            if (self->delayedOverlay_ == nullptr || self->delayedOverlay_ != itself->lock() ||
                self->searchBuffer_.generation() != session) {
                return;
            }
            actions = self->handleLocked(Event::of(E::delayElapsed), true);
        }
        self->performActions(actions, session);
    });
    *itself = item;
    {
        std::lock_guard lock(stateLock_);
        // The press may be over before the main queue got here: released (a
        // quick tap, whose release found nothing to cancel yet) or already
        // followed by another session. Its item would only be left behind.
        if (searchBuffer_.generation() != session ||
            stateMachine_.phase().kind != ShortcutStateMachine::Phase::Kind::pending) {
            return;
        }
        // Replacing an item cancels it.
        cancelDelayedOverlayLocked();
        delayedOverlay_ = item;
    }
    runtime().mainQueue()->asyncAfter(overlayDelay, item);
    SignpostLog::pointsOfInterest().emitEvent("QuickTapTimerScheduled");
}

void ShortcutInterceptor::activateQuick(SwitchDirection direction) {
    VORSETT_ASSERT_MAIN_QUEUE();
    SwitcherPanelCommands& panel = *panelController_;
    if (panel.preparationIsReady()) {
        // The finished preparation is used up by this switch.
        panel.setPreparationIsReady(false);
        panel.activateQuickly(direction);
        return;
    }
    std::weak_ptr<SwitcherPanelCommands> weakPanel = panelController_;
    panel.addPreparationCallback([weakPanel, direction] {
        if (auto strong = weakPanel.lock()) {
            strong->activateQuickly(direction);
        }
    });
    panel.prepare();
}

void ShortcutInterceptor::activateNumber(int number) {
    VORSETT_ASSERT_MAIN_QUEUE();
    SwitcherPanelCommands& panel = *panelController_;
    if (!panel.hasSession()) {
        panel.enqueueSessionAction(PendingSessionAction::activateNumber(number));
        return;
    }
    if (number < 1 || number > 9 ||
        static_cast<std::size_t>(number - 1) >= panel.sessionTargetCount()) {
        return;
    }
    panel.selectSessionTarget(number - 1);
    panel.setModifierReleaseCanCommit(true);
    panel.commitSelection();
}

void ShortcutInterceptor::commitKeyboardSelection() {
    VORSETT_ASSERT_MAIN_QUEUE();
    SwitcherPanelCommands& panel = *panelController_;
    if (panel.applicationMenuIsOpen()) {
        return;
    }
    if (!panel.hasSession()) {
        panel.enqueueSessionAction(
            PendingSessionAction::of(PendingSessionAction::Kind::commitKeyboardSelection));
        return;
    }
    const int selected = panel.sessionSelectedIndex();
    if (selected < 0 || static_cast<std::size_t>(selected) >= panel.sessionTargetCount()) {
        return;
    }
    // The keyboard selection wins over the row under the pointer.
    panel.clearSessionHoveredIndex();
    panel.setModifierReleaseCanCommit(true);
    panel.commitSelection();
}

void ShortcutInterceptor::prepareSessionPanel(std::int64_t generation, bool currentApplication,
                                              std::optional<KeyboardShortcut> directSearch,
                                              std::uint64_t overlayModifiers) {
    VORSETT_ASSERT_MAIN_QUEUE();
    SwitcherPanelCommands& panel = *panelController_;
    // Whatever the panel still shows belongs to an earlier session; from here
    // on its session is this one.
    panel.endSession();
    {
        std::lock_guard lock(stateLock_);
        panelSessionGeneration_ = generation;
    }
    refreshSecureInputState();
    panel.setSearchFieldDidFocus([weak = weak_from_this(), generation] {
        if (auto self = weak.lock()) {
            self->drainBufferedSearchEvents(generation);
        }
    });
    if (currentApplication) {
        panel.filterToFrontmostApplication();
    }
    auto label = [this](std::int64_t keyCode) -> std::optional<std::string> {
        std::optional<std::string> text =
            keyboardLayoutLabel_ ? keyboardLayoutLabel_(keyCode) : std::nullopt;
        if (!text) {
            return std::nullopt;
        }
        return uppercased(*text);
    };
    if (directSearch) {
        panel.setOverlaySearchShortcut(*directSearch);
    } else {
        panel.setOverlaySearchShortcut(
            KeyboardShortcut(1, overlayModifiers, label(1).value_or("S")));
    }
    std::optional<KeyboardShortcut> rows;
    std::optional<KeyboardShortcut> toggle;
    {
        std::lock_guard lock(stateLock_);
        rows = configuration_.rowsCycleKey;
        toggle = configuration_.groupToggleKey;
    }
    if (rows) {
        rows = KeyboardShortcut(rows->keyCode, overlayModifiers,
                                label(rows->keyCode).value_or(rows->keyLabel));
    }
    panel.setOverlayRowsShortcut(rows);
    if (toggle) {
        toggle->modifierRawValue = overlayModifiers;
    }
    panel.setOverlayGroupToggleShortcut(toggle);
}

void ShortcutInterceptor::installPanelCallbacks() {
    std::weak_ptr<ShortcutInterceptor> weak = weak_from_this();
    SwitcherPanelCommands& panel = *panelController_;
    panel.setSessionDidPresent([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::unique_lock lock(self->stateLock_);
        if (self->stateMachine_.isInSession()) {
            std::vector<Action> actions = self->handleLocked(Event::of(E::overlayPresented), true);
            lock.unlock();
            self->refreshSecureInputState();
            self->performActions(actions);
            return;
        }
        lock.unlock();
        // The shortcut session ended while the overlay was being presented.
        hop(*runtime().mainQueue(), weak, [](ShortcutInterceptor& self) {
            if (!self.panelController_->primaryPanelIsVisible()) {
                return;
            }
            {
                std::lock_guard lock(self.stateLock_);
                if (self.stateMachine_.isInSession()) {
                    return;
                }
            }
            self.switchLog_.fault(
                "Overlay presented after its shortcut session ended; committing the selection");
            self.panelController_->commitSelection();
        });
    });
    panel.setShortcutSessionIsActive([weak] {
        auto self = weak.lock();
        if (!self) {
            return false;
        }
        std::lock_guard lock(self->stateLock_);
        return self->stateMachine_.isInSession();
    });
    panel.setSessionDidEnd([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::vector<Action> actions;
        {
            std::lock_guard lock(self->stateLock_);
            // The tap may have ended the panel's session itself (Escape,
            // Return) and begun the next one before the main queue got here:
            // this late end must leave the newer session and its opening
            // modifiers alone.
            if (!self->stateMachine_.isInSession() ||
                self->searchBuffer_.generation() == self->panelSessionGeneration_) {
                actions = self->handleLocked(Event::of(E::sessionEnded), true);
                self->openingModifiers_ = 0;
            }
        }
        self->refreshSecureInputState();
        self->performActions(actions);
    });
    panel.setSearchDidBegin([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // The panel has begun the search already; only the phase follows.
        std::lock_guard lock(self->stateLock_);
        self->handleLocked(Event::of(E::search), true);
    });
    panel.setSearchDidConfirm([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        {
            std::lock_guard lock(self->stateLock_);
            if (!self->searchFieldIsLiveLocked()) {
                return;
            }
        }
        if (self->panelController_->hasSelectedTarget()) {
            self->feedAndPerform(Event::of(E::activate), true);
        }
    });
    panel.setApplicationMenuDidChange([weak](bool isOpen) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::shared_ptr<KeyEventTap> tap;
        {
            std::lock_guard lock(self->stateLock_);
            self->applicationMenuIsOpen_ = isOpen;
            tap = self->eventTap_;
        }
        // The menu takes the keyboard itself once it opens, which it cannot
        // while the tap holds it for the session.
        if (isOpen && tap) {
            tap->releaseKeyboard();
        }
    });
    panel.setRowsDidCycle([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::vector<Action> actions;
        {
            std::lock_guard lock(self->stateLock_);
            actions = self->handleLocked(Event::of(E::presentationChanged), true);
        }
        self->performActions(actions);
    });
}

void ShortcutInterceptor::drainBufferedSearchEvents(std::int64_t generation) {
    VORSETT_ASSERT_MAIN_QUEUE();
    {
        std::lock_guard lock(stateLock_);
        if (generation != searchBuffer_.generation() || !stateMachine_.isSearchPhase() ||
            !searchBuffer_.beginHandOver(generation)) {
            return;
        }
    }
    for (;;) {
        const bool hasFocus = searchFieldHasFocus_ && searchFieldHasFocus_();
        std::optional<BufferedSearchInput> entry;
        {
            std::lock_guard lock(stateLock_);
            const bool current =
                generation == searchBuffer_.generation() && stateMachine_.isSearchPhase();
            if (current && !hasFocus) {
                searchBuffer_.discard();
            } else if (current && searchBuffer_.size() == 0) {
                searchBuffer_.markReady();
            } else if (current) {
                entry = searchBuffer_.takeFirst();
            }
            if (!entry) {
                searchBuffer_.endHandOver(generation);
                return;
            }
        }
        if (entry->kind == BufferedSearchInput::Kind::fieldEvent) {
            const bool delivered =
                bufferedSearchEventDelivery_ && bufferedSearchEventDelivery_(entry->event);
            if (!delivered) {
                std::lock_guard lock(stateLock_);
                if (generation == searchBuffer_.generation()) {
                    searchBuffer_.discard();
                }
                searchBuffer_.endHandOver(generation);
                return;
            }
            continue;
        }
        if (entry->command.kind == E::activate) {
            const int selected = panelController_->sessionSelectedIndex();
            if (!panelController_->hasSession() || selected < 0 ||
                static_cast<std::size_t>(selected) >= panelController_->sessionTargetCount()) {
                continue;
            }
        }
        std::vector<Action> actions;
        {
            std::lock_guard lock(stateLock_);
            if (generation == searchBuffer_.generation()) {
                // Given straight to the machine: it is never buffered twice.
                actions = stateMachine_.handle(entry->command);
                if (!stateMachine_.isInSession()) {
                    searchBuffer_.startNewGeneration();
                }
            }
        }
        performActions(actions);
    }
}

}  // namespace vorsett
