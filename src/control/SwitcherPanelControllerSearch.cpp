// Search in the open overlay: query changes, removing the search scope or the
// application filter, and the installed-application search beside it.

#include "control/ListViewportRules.h"
#include "control/SwitcherPanelController.h"
#include "inventory/MRUStore.h"
#include "inventory/WindowTracker.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/Strings.h"
#include "platform/Text.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

namespace {

bool isBlank(const std::string& query) {
    return trimmingWhitespace(query).empty();
}

}  // namespace

void SwitcherPanelController::refocusSearch() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (keys_.secureInputEnabled) {
        // The search field cannot take keys under Secure Input.
        panels_->primary()->makeContentViewFirstResponder();
        return;
    }
    panels_->primary()->focusSearchField();
    if (callbacks_.searchFieldDidFocus) {
        auto callback = callbacks_.searchFieldDidFocus;
        callback();
    }
}

void SwitcherPanelController::announceSearchScopeRemoved() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // The command-line modes run without assistive technologies to tell.
    if (Installed<AccessibilityAnnouncer>::isInstalled()) {
        announceForAccessibility(localizedString("search_scope_removed_announcement"));
    }
}

void SwitcherPanelController::searchTextDidChange(const std::string& query) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_ || !session_->isSearching()) {
        return;
    }
    session_->setSearchQuery(query);
    const bool isComfortable = comfortable();
    if (!isBlank(query) || !searchRetention_.viewportBeforeSearch()) {
        viewport_ = initialViewport(isComfortable);
        scrollSelectionIntoView(*session_, isComfortable);
    } else {
        // Back to the list as it was before typing began.
        viewport_ = *searchRetention_.viewportBeforeSearch();
        refitViewport(isComfortable, 0, true);
        if (searchRetention_.retainsRail() && session_->scope().isRoot()) {
            listMeasure(isComfortable).reveal(viewport_, session_->selectedIndex());
        }
    }
    updateApplicationSearch();
    renderSession();
    requestHighlightedPreview();
}

void SwitcherPanelController::confirmSearch() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_ || !session_->isSearching()) {
        return;
    }
    // A copy: ending the session can replace the callback while it runs.
    if (std::function<void()> confirm = callbacks_.searchDidConfirm) {
        confirm();
    }
}

void SwitcherPanelController::removeSearchScope() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_ || !session_->searchDomainPath()) {
        removeApplicationFilter();
        if (session_ && session_->isSearching()) {
            refocusSearch();
        }
        return;
    }
    WindowListViewport rootViewport{viewport_.rowLimit, 0, std::nullopt};
    if (const WindowListViewport* remembered = viewportsByScope_.find(SwitchScope::root())) {
        rootViewport = *remembered;
    }
    if (!session_->widenSearchDomain()) {
        return;
    }
    if (applicationFilter_) {
        applicationFilter_.reset();
        applicationFilterTitle_.reset();
        auto [windows, applications] = sessionInputs();
        session_->refresh(std::move(windows), std::move(applications),
                          services_.tracker->store()->applicationRecencyList(), false);
    }
    const bool isComfortable = comfortable();
    viewport_ = rootViewport;
    refitViewport(isComfortable, 0, true);
    searchRetention_.setViewportBeforeSearch(viewport_);
    if (!isBlank(session_->searchQuery())) {
        scrollSelectionIntoView(*session_, isComfortable);
        updateApplicationSearch();
    } else {
        listMeasure(isComfortable).reveal(viewport_, session_->selectedIndex());
        searchRetention_.setViewportBeforeSearch(viewport_);
    }
    renderSession();
    requestHighlightedPreview();
    refocusSearch();
    announceSearchScopeRemoved();
}

void SwitcherPanelController::removeApplicationFilter() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!applicationFilter_ || !session_) {
        return;
    }
    applicationFilter_.reset();
    applicationFilterTitle_.reset();
    auto [windows, applications] = sessionInputs();
    std::optional<SwitchSession> widened =
        buildSession(SwitchDirection::forward, std::move(windows), std::move(applications));
    if (!widened) {
        return;
    }
    if (session_->isSearching()) {
        widened->beginSearch();
        widened->setSearchQuery(session_->searchQuery());
    }
    // The selection stays on the target the user had selected.
    const std::vector<SwitchTarget>& oldTargets = session_->targets();
    const int oldSelected = session_->selectedIndex();
    if (oldSelected >= 0 && oldSelected < static_cast<int>(oldTargets.size())) {
        if (std::optional<int> index = widened->targetIndex(
                targetIdentity(oldTargets[static_cast<std::size_t>(oldSelected)]))) {
            widened->setHoveredIndex(std::nullopt);
            widened->clearApplicationKeyMemory();
            widened->setSelectedIndex(*index);
        }
    }
    session_ = std::move(widened);
    viewportsByScope_.clear();
    const bool isComfortable = comfortable();
    layoutSurfaces(isComfortable);
    if (session_->isSearching()) {
        positionSurfaces(isComfortable);
        updateApplicationSearch();
    }
    scrollSelectionIntoView(*session_, isComfortable);
    renderSession();
    requestHighlightedPreview();
    announceSearchScopeRemoved();
}

void SwitcherPanelController::updateApplicationSearch() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const std::int64_t generation = searchRetention_.nextApplicationSearch();
    // A search still under way for an older query delivers nothing.
    services_.applicationCatalog->cancelApplicationRequests();
    if (!session_ || !session_->isSearching() ||
        session_->searchDomain().kind != SearchDomain::Kind::global || applicationFilter_ ||
        isBlank(session_->searchQuery())) {
        return;
    }
    const std::string query = session_->searchQuery();
    services_.applicationCatalog->requestApplications(
        query, 5,
        [weak = weak_from_this(), generation,
         query](std::vector<InstalledApplication> applications) {
            auto controller = weak.lock();
            if (!controller ||
                !controller->searchRetention_.isLatestApplicationSearch(generation) ||
                !controller->session_ || controller->session_->searchQuery() != query) {
                return;
            }
            if (controller->session_->setSearchApplications(applications)) {
                controller->scrollSelectionIntoView(*controller->session_,
                                                    controller->comfortable());
                controller->renderSession();
            }
        });
}

bool SwitcherPanelController::hasActiveSearchFieldEditor() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (keys_.secureInputEnabled || !session_ || !session_->isSearching() ||
        !panels_->primary()->isVisible()) {
        return false;
    }
    return panels_->primary()->searchFieldIsEditing();
}

}  // namespace vorsett
