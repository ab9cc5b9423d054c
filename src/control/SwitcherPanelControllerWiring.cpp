// How the controller is connected to what surrounds it: the callbacks of every
// content view it shows, and the inventory changes that refresh an open
// session and the visited-tab snapshots.

#include <unordered_set>

#include "control/ListViewportRules.h"
#include "control/SwitcherPanelController.h"
#include "inventory/WindowTracker.h"
#include "overlay/theme/OverlayChrome.h"
#include "platform/Confinement.h"
#include "platform/FaultInjection.h"
#include "platform/Installed.h"
#include "platform/Workspace.h"
#include "previews/PreviewCache.h"
#include "previews/TabVisitSnapshots.h"

namespace vorsett {

namespace {

// Tab previews of tabs that left the inventory are dropped even when no
// overlay (or no controller) is there to show them.
void pruneTabPreviews(WindowTracker& tracker, PreviewCache& cache) {
    std::unordered_set<WindowIdentity> identities;
    // Held here: the store lets go of its list when the tracker reconciles
    // on its own queue, which may happen while this loop runs.
    const auto records = tracker.store()->orderedWindowRecords();
    for (const auto& window : *records) {
        identities.insert(window->identity);
    }
    cache.removeTabPreviewsNotIn(identities);
}

// A handler of the content view that does nothing once the controller is gone.
template <class... Args, class F>
std::function<void(Args...)> weakly(const std::weak_ptr<SwitcherPanelController>& weakSelf,
                                    F body) {
    return [weakSelf, body = std::move(body)](Args... args) {
        if (auto controller = weakSelf.lock()) {
            body(*controller, std::forward<Args>(args)...);
        }
    };
}

}  // namespace

void SwitcherPanelController::connectContentView(const std::shared_ptr<PanelSurface>& surface) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const std::weak_ptr<SwitcherPanelController> self = weak_from_this();
    // The surface owns these callbacks, so they hold it weakly.
    const std::weak_ptr<PanelSurface> weakSurface = surface;
    using Controller = SwitcherPanelController;

    surface->setHoverDidChange(weakly<std::optional<std::int64_t>>(
        self, [](Controller& c, std::optional<std::int64_t> i) { c.pointerHoverDidChange(i); }));
    surface->setWindowDidClick(
        weakly<std::int64_t>(self, [](Controller& c, std::int64_t i) { c.clickRow(i); }));
    surface->setRootTargetDidClick(
        weakly<std::int64_t>(self, [](Controller& c, std::int64_t i) { c.commitRootTarget(i); }));
    surface->setScrollDidMove(
        weakly<double>(self, [](Controller& c, double delta) { c.scrollList(delta); }));
    surface->setRowScrollToVisibleDidRequest(weakly<std::int64_t>(
        self, [](Controller& c, std::int64_t row) { c.scrollRowToVisible(row); }));
    surface->setMenuDidClick(
        weakly<Rect>(self, [](Controller& c, Rect anchor) { c.showApplicationMenu(anchor); }));
    surface->setSearchDidChange(weakly<std::string>(
        self, [](Controller& c, std::string query) { c.searchTextDidChange(query); }));
    surface->setSearchClearDidRequest(
        weakly<>(self, [](Controller& c) { c.searchTextDidChange(std::string()); }));
    surface->setSearchDidRequest(weakly<>(self, [](Controller& c) { c.beginSearch(); }));
    surface->setSearchScopeRemovalDidRequest(
        weakly<>(self, [](Controller& c) { c.removeSearchScope(); }));
    surface->setCancelDidRequest(weakly<>(self, [](Controller& c) { c.cancelSession(); }));
    surface->setSearchConfirmDidRequest(weakly<>(self, [](Controller& c) { c.confirmSearch(); }));
    surface->setRowsDidRequest(weakly<>(self, [](Controller& c) { c.cycleRows(); }));
    surface->setShowApplicationWindowsDidRequest(
        weakly<>(self, [](Controller& c) { c.showApplicationWindows(); }));
    surface->setShowAllApplicationsDidRequest(
        weakly<>(self, [](Controller& c) { c.showAllApplications(); }));
    surface->setOverlayDragDidBegin(
        weakly<OverlayDrag::Kind>(self, [weakSurface](Controller& c, OverlayDrag::Kind kind) {
            if (auto strong = weakSurface.lock()) {
                c.beginOverlayDrag(kind, strong);
            }
        }));
    surface->setOverlayDragDidChange(weakly<Size>(
        self, [](Controller& c, Size translation) { c.continueOverlayDrag(translation); }));
    surface->setOverlayDragDidEnd(weakly<>(self, [](Controller& c) { c.finishOverlayDrag(); }));
    surface->setOverlayDoubleClickDidRequest(
        weakly<OverlayDrag::Kind>(self, [weakSurface](Controller& c, OverlayDrag::Kind kind) {
            if (auto strong = weakSurface.lock()) {
                c.resetOverlayGeometry(kind, strong);
            }
        }));
}

