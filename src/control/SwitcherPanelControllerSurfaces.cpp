// Presenting the overlay panels on the chosen displays and keeping them placed
// as displays, density and appearance change.

#include <set>

#include "control/SwitcherPanelController.h"
#include "overlay/theme/OverlayLayerImageCache.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "platform/Confinement.h"

namespace vorsett {

namespace {

std::optional<AppSettings::OverlayAppearance> forcedAppearance(
    AppSettings::OverlayAppearance appearance) {
    if (appearance == AppSettings::OverlayAppearance::system) {
        return std::nullopt;
    }
    return appearance;
}

}  // namespace

std::vector<std::shared_ptr<PanelSurface>> SwitcherPanelController::presentedSurfaces() const {
    return panels_->presented();
}

std::optional<Screen> SwitcherPanelController::screenOf(const PanelSurface& surface) const {
    if (std::optional<Screen> screen = surface.screen()) {
        return screen;
    }
    return services_.screens->mainScreen();
}

Rect SwitcherPanelController::panelFrame(const Screen& screen, bool comfortable) const {
    const bool showsPreviews = previewsShown();
    const ResolvedOverlayGeometry geometry = geometryFittedTo(screen, comfortable, showsPreviews);
    return placedPanelFrame(panelSizeFor(geometry, comfortable, showsPreviews), screen.visibleFrame,
                            geometry.verticalOffset);
}

void SwitcherPanelController::presentSurfaces(const std::optional<WindowModel>& anchorWindow,
                                              bool comfortable) {
    VORSETT_ASSERT_MAIN_QUEUE();
    panels_->cancelPendingRelease();
    // Ordered out only: a panel shown again keeps what it shows (the rail of
    // a scope the session is in, when the displays change).
    panels_->withdrawAdditional();

    std::set<std::uint32_t> attached;
    for (const Screen& screen : services_.screens->screens()) {
        if (std::optional<std::uint32_t> identifier = displayIdentifier(screen)) {
            attached.insert(*identifier);
        }
    }
    panels_->keepOnly(attached);

    const std::vector<Screen> chosen = chooseScreens(anchorWindow);
    if (chosen.empty()) {
        return;
    }
    // The primary panel covers the first display; a surface kept for that
    // display can serve another one instead.
    std::shared_ptr<PanelSurface> heldAside;
    const std::optional<std::uint32_t> primaryDisplay = displayIdentifier(chosen.front());
    if (chosen.size() >= 2 && primaryDisplay) {
        heldAside = panels_->take(*primaryDisplay);
    }

    const std::optional<AppSettings::OverlayAppearance> appearance =
        forcedAppearance(services_.settings->overlayAppearance());
    panels_->primary()->setAppearance(appearance);
    panels_->primary()->setFrame(panelFrame(chosen.front(), comfortable));

    for (std::size_t index = 1; index < chosen.size(); ++index) {
        const Screen& screen = chosen[index];
        const std::optional<std::uint32_t> identifier = displayIdentifier(screen);
        std::shared_ptr<PanelSurface> surface;
        if (identifier) {
            surface = panels_->kept(*identifier);
        }
        if (!surface && heldAside) {
            surface = std::move(heldAside);
            heldAside.reset();
        }
        if (!surface) {
            surface = makePanelSurface(comfortable);
            connectContentView(surface);
        }
        if (identifier) {
            panels_->keep(*identifier, surface);
        }
        surface->setAlpha(1);
        surface->setIgnoresMouseEvents(false);
        surface->setAppearance(appearance);
        surface->setFrame(panelFrame(screen, comfortable));
        panels_->present(surface);
    }
    // A held-aside surface no display used is released here.
    heldAside.reset();

    refitViewport(comfortable, fittedGeometry(comfortable).rowCount, false);
}

void SwitcherPanelController::positionSurfaces(bool comfortable) {
    VORSETT_ASSERT_MAIN_QUEUE();
    for (const std::shared_ptr<PanelSurface>& surface : presentedSurfaces()) {
        if (std::optional<Screen> screen = screenOf(*surface)) {
            surface->setFrame(panelFrame(*screen, comfortable));
        }
    }
}

void SwitcherPanelController::densityDidChange() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const bool isComfortable = comfortable();
    positionSurfaces(isComfortable);
    viewport_.rowLimit = fittedGeometry(isComfortable).rowCount;
    renderSession();
    layoutSurfaces(isComfortable);
    displaySurfacesIfNeeded();
}

void SwitcherPanelController::displaySurfacesIfNeeded() {
    VORSETT_ASSERT_MAIN_QUEUE();
    for (const std::shared_ptr<PanelSurface>& surface : presentedSurfaces()) {
        surface->displayIfNeeded();
    }
}

std::vector<Rect> SwitcherPanelController::surfaceFrames() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::vector<Rect> frames;
    for (const std::shared_ptr<PanelSurface>& surface : presentedSurfaces()) {
        frames.push_back(surface->frame());
    }
    return frames;
}

void SwitcherPanelController::screenParametersDidChange() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        return;
    }
    std::optional<WindowModel> anchor;
    const std::vector<WindowRecord> windows = session_->windowTargets();
    if (!windows.empty()) {
        anchor = *windows.front();
    }
    const bool isComfortable = comfortable();
    presentSurfaces(anchor, isComfortable);
    if (session_->isSearching()) {
        positionSurfaces(isComfortable);
    }
    renderSession();
    for (const std::shared_ptr<PanelSurface>& surface : presentedSurfaces()) {
        surface->orderFrontRegardless();
    }
}

void SwitcherPanelController::appearanceDidChange() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // Everything drawn for the old appearance is drawn again for the new one.
    OverlayThemeCache::purge();
    OverlaySymbolImages::purge();
    OverlayLayerImageCache::shared().purge();
    redrawLuminanceWashes();
    renderSession();
    for (const std::shared_ptr<PanelSurface>& surface : presentedSurfaces()) {
        surface->setNeedsDisplay();
    }
}

void SwitcherPanelController::redrawLuminanceWashes() {
    VORSETT_ASSERT_MAIN_QUEUE();
    for (const std::shared_ptr<PanelSurface>& surface : presentedSurfaces()) {
        surface->redrawWash();
    }
}

}  // namespace vorsett
