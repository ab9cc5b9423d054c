// The commit that ends a session with a switch, the start of a typed search,
// and the small commands around them: the selected-target query, keys for the
// search field and the Secure Input state.

#include <fmt/format.h>

#include "control/SwitcherPanelController.h"
#include "platform/Confinement.h"
#include "platform/FaultInjection.h"

namespace vorsett {

void SwitcherPanelController::commitSelection() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (drag_.isDragging() || openApplicationMenu_) {
        return;
    }
    if (!session_) {
        enqueueSessionAction(PendingSessionAction::of(PendingSessionAction::Kind::commit));
        return;
    }
    if (!modifierReleaseCanCommit_) {
        endSessionAndReport();
        return;
    }
    std::optional<SwitchTarget> target = session_->highlightedTarget();
    if (VORSETT_INJECTED_FAULT(commitFirstRow) && !session_->targets().empty()) {
        target = session_->targets().front();
    }
    if (target) {
        // The row may show a record the inventory has since refreshed.
        if (const WindowModel* window = targetWindow(*target)) {
            if (WindowRecord fresh = session_->currentWindow(*window)) {
                target = SwitchTarget(std::move(fresh));
            }
        }
        commitTarget(*target, session_->isSearching());
        return;
    }
    const bool searching = session_->isSearching();
    switchLog_.log(fmt::format("Commit without target, searching {}", searching ? 1 : 0));
    // A search without results stays open for the user to type on.
    if (!searching) {
        endSessionAndReport();
    }
}

bool SwitcherPanelController::hasSelectedTarget() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return session_ && session_->selectedIndex() >= 0 &&
           static_cast<std::size_t>(session_->selectedIndex()) < session_->targets().size();
}

void SwitcherPanelController::beginSearch() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        enqueueSessionAction(PendingSessionAction::of(PendingSessionAction::Kind::beginSearch));
        return;
    }
    if (session_->isSearching()) {
        refocusSearch();
        return;
    }
    // A search begun inside a scope keeps the rail showing where it began.
    searchRetention_.begin(viewport_, !session_->scope().isRoot(),
                           session_->scopeBundleIdentifier(), session_->rootTargetIdentity());
    session_->beginSearch();
    if (callbacks_.searchDidBegin) {
        auto callback = callbacks_.searchDidBegin;
        callback();
    }
    positionSurfaces(comfortable());
    renderSession();
    panels_->primary()->makeKeyWindow();
    panels_->primary()->orderFrontRegardless();
    panels_->primary()->focusSearchField();
    if (keys_.secureInputEnabled) {
        // Typed characters then reach the search through the interceptor.
        panels_->primary()->makeContentViewFirstResponder();
    } else if (callbacks_.searchFieldDidFocus) {
        auto callback = callbacks_.searchFieldDidFocus;
        callback();
    }
    startOutsideClickMonitoring();
}

bool SwitcherPanelController::handleSearchFieldKeyDown(const KeyEvent& event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!hasActiveSearchFieldEditor()) {
        return false;
    }
    return panels_->primary()->handleSearchKeyDown(event);
}

void SwitcherPanelController::updateSecureInput(bool enabled,
                                                const KeyboardShortcut& openingShortcut) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (enabled == keys_.secureInputEnabled &&
        openingShortcut == keys_.secureInputOpeningShortcut) {
        return;
    }
    const bool flagChanged = enabled != keys_.secureInputEnabled;
    keys_.secureInputEnabled = enabled;
    keys_.secureInputOpeningShortcut = openingShortcut;
    renderSession();
    if (!flagChanged || !session_ || !session_->isSearching()) {
        return;
    }
    refocusSearch();
}

}  // namespace vorsett
