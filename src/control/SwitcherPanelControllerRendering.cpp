// Turning the controller's state into what the overlay panels show.

#include <cmath>

#include "control/SwitcherPanelController.h"
#include "overlay/views/SwitcherSessionContent.h"
#include "platform/Confinement.h"
#include "platform/FaultInjection.h"
#include "previews/PreviewCache.h"

namespace vorsett {

void SwitcherPanelController::renderSession() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        return;
    }
    const bool isComfortable = comfortable();
    const Density density = isComfortable ? Density::comfortable : Density::compact;
    refitViewport(isComfortable, 0, true);
    // The rows of this model resolve their texts against the session as it is
    // now, whatever later commands do to `session_`.
    const auto shared = std::make_shared<const SwitchSession>(*session_);
    const SwitchSession& session = *shared;

    UserDefaults& defaults = services_.settings->defaults();
    const bool previewsEnabled = defaults.boolForKey(AppSettings::Key::previewsEnabled);
    const bool showsPreviews = previewsShown();

    // The window whose preview the column shows: the freshest record of the
    // highlighted window.
    WindowRecord highlightedWindow;
    if (std::optional<SwitchTarget> target = session.highlightedTarget()) {
        if (const WindowModel* window = targetWindow(*target)) {
            highlightedWindow = session.currentWindow(*window);
        }
    }
    std::shared_ptr<const Image> previewImage;
    if (showsPreviews && highlightedWindow) {
        if (std::optional<PreviewCache::Entry> entry =
                services_.previewCache->entry(highlightedWindow->identity)) {
            previewImage = entry->image;
        }
    }

    SwitcherContentViewModel model;
    for (const auto& [bundleIdentifier, label] : applicationKeyLabels_) {
        model.applicationKeyLabels.emplace(bundleIdentifier, label);
        model.assignedApplicationKeyLabels.push_back(label);
    }
    // Copies the session's fields and drops the key labels away from the root
    // or during a search.
    SwitcherSessionContent::read(shared).applyTo(model);

    model.listScrollOffset = viewport_.offsetInPoints;
    model.density = density;
    model.geometry = ResolvedOverlayGeometry::resolved(OverlayGeometry{}, density);
    model.previewImage = previewImage;
    model.previewsEnabled = previewsEnabled;
    model.showsPreviewColumn = showsPreviews;
    model.secureInputEnabled = keys_.secureInputEnabled;
    model.secureInputOpeningShortcut = keys_.secureInputOpeningShortcut;
    model.overlaySearchShortcut = keys_.search;
    model.overlayRowsShortcut = keys_.rows;
    model.overlayGroupToggleShortcut = keys_.groupToggle;
    model.applicationFilterTitle = applicationFilterTitle_;
    model.previewFooterState =
        makePreviewFooterState(highlightedWindow.get(), previewImage != nullptr);
    model.screenRecordingRequired = previewsEnabled && !sessionHasScreenRecordingPermission_;
    model.showsNumberShortcuts = defaults.boolForKey(AppSettings::Key::numberedShortcutsEnabled) &&
                                 !VORSETT_INJECTED_FAULT(rowNumbersHidden);
    model.theme = services_.settings->overlayTheme();
    model.appearanceEnvironment = mockup_.appearanceEnvironment;
    for (const AppSettings::ApplicationKey& key : services_.settings->applicationKeys()) {
        if (key.key) {
            model.hasAssignedApplicationKeys = true;
            break;
        }
    }
    if (sessionStartedWithApplicationFilter_) {
        model.showsRail = false;
    } else if (!session.scope().isRoot()) {
        model.showsRail = true;
    } else {
        // At the root the rail stays only for a search begun inside a scope.
        model.showsRail = session.isSearching() && searchRetention_.retainsRail();
    }
    if (!model.scopeApplicationIcon && applicationFilter_) {
        const std::vector<SwitchTarget> roots = session.rootTargets();
        if (!roots.empty()) {
            if (const WindowModel* first = targetWindow(roots.front())) {
                model.scopeApplicationIcon = first->applicationIcon;
            }
        }
    }
    // While a search runs at the root, the rail keeps showing the application
    // the user came from.
    if (!model.railScopeTargetIdentity) {
        model.railScopeTargetIdentity = searchRetention_.railScopeTargetIdentity();
    }
    if (!model.railScopeBundleIdentifier) {
        model.railScopeBundleIdentifier = searchRetention_.railScopeBundleIdentifier();
    }

    if (!highlightedWindow) {
        model.previewSnapshotAge = mockup_.previewSnapshotAge;
    } else {
        std::optional<double> age = services_.previewCache->savedPreviewAge(
            *highlightedWindow, previewsEnabled, sessionHasScreenRecordingPermission_,
            runtime().continuousTime());
        if (mockup_.previewSnapshotAge) {
            age = mockup_.previewSnapshotAge;
        } else if (age) {
            // The footer speaks in whole minutes.
            age = std::floor(*age / 60) * 60;
        }
        model.previewSnapshotAge = age;
    }
    updateSnapshotAgeTimer(previewImage && model.previewSnapshotAge && !model.previewFooterState &&
                           showsPreviews);

    const std::vector<std::shared_ptr<PanelSurface>> surfaces = presentedSurfaces();
    for (std::size_t index = 0; index < surfaces.size(); ++index) {
        const std::shared_ptr<PanelSurface>& surface = surfaces[index];
        surface->setWashTheme(model.theme);
        surface->setWashEnvironment(mockup_.appearanceEnvironment);
        // Each panel fits the geometry to its own screen; everything else is
        // the same for every panel, and the last one takes the model itself.
        const bool last = index + 1 == surfaces.size();
        auto panelModel = last ? std::make_shared<SwitcherContentViewModel>(std::move(model))
                               : std::make_shared<SwitcherContentViewModel>(model);
        panelModel->geometry = geometryFittedTo(screenOf(*surface), isComfortable, showsPreviews);
        surface->apply(std::move(panelModel), surface == panels_->primary());
    }
}

}  // namespace vorsett
