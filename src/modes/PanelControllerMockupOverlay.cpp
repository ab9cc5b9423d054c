#include "modes/PanelControllerMockupOverlay.h"

#include <cassert>
#include <utility>

#include "control/SwitcherPanelController.h"
#include "control/WindowActivator.h"
#include "inventory/PrivateAPIBridge.h"
#include "inventory/WindowTracker.h"
#include "modes/MockupActivationSystem.h"
#include "platform/Confinement.h"
#include "platform/KeyEvent.h"
#include "platform/PermissionProviding.h"
#include "previews/PreviewCache.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

namespace {

// The mock-up draws a finished overlay, so every permission reads as granted
// and asking for one does nothing.
class GrantedPermissions final : public PermissionProviding {
  public:
    bool isAccessibilityGranted() const override { return true; }
    bool isScreenRecordingGranted() const override { return true; }
    void requestAccessibility() override {}
    void requestScreenRecording() override {}
};

// The key that opens the overlay, as the Secure Input notice names it.
constexpr std::int64_t openingKeyCode = 48;

// A tracker that reads nothing of the machine even if something asked it to:
// its store is the scene's, and it is never started.
WindowTracker::Environment emptyInventory() {
    WindowTracker::Environment environment;
    WindowTracker::InventorySource source;
    source.windowList = [] { return std::optional<std::vector<PropertyDictionary>>(); };
    source.runningApplications = [] { return std::vector<RunningApplication>{}; };
    source.accessibilityWindows = [](ProcessIdentifier) {
        return AccessibilityWindowIndexStart::success({});
    };
    source.includesAccessibilityWindow = [](const AXElement&) { return false; };
    environment.inventorySource = std::move(source);
    environment.visibleWindowSnapshot = [] { return std::vector<WindowModel>{}; };
    environment.displaysAndSessionAreAvailable = [] { return true; };
    environment.sessionReportsScreenLocked = [] { return false; };
    environment.privateBridge = std::make_shared<const PrivateAPIBridge>(PrivateFunctionTable{});
    return environment;
}

}  // namespace

PanelControllerMockupOverlay::PanelControllerMockupOverlay(Host host) : host_(std::move(host)) {
    assert(host_.surfaceFactory && host_.screens && host_.eventMonitors && host_.capture &&
           "the overlay needs the host's panels, screens, monitors and capture");
}

PanelControllerMockupOverlay::~PanelControllerMockupOverlay() = default;

void PanelControllerMockupOverlay::buildController(const MockupOverlayRequest& request) {
    VORSETT_ASSERT_MAIN_QUEUE();
    tracker_ = WindowTracker::make(request.store, {}, emptyInventory());

    // The shareable windows are never delivered, so no capture ever starts:
    // the overlay shows the scene's images and nothing of the real screen.
    previewCache_ = PreviewCache::make([](ShareableContentCompletion) {});
    for (const MockupPreviewImage& preview : request.previews) {
        previewCache_->storePreview(preview.image, preview.identity, preview.capturedAt);
    }

    catalog_ = std::make_shared<ApplicationCatalog>(
        runtime().makeQueue("app.quorvell.Vorsett.application-catalog", QualityOfService::utility),
        std::vector<std::string>{});

    WindowActivator::Configuration activation;
    activation.system = std::make_shared<MockupActivationSystem>();
    activator_ = WindowActivator::make(std::move(activation));

    SwitcherPanelController::Dependencies dependencies;
    dependencies.tracker = tracker_;
    dependencies.activator = activator_;
    dependencies.previewCache = previewCache_;
    dependencies.settings = request.settings;
    dependencies.permissions = std::make_shared<GrantedPermissions>();
    dependencies.applicationCatalog = catalog_;
    dependencies.runningApplicationDiscovery =
        [content = request.content](const std::vector<WindowRecord>&) {
            return content->applications;
        };
    dependencies.settingsRequested = [] {};
    // The store already holds the scene: a session can start at once.
    dependencies.snapshotPreparation = [](std::function<void()> completion) { completion(); };
    dependencies.hiddenSurfaceReleaseDelay = 10;
    dependencies.surfaceFactory = host_.surfaceFactory(*request.content);
    dependencies.screens = host_.screens;
    dependencies.eventMonitors = host_.eventMonitors;
    controller_ = SwitcherPanelController::make(std::move(dependencies));

    controller_->setAppearanceEnvironmentForMockup(request.appearanceEnvironment);
    controller_->setGroupsTabsByWindowForMockup(request.groupsTabsByWindow);
    controller_->setPreviewFooterStateForMockup(
        request.previewsUnavailable
            ? std::optional<PreviewFooterState>(PreviewFooterState::unavailable)
            : std::nullopt);
    controller_->setPreviewSnapshotAgeForMockup(request.previewSnapshotAge);
    controller_->setOverlaySearchShortcut(request.overlaySearchShortcut);
    controller_->setOverlayRowsShortcut(request.overlayRowsShortcut);
    controller_->setOverlayGroupToggleShortcut(request.overlayGroupToggleShortcut);
}

