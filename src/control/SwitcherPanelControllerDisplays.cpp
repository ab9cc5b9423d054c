// Display choice, the inputs of rendering (fitted geometry, viewport fit,
// preview footer, the saved-preview age timer, arriving previews), the
// rows-height settle, the move guides and following the pointer.

#include <cmath>

#include "control/DisplayChoice.h"
#include "control/ListViewportRules.h"
#include "control/OverlayPlacement.h"
#include "control/SwitcherPanelController.h"
#include "platform/Confinement.h"
#include "previews/PreviewCache.h"

namespace vorsett {

std::vector<Screen> SwitcherPanelController::chooseScreens(
    const std::optional<WindowModel>& anchorWindow) const {
    VORSETT_ASSERT_MAIN_QUEUE();
    const std::vector<Screen> screens = screens_->screens();
    if (screens.empty()) {
        return {};
    }
    // Window frames are top-down; the screens are y-up over the primary one.
    const Rect primaryTopDown{0, 0, screens.front().frame.width(), screens.front().frame.height()};
    DisplayChoice choice;
    const std::optional<Screen> main = mainDisplayScreen();
    const std::optional<Screen> pointer = screenUnderPointer();
    for (std::size_t index = 0; index < screens.size(); ++index) {
        const Screen& screen = screens[index];
        choice.displays.push_back(
            {displayIdentifier(screen), topDownFromYUp(screen.frame, primaryTopDown)});
        if (main && !choice.mainDisplay && screen == *main) {
            choice.mainDisplay = index;
        }
        if (pointer && !choice.pointerDisplay && screen == *pointer) {
            choice.pointerDisplay = index;
        }
    }
    std::optional<Rect> anchorFrame;
    if (anchorWindow) {
        anchorFrame = anchorWindow->frame;
    }
    std::vector<Screen> chosen;
    for (std::size_t index : choice.choose(settings_->displayVisibility(), anchorFrame)) {
        chosen.push_back(screens[index]);
    }
    return chosen;
}

ResolvedOverlayGeometry SwitcherPanelController::fittedGeometry(bool comfortable) const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return geometryFittedTo(screenOf(*primarySurface_), comfortable, previewsShown());
}

void SwitcherPanelController::refitViewport(bool comfortable, std::int64_t rowLimit,
                                            bool useFittedRowCount) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        return;
    }
    const ResolvedOverlayGeometry geometry = fittedGeometry(comfortable);
    const std::int64_t limit = useFittedRowCount ? geometry.rowCount : rowLimit;
    const double visibleHeight = OverlayPlacement::listHeight(
        geometry, comfortable ? Density::comfortable : Density::compact, previewsShown());
    listMeasure(comfortable).refit(viewport_, limit, visibleHeight);
}

std::optional<PreviewFooterState> SwitcherPanelController::makePreviewFooterState(
    const WindowModel* window, bool showsPreviewImage) const {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (window == nullptr || !previewsShown()) {
        return std::nullopt;
    }
    if (previewFooterStateForMockup_) {
        return previewFooterStateForMockup_;
    }
    if (window->state.contains(WindowState::screenTime())) {
        return PreviewFooterState::screenTimeLimited;
    }
    if (showsPreviewImage) {
        if (window->state.contains(WindowState::minimized())) {
            return PreviewFooterState::savedPreview;
        }
        return std::nullopt;
    }
    WindowIdentity identity = window->identity;
    if (session_) {
        if (WindowRecord current = session_->currentWindow(*window)) {
            identity = current->identity;
        }
    }
    const bool failedRecently = previewCache_->captureRecentlyFailed(identity);
    const auto unavailableIfFailed = [failedRecently]() -> std::optional<PreviewFooterState> {
        if (failedRecently) {
            return PreviewFooterState::unavailable;
        }
        return std::nullopt;
    };
    if (window->captureWindowIdentifier != 0) {
        return unavailableIfFailed();
    }
    if (!window->activatesThroughMenuItem) {
        if (window->isDiscordServerEntry()) {
            return unavailableIfFailed();
        }
        // A tab without a picture of its own gets one once it has been shown.
        if ((window->containerIdentity || window->parentIdentity) &&
            window->accessibilityActionElement &&
            settings_->defaults().boolForKey(AppSettings::Key::tabVisitPreviewsEnabled)) {
            return PreviewFooterState::afterVisit;
        }
    }
    return unavailableIfFailed();
}

void SwitcherPanelController::updateSnapshotAgeTimer(bool active) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!active) {
        if (snapshotAgeTimer_) {
            snapshotAgeTimer_->cancel();
            snapshotAgeTimer_.reset();
        }
        return;
    }
    if (snapshotAgeTimer_) {
        return;
    }
    snapshotAgeTimer_ =
        runtime().scheduleRepeatingTimer(runtime().mainQueue(), 60, 0, [weak = weak_from_this()] {
            if (auto controller = weak.lock()) {
                controller->renderSession();
            }
        });
}

