// Laying out the presented panels, keeping the selected row inside the list's
// visible part, and asking the preview cache for the highlighted window.

#include <cassert>

#include "control/ListViewportRules.h"
#include "control/OverlayPlacement.h"
#include "control/SwitcherPanelController.h"
#include "platform/Confinement.h"
#include "previews/PreviewCache.h"

namespace vorsett {

ListViewportMeasure SwitcherPanelController::listMeasure(bool comfortable) const {
    assert(session_ && "the list is the open session's");
    return ListViewportMeasure::make(static_cast<std::int64_t>(session_->targets().size()),
                                     session_->sections(), session_->showsTree(), comfortable);
}

void SwitcherPanelController::layoutSurfaces(bool comfortable) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::optional<std::int64_t> primaryRowCount;
    for (const std::shared_ptr<PanelSurface>& surface : presentedSurfaces()) {
        const std::optional<Screen> screen = screenOf(*surface);
        if (!screen) {
            continue;
        }
        surface->setFrame(panelFrame(*screen, comfortable));
        if (surface == panels_->primary()) {
            primaryRowCount = geometryFittedTo(*screen, comfortable, previewsShown()).rowCount;
        }
    }
    if (primaryRowCount) {
        refitViewport(comfortable, *primaryRowCount, false);
    }
}

void SwitcherPanelController::scrollSelectionIntoView(const SwitchSession& session,
                                                      bool comfortable) {
    VORSETT_ASSERT_MAIN_QUEUE();
    ListViewportMeasure::make(static_cast<std::int64_t>(session.targets().size()),
                              session.sections(), session.showsTree(), comfortable)
        .centre(viewport_, session.selectedIndex());
}

void SwitcherPanelController::scrollList(double delta) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        return;
    }
    session_->setHoveredIndex(std::nullopt);
    listMeasure(comfortable()).scroll(viewport_, delta);
    renderSession();
    requestHighlightedPreview();
}

void SwitcherPanelController::restoreViewportForScope() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        return;
    }
    const bool isComfortable = comfortable();
    if (const WindowListViewport* remembered = viewportsByScope_.find(session_->scope())) {
        viewport_ = *remembered;
        refitViewport(isComfortable, 0, true);
        listMeasure(isComfortable).reveal(viewport_, session_->selectedIndex());
    } else {
        viewport_ = initialViewport(isComfortable);
        scrollSelectionIntoView(*session_, isComfortable);
    }
    renderSession();
    requestHighlightedPreview();
}

void SwitcherPanelController::keepHighlightedRowVisible() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        return;
    }
    std::int64_t row = session_->selectedIndex();
    if (!session_->isSearching() && session_->hoveredIndex()) {
        row = *session_->hoveredIndex();
    }
    listMeasure(comfortable()).reveal(viewport_, row);
    renderSession();
    requestHighlightedPreview();
}

void SwitcherPanelController::scrollRowToVisible(std::int64_t row) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_ || row < 0 || row >= static_cast<std::int64_t>(session_->targets().size())) {
        return;
    }
    session_->setHoveredIndex(std::nullopt);
    listMeasure(comfortable()).reveal(viewport_, row);
    renderSession();
    requestHighlightedPreview();
}

void SwitcherPanelController::requestHighlightedPreview(bool rendersAfter) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (drag_.isDragging() || !session_) {
        return;
    }
    const bool isComfortable = comfortable();
    const Density density = isComfortable ? Density::comfortable : Density::compact;
    const bool showsPreviews = previewsShown();
    // One request at the largest size any panel shows serves them all.
    std::vector<Size> sizes;
    for (const std::shared_ptr<PanelSurface>& surface : presentedSurfaces()) {
        const std::optional<Screen> screen = screenOf(*surface);
        const double scale = screen ? screen->backingScaleFactor : 2;
        const ResolvedOverlayGeometry geometry =
            geometryFittedTo(screen, isComfortable, showsPreviews);
        sizes.push_back(OverlayPlacement::previewPixelSize(geometry, density, scale));
    }
    const Size maximumSize = OverlayPlacement::largestPreviewSize(sizes);

    WindowRecord current;
    if (std::optional<SwitchTarget> target = session_->highlightedTarget()) {
        if (const WindowModel* window = targetWindow(*target)) {
            current = session_->currentWindow(*window);
        }
    }
    if (!current) {
        // Nothing to show: a capture in flight for an earlier row stops.
        services_.previewCache->invalidateActiveRequest();
        if (!rendersAfter) {
            renderSession();
        }
        return;
    }

    PreviewCache::PreviewRequest request;
    const std::vector<WindowRecord> windows = session_->windowTargets();
    for (std::size_t index = 0; index < windows.size(); ++index) {
        if (windows[index]->identity == current->identity) {
            request.selectedIndex = static_cast<std::ptrdiff_t>(index);
            break;
        }
    }
    if (request.selectedIndex >= 0) {
        for (const WindowRecord& window : windows) {
            request.windows.push_back(*window);
        }
    } else {
        // A record no row lists (a collapsed group's window) goes alone.
        request.windows.push_back(*current);
        request.selectedIndex = 0;
    }
    const bool previewsEnabled =
        services_.settings->defaults().boolForKey(AppSettings::Key::previewsEnabled);
    request.previewsEnabled = previewsEnabled;
    request.canCapture = sessionHasScreenRecordingPermission_;
    request.maximumSize = maximumSize;
    request.onChange = [weak = weak_from_this()] {
        if (auto controller = weak.lock()) {
            controller->renderSession();
        }
    };
    request.onPreview = [weak = weak_from_this()](const WindowIdentity& identity) {
        if (auto controller = weak.lock()) {
            controller->previewDidArrive(identity);
        }
    };
    const auto savedAge = [&] {
        return services_.previewCache->savedPreviewAge(*current, previewsEnabled,
                                                       sessionHasScreenRecordingPermission_,
                                                       runtime().continuousTime());
    };
    if (rendersAfter) {
        services_.previewCache->requestPreview(std::move(request));
        return;
    }
    const std::optional<double> ageBefore = savedAge();
    services_.previewCache->requestPreview(std::move(request));
    const std::optional<double> ageAfter = savedAge();
    // The saved picture's footer appears or goes away with the request.
    if (ageBefore.has_value() != ageAfter.has_value()) {
        renderSession();
    }
}

}  // namespace vorsett