void PanelControllerMockupOverlay::open(const MockupOverlayRequest& request,
                                        std::function<void()> firstFrameShown,
                                        std::function<void()> sessionDidEnd) {
    VORSETT_ASSERT_MAIN_QUEUE();
    assert(!controller_ && "a mock-up overlay opens once");
    if (request.applicationAppearance && host_.applyApplicationAppearance) {
        host_.applyApplicationAppearance(*request.applicationAppearance);
    }
    buildController(request);

    std::weak_ptr<PanelControllerMockupOverlay> weakSelf = weak_from_this();
    controller_->setOverlayOpenDidEnd([weakSelf, firstFrameShown = std::move(firstFrameShown)](
                                          OverlayOpenOutcome outcome, double) {
        auto self = weakSelf.lock();
        if (!self || outcome != OverlayOpenOutcome::presented || self->firstFrameReported_) {
            return;
        }
        self->firstFrameReported_ = true;
        firstFrameShown();
    });
    controller_->setSessionDidEnd(std::move(sessionDidEnd));
    if (host_.connectCancelKey) {
        std::weak_ptr<SwitcherPanelController> weakController = controller_;
        host_.connectCancelKey(*controller_->primarySurface(), [weakController] {
            if (auto controller = weakController.lock()) {
                controller->cancelSession();
            }
        });
    }

    // The preparation completes at once, so the session is built and the
    // overlay presented (or, with nothing to show, ended) inside this call.
    controller_->requestOverlayOpen(SwitchDirection::forward);
    if (!controller_->session()) {
        return;
    }
    applySceneState(*request.scene);
}

void PanelControllerMockupOverlay::applySceneState(const MockupScene& scene) {
    VORSETT_ASSERT_MAIN_QUEUE();
    SwitcherPanelController& controller = *controller_;
    // Indexes outside the list are the controller's to handle; the scene
    // decoder already keeps every number within 32 bits.
    if (scene.selected) {
        controller.selectTarget(static_cast<int>(*scene.selected));
    }
    if (scene.rootScrollOffset) {
        controller.scrollList(*scene.rootScrollOffset);
    }
    if (scene.openGroup.value_or(false)) {
        controller.showApplicationWindows();
        if (scene.selectedInGroup) {
            controller.selectTarget(static_cast<int>(*scene.selectedInGroup));
        }
    }
    if (scene.search) {
        controller.beginSearch();
        controller.searchTextDidChange(*scene.search);
        if (scene.widenSearch.value_or(false)) {
            controller.removeSearchScope();
        }
        if (scene.selectedInSearch) {
            controller.selectTarget(static_cast<int>(*scene.selectedInSearch));
        }
    }
    controller.updateSecureInput(scene.secureInput.value_or(false),
                                 KeyboardShortcut(openingKeyCode, ModifierFlags::command, "⇥"));
    if (scene.hovered) {
        controller.setHoveredIndex(*scene.hovered);
    }
}

bool PanelControllerMockupOverlay::isPrimaryPanelVisible() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return controller_ && controller_->primaryPanelIsVisible();
}

std::uint64_t PanelControllerMockupOverlay::primaryWindowNumber() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!controller_) {
        return 0;
    }
    const std::int64_t number = controller_->primarySurface()->windowNumber();
    return number > 0 ? static_cast<std::uint64_t>(number) : 0;
}

std::size_t PanelControllerMockupOverlay::selectableTargetCount() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    const SwitchSession* session = controller_ ? controller_->session() : nullptr;
    return session ? session->targets().size() : 0;
}

void PanelControllerMockupOverlay::moveForward() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (controller_) {
        controller_->move(SwitchDirection::forward);
    }
}

void PanelControllerMockupOverlay::displaySurfacesIfNeeded() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (controller_) {
        controller_->displaySurfacesIfNeeded();
    }
}

MockupCaptureResult PanelControllerMockupOverlay::capturePrimaryPanel(
    const std::filesystem::path& file) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!controller_) {
        return MockupCaptureResult{
            std::string("there is no overlay window to capture"), 0, false, {}};
    }
    return host_.capture(*controller_->primarySurface(), file);
}

}  // namespace vorsett
