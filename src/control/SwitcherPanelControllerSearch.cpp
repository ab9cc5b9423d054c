// Search in the open overlay: query changes, removing the search scope or the
// application filter, and the installed-application search beside it.

#include "control/ListViewportRules.h"
#include "control/SwitcherPanelController.h"
#include "inventory/MRUStore.h"
#include "inventory/WindowTracker.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Confinement.h"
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
    if (secureInputEnabled_) {
        // The search field cannot take keys under Secure Input.
        primarySurface_->makeContentViewFirstResponder();
        return;
    }
    primarySurface_->focusSearchField();
    if (searchFieldDidFocus_) {
        searchFieldDidFocus_();
    }
}

void SwitcherPanelController::announceSearchScopeRemoved() {
    announceForAccessibility(localizedString("search_scope_removed_announcement"));
}

void SwitcherPanelController::searchTextDidChange(const std::string& query) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_ || !session_->isSearching()) {
        return;
    }
    session_->setSearchQuery(query);
    const bool isComfortable = comfortable();
    if (!isBlank(query) || !viewportBeforeSearch_) {
        viewport_ = initialViewport(isComfortable);
        scrollSelectionIntoView(*session_, isComfortable);
    } else {
        // Back to the list as it was before typing began.
        viewport_ = *viewportBeforeSearch_;
        refitViewport(isComfortable, 0, true);
        if (retainsRailDuringSearch_ && session_->scope().isRoot()) {
            listMeasure(isComfortable).reveal(viewport_, session_->selectedIndex());
        }
    }
    updateApplicationSearch();
    renderSession();
    requestHighlightedPreview();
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
                          tracker_->store()->applicationRecencyList(), false);
    }
    const bool isComfortable = comfortable();
    viewport_ = rootViewport;
    refitViewport(isComfortable, 0, true);
    viewportBeforeSearch_ = viewport_;
    if (!isBlank(session_->searchQuery())) {
        scrollSelectionIntoView(*session_, isComfortable);
        updateApplicationSearch();
    } else {
        listMeasure(isComfortable).reveal(viewport_, session_->selectedIndex());
        viewportBeforeSearch_ = viewport_;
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
    const std::int64_t generation = ++applicationSearchGeneration_;
    // A search still under way for an older query delivers nothing.
    applicationCatalog_->cancelApplicationRequests();
    if (!session_ || !session_->isSearching() ||
        session_->searchDomain().kind != SearchDomain::Kind::global || applicationFilter_ ||
        isBlank(session_->searchQuery())) {
        return;
    }
    const std::string query = session_->searchQuery();
    applicationCatalog_->requestApplications(
        query, 5,
        [weak = weak_from_this(), generation,
         query](std::vector<InstalledApplication> applications) {
            auto controller = weak.lock();
            if (!controller || generation != controller->applicationSearchGeneration_ ||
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
    if (secureInputEnabled_ || !session_ || !session_->isSearching() ||
        !primarySurface_->isVisible()) {
        return false;
    }
    return primarySurface_->searchFieldIsEditing();
}

}  // namespace vorsett