void SwitcherPanelController::previewDidArrive(const WindowIdentity& identity) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        return;
    }
    std::optional<SwitchTarget> target = session_->highlightedTarget();
    const WindowModel* window = target ? targetWindow(*target) : nullptr;
    if (window == nullptr) {
        return;
    }
    WindowRecord current = session_->currentWindow(*window);
    if (!current || current->identity != identity) {
        return;
    }
    renderSession();
    SignpostLog::pointsOfInterest().emitEvent("PreviewShown");
}

void SwitcherPanelController::settleRowsHeight(bool comfortable, double startHeight) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const double target = rowHeight(comfortable ? Density::comfortable : Density::compact) *
                          static_cast<double>(fittedGeometry(comfortable).rowCount);
    std::shared_ptr<PanelDisplayLink> link;
    if (std::abs(target - startHeight) >= OverlayPlacement::rowsHeightSettleThreshold &&
        primarySurface_->screen()) {
        link = primarySurface_->makeDisplayLink([weak = weak_from_this()] {
            if (auto controller = weak.lock()) {
                controller->rowsHeightSettleFrame();
            }
        });
    }
    if (!link) {
        cancelRowsHeightSettle();
        layoutSurfaces(comfortable);
        renderSession();
        requestHighlightedPreview();
        return;
    }
    if (rowsHeightSettle_) {
        rowsHeightSettle_->link->invalidate();
    }
    rowsHeightSettle_ = RowsHeightSettle{link, startHeight, target, runtime().uptime()};
    liveRowsHeight_ = startHeight;
}

void SwitcherPanelController::rowsHeightSettleFrame() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!rowsHeightSettle_) {
        return;
    }
    const bool isComfortable = comfortable();
    const double t = (runtime().uptime() - rowsHeightSettle_->startTime) /
                     OverlayPlacement::rowsHeightSettleDuration;
    if (t < 1) {
        liveRowsHeight_ = OverlayPlacement::settledRowsHeight(rowsHeightSettle_->startHeight,
                                                              rowsHeightSettle_->targetHeight, t);
        layoutSurfaces(isComfortable);
        renderSession();
        return;
    }
    cancelRowsHeightSettle();
    layoutSurfaces(isComfortable);
    renderSession();
    requestHighlightedPreview();
}

void SwitcherPanelController::cancelRowsHeightSettle() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (rowsHeightSettle_) {
        rowsHeightSettle_->link->invalidate();
    }
    rowsHeightSettle_.reset();
    liveRowsHeight_.reset();
}

void SwitcherPanelController::endOverlayDrag() {
    VORSETT_ASSERT_MAIN_QUEUE();
    overlayDragSession_.reset();
    liveGeometry_.reset();
    isDraggingOverlay_ = false;
    cancelRowsHeightSettle();
    // The guides stay for the next move.
    for (const auto& guide : moveGuides_) {
        guide->orderOut();
    }
}

void SwitcherPanelController::showMoveGuides(bool centered) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const std::vector<std::shared_ptr<PanelSurface>> surfaces = presentedSurfaces();
    while (moveGuides_.size() < surfaces.size()) {
        moveGuides_.push_back(surfaceFactory_->makeMoveGuide());
    }
    for (std::size_t index = 0; index < moveGuides_.size(); ++index) {
        std::optional<Screen> screen;
        if (index < surfaces.size()) {
            screen = surfaces[index]->screen();
        }
        if (screen) {
            moveGuides_[index]->show(*screen, surfaces[index]->frame(), centered);
        } else {
            moveGuides_[index]->orderOut();
        }
    }
}

void SwitcherPanelController::followPointer() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (isDraggingOverlay_ || !session_) {
        return;
    }
    const std::optional<Screen> pointerScreen = screenUnderPointer();
    if (!pointerScreen) {
        return;
    }
    const std::optional<Screen> panelScreen = primarySurface_->screen();
    const std::optional<std::uint32_t> panelDisplay =
        panelScreen ? displayIdentifier(*panelScreen) : std::nullopt;
    const std::optional<std::uint32_t> pointerDisplay = displayIdentifier(*pointerScreen);
    // Same display, or neither can be told apart: stay.
    if (panelDisplay == pointerDisplay) {
        return;
    }
    const bool isComfortable = comfortable();
    const bool showsPreviews = previewsShown();
    const ResolvedOverlayGeometry geometry =
        geometryFittedTo(pointerScreen, isComfortable, showsPreviews);
    const Size size = panelSizeFor(geometry, isComfortable, showsPreviews);
    primarySurface_->setFrame(
        placedPanelFrame(size, pointerScreen->visibleFrame, geometry.verticalOffset));
    if (session_->isSearching()) {
        std::optional<Screen> placed = primarySurface_->screen();
        if (!placed) {
            placed = screens_->mainScreen();
        }
        if (placed) {
            primarySurface_->setFrame(
                placedPanelFrame(size, placed->visibleFrame, geometry.verticalOffset));
        }
    }
}

}  // namespace vorsett
