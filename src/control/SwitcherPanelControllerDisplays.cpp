// Display choice, the inputs of rendering (fitted geometry, viewport fit,
// preview footer, the saved-preview age timer, arriving previews), the
// rows-height settle, the move guides and following the pointer.

#include <cmath>

#include "control/DisplayChoice.h"
#include "control/ListViewportRules.h"
#include "control/OverlayPlacement.h"
#include "control/SwitcherPanelController.h"
#include "inventory/WindowStackingOrder.h"
#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/ProcessInfo.h"
#include "platform/WindowServer.h"
#include "previews/PreviewCache.h"

namespace vorsett {

std::vector<Screen> SwitcherPanelController::chooseScreens(
    const std::optional<WindowModel>& anchorWindow) const {
    VORSETT_ASSERT_MAIN_QUEUE();
    const std::vector<Screen> screens = services_.screens->screens();
    if (screens.empty()) {
        return {};
    }
    // Window frames are top-down; the screens are y-up over the primary one.
    const Rect primaryTopDown{0, 0, screens.front().frame.width(), screens.front().frame.height()};
    DisplayChoice choice;
    const std::optional<Screen> main = mainDisplayScreen();
    const AppSettings::DisplayVisibility visibility = services_.settings->displayVisibility();
    // Asking where the pointer is costs a round trip to the window system on
    // the way to showing the overlay, which a server busy with hundreds of
    // windows answers in milliseconds. Only an overlay that follows the
    // pointer needs it, and on a single display the pointer is on it.
    std::optional<Screen> pointer;
    if (visibility == AppSettings::DisplayVisibility::followMouseCursor) {
        pointer = screens.size() == 1 ? std::optional<Screen>(screens.front())
                                      : screenUnderPointer();
    }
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
    for (std::size_t index : choice.choose(visibility, anchorFrame)) {
        chosen.push_back(screens[index]);
    }
    return chosen;
}

std::optional<Screen> SwitcherPanelController::openingScreen() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    // A session anchors on the front window of its list; outside one, the
    // frontmost normal window of another program stands for it.
    std::optional<WindowModel> anchor;
    std::optional<std::vector<PropertyDictionary>> list = Installed<WindowServer>::get().windowList(
        {WindowListOptions::onScreenOnly | WindowListOptions::excludeDesktopElements});
    const ProcessIdentifier ownPid = Installed<ProcessInfo>::get().processIdentifier();
    for (const WindowStackingOrder::NormalWindow& window :
         WindowStackingOrder::normalWindows(list.value_or(std::vector<PropertyDictionary>{}))) {
        if (window.processIdentifier != ownPid) {
            anchor.emplace();
            anchor->frame = window.bounds;
            break;
        }
    }
    const std::vector<Screen> chosen = chooseScreens(anchor);
    return chosen.empty() ? std::nullopt : std::optional<Screen>(chosen.front());
}

ResolvedOverlayGeometry SwitcherPanelController::fittedGeometry(bool comfortable) const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return geometryFittedTo(screenOf(*panels_->primary()), comfortable, previewsShown());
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
    if (mockup_.previewFooterState) {
        return mockup_.previewFooterState;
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
    const bool failedRecently = services_.previewCache->captureRecentlyFailed(identity);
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
            services_.settings->defaults().boolForKey(AppSettings::Key::tabVisitPreviewsEnabled)) {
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
        panels_->primary()->screen()) {
        link = panels_->primary()->makeDisplayLink([weak = weak_from_this()] {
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
    drag_.startSettle(std::move(link), startHeight, target, runtime().uptime());
}

void SwitcherPanelController::rowsHeightSettleFrame() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const DragResizeState::SettleStep step = drag_.settleFrame(runtime().uptime());
    if (step == DragResizeState::SettleStep::none) {
        return;
    }
    const bool isComfortable = comfortable();
    layoutSurfaces(isComfortable);
    renderSession();
    if (step == DragResizeState::SettleStep::finished) {
        requestHighlightedPreview();
    }
}

void SwitcherPanelController::cancelRowsHeightSettle() {
    VORSETT_ASSERT_MAIN_QUEUE();
    drag_.cancelSettle();
}

void SwitcherPanelController::endOverlayDrag() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // The guides stay for the next move.
    drag_.end();
}

void SwitcherPanelController::showMoveGuides(bool centered) {
    VORSETT_ASSERT_MAIN_QUEUE();
    drag_.showGuides(*services_.surfaceFactory, presentedSurfaces(), centered);
}

void SwitcherPanelController::followPointer() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (drag_.isDragging() || !session_) {
        return;
    }
    const std::optional<Screen> pointerScreen = screenUnderPointer();
    if (!pointerScreen) {
        return;
    }
    const std::optional<Screen> panelScreen = panels_->primary()->screen();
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
    panels_->primary()->setFrame(
        placedPanelFrame(size, pointerScreen->visibleFrame, geometry.verticalOffset));
    if (session_->isSearching()) {
        std::optional<Screen> placed = panels_->primary()->screen();
        if (!placed) {
            placed = services_.screens->mainScreen();
        }
        if (placed) {
            panels_->primary()->setFrame(
                placedPanelFrame(size, placed->visibleFrame, geometry.verticalOffset));
        }
    }
}

}  // namespace vorsett
