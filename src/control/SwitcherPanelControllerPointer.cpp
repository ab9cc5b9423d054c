// Pointer input of the overlay: hover, clicks on rows and the rail, the
// application menu, and the drags that move and resize the overlay.

#include "control/OverlayPlacement.h"
#include "control/SwitcherPanelController.h"
#include "platform/Confinement.h"

namespace vorsett {

void SwitcherPanelController::pointerHoverDidChange(std::optional<std::int64_t> index) {
    VORSETT_ASSERT_MAIN_QUEUE();
    setHoveredIndex(index);
}

void SwitcherPanelController::setHoveredIndex(std::optional<std::int64_t> index) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (drag_.isDragging()) {
        return;
    }
    if (!index) {
        if (session_) {
            session_->setHoveredIndex(std::nullopt);
        }
        renderSession();
        requestHighlightedPreview();
        return;
    }
    // A row outside the list is ignored rather than clamped.
    if (!session_ || *index < 0 ||
        *index >= static_cast<std::int64_t>(session_->targets().size())) {
        return;
    }
    session_->setHoveredIndex(static_cast<int>(*index));
    modifierReleaseCanCommit_ = true;
    renderSession();
    requestHighlightedPreview();
}

void SwitcherPanelController::clickRow(std::int64_t index) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (drag_.isDragging() || openApplicationMenu_ || !session_ || index < 0 ||
        index >= static_cast<std::int64_t>(session_->targets().size())) {
        return;
    }
    session_->setHoveredIndex(std::nullopt);
    session_->clearApplicationKeyMemory();
    session_->setSelectedIndex(static_cast<int>(index));
    modifierReleaseCanCommit_ = true;
    commitSelection();
}

void SwitcherPanelController::commitRootTarget(std::int64_t index) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (drag_.isDragging() || openApplicationMenu_ || !session_) {
        return;
    }
    const std::vector<SwitchTarget> roots = session_->rootTargets();
    if (index < 0 || index >= static_cast<std::int64_t>(roots.size())) {
        return;
    }
    SwitchTarget target = roots[static_cast<std::size_t>(index)];
    if (const WindowModel* window = targetWindow(target)) {
        if (WindowRecord current = session_->currentWindow(*window)) {
            target = current;
        }
    }
    commitTarget(target, session_->isSearching());
}

void SwitcherPanelController::showApplicationMenu(const Rect& anchor) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (openApplicationMenu_ || !services_.applicationMenu) {
        return;
    }
    std::shared_ptr<OverlayMenu> menu = services_.applicationMenu();
    if (!menu) {
        return;
    }
    // The menu runs its own loop inside `popUp`; whatever runs there must not
    // release the controller under this call.
    const std::shared_ptr<SwitcherPanelController> keepAlive = shared_from_this();
    openApplicationMenu_ = menu;
    // Told first, so that the keyboard is free for the menu when it opens.
    if (callbacks_.applicationMenuDidChange) {
        callbacks_.applicationMenuDidChange(true);
    }
    std::function<void()> chosen = menu->popUp(Point{anchor.minX(), anchor.minY()});
    openApplicationMenu_.reset();
    if (callbacks_.applicationMenuDidChange) {
        callbacks_.applicationMenuDidChange(false);
    }
    // Choosing an item or dismissing the menu closes an overlay still shown.
    if (panels_->primary()->isVisible()) {
        endSessionAndReport();
    }
    // The chosen item runs once the overlay is gone and the input that chose
    // it has been handled: a window or dialog it opens is neither covered by
    // the overlay nor run inside the menu's own loop.
    if (chosen) {
        runtime().mainQueue()->async(std::move(chosen));
    }
}

void SwitcherPanelController::openApplicationMenu() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_ || openApplicationMenu_ || drag_.isDragging() ||
        !panels_->primary()->isVisible()) {
        return;
    }
    panels_->primary()->requestMenu();
}

bool SwitcherPanelController::applicationMenuIsOpen() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return openApplicationMenu_ != nullptr;
}

void SwitcherPanelController::cancelApplicationMenuTracking() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (openApplicationMenu_) {
        openApplicationMenu_->cancelTracking();
    }
}

void SwitcherPanelController::beginOverlayDrag(OverlayDrag::Kind kind,
                                               const std::shared_ptr<PanelSurface>& surface) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_ || !surface) {
        return;
    }
    const std::optional<Screen> screen = screenOf(*surface);
    if (!screen) {
        return;
    }
    // The drag starts from the settled height, not from a settle under way.
    cancelRowsHeightSettle();
    const bool isComfortable = comfortable();
    const bool showsPreviews = previewsShown();
    drag_.begin(OverlayDrag::Session{
        kind,
        isComfortable ? Density::comfortable : Density::compact,
        showsPreviews,
        geometryFittedTo(screen, isComfortable, showsPreviews),
        services_.settings->overlayGeometry(),
        screen->visibleFrame,
    });
}

void SwitcherPanelController::continueOverlayDrag(Size translation) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!drag_.follow(translation)) {
        return;
    }
    layoutSurfaces(comfortable());
    renderSession();
    if (drag_.isMoving()) {
        const std::optional<double>& offset = drag_.liveGeometry()->verticalOffset;
        showMoveGuides(offset && *offset == 0);
    }
}

void SwitcherPanelController::finishOverlayDrag() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!drag_.isDragging()) {
        return;
    }
    const bool isComfortable = comfortable();
    if (drag_.liveGeometry()) {
        const OverlayGeometry stored = services_.settings->overlayGeometry();
        const Density density = isComfortable ? Density::comfortable : Density::compact;
        // A drag that ends where it began writes nothing, even when it spelled
        // out members the stored geometry leaves to their defaults: writing
        // them would pin values that should follow the density.
        if (*drag_.liveGeometry() != stored &&
            ResolvedOverlayGeometry::resolved(*drag_.liveGeometry(), density) !=
                ResolvedOverlayGeometry::resolved(stored, density)) {
            services_.settings->setOverlayGeometry(*drag_.liveGeometry());
        }
    }
    const ResolvedOverlayGeometry fitted = fittedGeometry(isComfortable);
    endOverlayDrag();
    if (!fitted.liveRowsHeight) {
        renderSession();
        requestHighlightedPreview();
    } else {
        settleRowsHeight(isComfortable, *fitted.liveRowsHeight);
    }
}

void SwitcherPanelController::resetOverlayGeometry(OverlayDrag::Kind kind,
                                                   const std::shared_ptr<PanelSurface>& surface) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_ || !surface) {
        return;
    }
    const bool isComfortable = comfortable();
    const OverlayGeometry stored = services_.settings->overlayGeometry();
    switch (kind.kase) {
        case OverlayDrag::Kind::Case::resize:
            return;
        case OverlayDrag::Kind::Case::divider: {
            const ResolvedOverlayGeometry fitted =
                geometryFittedTo(screenOf(*surface), isComfortable, previewsShown());
            services_.settings->setOverlayGeometry(
                OverlayPlacement::dividerResetGeometry(fitted, stored, isComfortable));
            break;
        }
        case OverlayDrag::Kind::Case::move:
            services_.settings->setOverlayGeometry(OverlayPlacement::centredGeometry(stored));
            break;
    }
    layoutSurfaces(isComfortable);
    renderSession();
    requestHighlightedPreview();
}

}  // namespace vorsett
