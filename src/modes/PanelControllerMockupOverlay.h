#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "control/PanelSurface.h"
#include "modes/MarketingMockup.h"
#include "platform/Screens.h"

namespace vorsett {

class ApplicationCatalog;
class PreviewCache;
class SwitcherPanelController;
class WindowActivator;
class WindowTracker;

// The mock-up's overlay: a private panel controller over the run's settings
// and recency store, with a tracker that is never started, a preview cache
// that holds only the scene's images and never captures, a catalog without
// application folders, permissions that are all granted and an activator
// that reaches nothing real. The host supplies the window system (panels,
// screens, monitors) and what only it can do. Main queue only.
class PanelControllerMockupOverlay final
    : public MockupOverlay,
      public std::enable_shared_from_this<PanelControllerMockupOverlay> {
  public:
    struct Host {
        // Makes the panels for the world's content (which holds the images
        // behind its icon handles).
        std::function<std::shared_ptr<PanelSurfaceFactory>(const MockupContent&)> surfaceFactory;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<OverlayEventMonitors> eventMonitors;
        // Gives the whole application the named appearance; called before any
        // panel is made. Optional.
        std::function<void(MockupScene::Appearance)> applyApplicationAppearance;
        // Lets the user close the overlay from the keyboard: the host calls
        // `cancel` when Escape is pressed in the panel. Optional.
        std::function<void(PanelSurface& primary, std::function<void()> cancel)> connectCancelKey;
        // Draws the panel with everything in it into an image written to the
        // file.
        std::function<MockupCaptureResult(PanelSurface&, const std::filesystem::path&)> capture;
    };

    explicit PanelControllerMockupOverlay(Host host);
    ~PanelControllerMockupOverlay() override;

    void open(const MockupOverlayRequest& request, std::function<void()> firstFrameShown,
              std::function<void()> sessionDidEnd) override;
    bool isPrimaryPanelVisible() const override;
    std::uint64_t primaryWindowNumber() const override;
    std::size_t selectableTargetCount() const override;
    void moveForward() override;
    void displaySurfacesIfNeeded() override;
    MockupCaptureResult capturePrimaryPanel(const std::filesystem::path& file) override;

    // The controller behind the overlay; none before `open`.
    const std::shared_ptr<SwitcherPanelController>& controller() const { return controller_; }
    const std::shared_ptr<PreviewCache>& previewCache() const { return previewCache_; }

  private:
    void buildController(const MockupOverlayRequest& request);
    // The scene's overlay state through the controller's own commands.
    void applySceneState(const MockupScene& scene);

    Host host_;
    std::shared_ptr<WindowTracker> tracker_;
    std::shared_ptr<PreviewCache> previewCache_;
    std::shared_ptr<ApplicationCatalog> catalog_;
    std::shared_ptr<WindowActivator> activator_;
    std::shared_ptr<SwitcherPanelController> controller_;
    bool firstFrameReported_ = false;
};

}  // namespace vorsett
