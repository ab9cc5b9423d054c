#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Installed.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// One window that the screen-capture service may record.
struct ShareableWindow {
    WindowNumber windowID = 0;
    // In points, in the window list's coordinates.
    Rect frame;
    ProcessIdentifier owningProcessIdentifier = 0;
    std::optional<std::string> owningBundleIdentifier;
    std::string title;
    bool isOnScreen = false;
};

// Everything the screen-capture service offers to record at one moment.
struct ShareableContent {
    std::vector<ShareableWindow> windows;
};

// What the service reports when it cannot do what it was asked.
struct ScreenCaptureError {
    std::string localizedDescription;
};

// Which windows an enumeration of shareable content lists.
struct ShareableContentOptions {
    // Leave out the desktop picture and the icons on it.
    bool excludesDesktopWindows = false;
    // Leave out windows that are not on screen (minimized, on another Space).
    bool onScreenWindowsOnly = true;
};

// How one still image of a window is taken: the picture is `width` by
// `height` pixels, the window scaled into it when `scalesToFit`.
struct WindowCaptureConfiguration {
    int width = 0;
    int height = 0;
    bool scalesToFit = false;
    bool showsCursor = true;
    int queueDepth = 3;
};

using ShareableContentCompletion =
    std::function<void(std::optional<ShareableContent>, std::optional<ScreenCaptureError>)>;
using WindowCaptureCompletion =
    std::function<void(std::shared_ptr<const Image>, std::optional<ScreenCaptureError>)>;

// The screen-capture service: the list of shareable windows and still images
// of single windows. Both calls return at once and call their completion
// later, exactly once, on a thread of the service's choosing (never on the
// caller's stack); callers hop to their own queue before touching state.
class ScreenCapture {
  public:
    virtual ~ScreenCapture() = default;

    virtual void requestShareableContent(ShareableContentOptions options,
                                         ShareableContentCompletion completion) = 0;

    // Captures `window` alone, independent of the desktop and of the windows
    // in front of it.
    virtual void captureWindowImage(const ShareableWindow& window,
                                    const WindowCaptureConfiguration& configuration,
                                    WindowCaptureCompletion completion) = 0;

    // Whether this process may record the screen, without asking the user.
    virtual bool preflightAccess() = 0;
};

// The installed screen-capture service.
inline ScreenCapture& screenCapture() {
    return Installed<ScreenCapture>::get();
}

}  // namespace vorsett