void SwitcherPanelController::installInventoryChangeHandler() {
    VORSETT_ASSERT_MAIN_QUEUE();
    services_.tracker->windowsDidChange =
        [weakSelf = weak_from_this(), weakTracker = std::weak_ptr<WindowTracker>(services_.tracker),
         cache = services_.previewCache] {
            if (auto controller = weakSelf.lock()) {
                controller->inventoryDidChange();
            } else if (auto tracker = weakTracker.lock()) {
                pruneTabPreviews(*tracker, *cache);
            }
        };
}

void SwitcherPanelController::inventoryDidChange() {
    VORSETT_ASSERT_MAIN_QUEUE();
    pruneTabPreviews(*services_.tracker, *services_.previewCache);
    refreshSession();
    tabVisitSnapshots().update();
}

std::pair<std::vector<WindowRecord>, std::vector<InstalledApplication>>
SwitcherPanelController::currentInventory() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // The same rule as a new session's: a session narrowed to one
    // application lists that application's windows and nothing else.
    return sessionInputs();
}

void SwitcherPanelController::refreshSession() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_ || VORSETT_INJECTED_FAULT(sessionIgnoresInventory)) {
        return;
    }
    const SwitchScope previousScope = session_->scope();
    const bool hadSearchScope = session_->searchDomainPath().has_value();
    const bool isComfortable = comfortable();
    const std::optional<std::pair<SwitchTargetIdentity, double>> selectedBefore =
        selectedRowPlace(isComfortable);

    auto [windows, applications] = currentInventory();
    // When the selected row vanishes the highlight moves to a row the user
    // can see, and a release switches to that row: what is highlighted is
    // what a release chooses. Only a rows cycle, which is not a choice of a
    // row, keeps a release from switching.
    session_->refresh(std::move(windows), std::move(applications),
                      services_.tracker->store()->applicationRecencyList(),
                      !VORSETT_INJECTED_FAULT(openListFollowsRecency));
    if (!(session_->scope() == previousScope)) {
        if (session_->scope().isRoot() && !session_->isSearching()) {
            forgetRootRail();
        }
        viewportsByScope_.set(previousScope, viewport_);
        if (const WindowListViewport* stored = viewportsByScope_.find(session_->scope())) {
            viewport_ = *stored;
        }
    }
    if (hadSearchScope && !session_->searchDomainPath()) {
        const WindowListViewport* root = viewportsByScope_.find(SwitchScope::root());
        searchRetention_.setViewportBeforeSearch(root ? *root : viewport_);
        announceSearchScopeRemoved();
        updateApplicationSearch();
    }
    // The selected row may have moved (a minimised window goes to the end of
    // the list, and its selection with it): it is kept in sight, since a
    // release chooses it. Nothing scrolls when it stayed where it was.
    std::optional<double> topBefore;
    const std::optional<std::pair<SwitchTargetIdentity, double>> selectedNow =
        selectedRowPlace(isComfortable);
    if (selectedBefore && selectedNow && selectedBefore->first == selectedNow->first) {
        topBefore = selectedBefore->second;
    }
    listMeasure(isComfortable).follow(viewport_, session_->selectedIndex(), topBefore);
    renderSession();
    layoutSurfaces(isComfortable);
}

std::optional<std::pair<SwitchTargetIdentity, double>> SwitcherPanelController::selectedRowPlace(
    bool comfortable) const {
    VORSETT_ASSERT_MAIN_QUEUE();
    const std::vector<SwitchTarget>& targets = session_->targets();
    const std::int64_t index = session_->selectedIndex();
    if (index < 0 || index >= static_cast<std::int64_t>(targets.size())) {
        return std::nullopt;
    }
    return std::pair(targetIdentity(targets[static_cast<std::size_t>(index)]),
                     listMeasure(comfortable).rowTop(index));
}

TabVisitSnapshots& SwitcherPanelController::tabVisitSnapshots() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (tabVisitSnapshots_) {
        return *tabVisitSnapshots_;
    }
    const std::weak_ptr<SwitcherPanelController> weakSelf = weak_from_this();
    TabVisitSnapshots::Closures closures;
    closures.isEnabled = [settings = services_.settings] {
        return settings->defaults().boolForKey(AppSettings::Key::previewsEnabled) &&
               settings->defaults().boolForKey(AppSettings::Key::tabVisitPreviewsEnabled);
    };
    closures.overlayIsVisible = [weakSelf] {
        auto controller = weakSelf.lock();
        return controller && controller->panels_->primary()->isVisible();
    };
    closures.frontmostProcessIdentifier = []() -> std::optional<ProcessIdentifier> {
        if (auto frontmost = Installed<Workspace>::get().frontmostApplication()) {
            return frontmost->processIdentifier;
        }
        return std::nullopt;
    };
    closures.currentWindows = [store = services_.tracker->store()] {
        return store->orderedWindows();
    };
    closures.capture = [permissions = services_.permissions,
                        cache = services_.previewCache](std::vector<WindowModel> tabs) {
        if (permissions->isScreenRecordingGranted()) {
            cache->captureTabVisit(std::move(tabs), 5.0, nullptr);
        }
    };
    tabVisitSnapshots_ = TabVisitSnapshots::make(std::move(closures));
    return *tabVisitSnapshots_;
}

}  // namespace vorsett
