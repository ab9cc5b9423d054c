// The commit that ends a session with a switch, the start of a typed search,
// and the small commands around them: the selected-target query, keys for the
// search field and the Secure Input state.

#include <fmt/format.h>

#include "control/SwitcherPanelController.h"
#include "platform/Confinement.h"

namespace vorsett {

void SwitcherPanelController::commitSelection() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (isDraggingOverlay_ || openApplicationMenu_) {
        return;
    }
    if (!session_) {
        enqueueSessionAction(PendingSessionAction::of(PendingSessionAction::Kind::commit));
        return;
    }
    const auto closeWithoutSwitching = [this] {
        endSession();
        if (sessionDidEnd_) {
            auto callback = sessionDidEnd_;
            callback();
        }
    };
    if (!modifierReleaseCanCommit_) {
        closeWithoutSwitching();
        return;
    }
    if (std::optional<SwitchTarget> target = session_->highlightedTarget()) {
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
        closeWithoutSwitching();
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
        if (secureInputEnabled_) {
            primarySurface_->makeContentViewFirstResponder();
        } else {
            primarySurface_->focusSearchField();
            if (searchFieldDidFocus_) {
                auto callback = searchFieldDidFocus_;
                callback();
            }
        }
        return;
    }
    viewportBeforeSearch_ = viewport_;
    // A search begun inside a scope keeps the rail showing where it began.
    retainsRailDuringSearch_ = !session_->scope().isRoot();
    retainedRailScopeBundleIdentifier_ = session_->scopeBundleIdentifier();
    if (!retainedRailScopeTargetIdentity_) {
        retainedRailScopeTargetIdentity_ = session_->rootTargetIdentity();
    }
    session_->beginSearch();
    if (searchDidBegin_) {
        auto callback = searchDidBegin_;
        callback();
    }
    positionSurfaces(comfortable());
    renderSession();
    primarySurface_->makeKeyWindow();
    primarySurface_->orderFrontRegardless();
    primarySurface_->focusSearchField();
    if (secureInputEnabled_) {
        // Typed characters then reach the search through the interceptor.
        primarySurface_->makeContentViewFirstResponder();
    } else if (searchFieldDidFocus_) {
        auto callback = searchFieldDidFocus_;
        callback();
    }
    startOutsideClickMonitoring();
}

bool SwitcherPanelController::handleSearchFieldKeyDown(const KeyEvent& event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!hasActiveSearchFieldEditor()) {
        return false;
    }
    return primarySurface_->handleSearchKeyDown(event);
}

void SwitcherPanelController::updateSecureInput(bool enabled,
                                                const KeyboardShortcut& openingShortcut) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (enabled == secureInputEnabled_ && openingShortcut == secureInputOpeningShortcut_) {
        return;
    }
    const bool flagChanged = enabled != secureInputEnabled_;
    secureInputEnabled_ = enabled;
    secureInputOpeningShortcut_ = openingShortcut;
    renderSession();
    if (!flagChanged || !session_ || !session_->isSearching()) {
        return;
    }
    if (enabled) {
        primarySurface_->makeContentViewFirstResponder();
    } else {
        primarySurface_->focusSearchField();
        if (searchFieldDidFocus_) {
            auto callback = searchFieldDidFocus_;
            callback();
        }
    }
}

}  // namespace vorsett
