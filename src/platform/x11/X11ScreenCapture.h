#pragma once

#include <functional>
#include <memory>

#include "platform/Runtime.h"
#include "platform/ScreenCapture.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventHub.h"
#include "platform/x11/X11WindowImages.h"

namespace vorsett {

// The screen-capture service of an X11 desktop: the managed client windows
// as shareable content and still images of single windows through the
// composite extension. Both answers come from a queue of the service's own.
// A requested size is honoured through the installed image scaler when there
// is one; without it the image keeps the window's own size.
class X11ScreenCapture final : public ScreenCapture,
                               public std::enable_shared_from_this<X11ScreenCapture> {
  public:
    // Nothing without the composite extension. The hub's notices tell which
    // windows' contents the server is asked to keep (X11Redirection).
    static std::shared_ptr<X11ScreenCapture> make(std::shared_ptr<X11Connection> connection,
                                                  std::shared_ptr<X11EventHub> events,
                                                  std::function<Runtime&()> runtime);

    void requestShareableContent(ShareableContentOptions options,
                                 ShareableContentCompletion completion) override;
    void captureWindowImage(const ShareableWindow& window,
                            const WindowCaptureConfiguration& configuration,
                            WindowCaptureCompletion completion) override;
    bool preflightAccess() override { return true; }

  private:
    X11ScreenCapture(std::shared_ptr<X11Connection> connection,
                     std::unique_ptr<X11WindowImages> images, std::shared_ptr<SerialQueue> queue);
    ShareableContent shareableContent(const ShareableContentOptions& options);

    std::shared_ptr<X11Connection> connection_;
    std::unique_ptr<X11WindowImages> images_;
    std::shared_ptr<SerialQueue> queue_;
};

}  // namespace vorsett
