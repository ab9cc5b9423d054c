#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "inventory/WindowIdentity.h"
#include "inventory/WindowModel.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/ScreenCapture.h"

namespace vorsett {

// The box, in pixels, that bounds a tab's own preview image: a tab-visit
// capture and the copy a tab keeps once its host's image is gone.
inline constexpr Size tabPreviewBox{512, 512};

// How a content of `content` points fits `maximum`: scaled down (never up)
// to fit, keeping its proportions, each side at least 1; the whole maximum
// when the content has no area. Callers round or truncate as they need.
Size fittedPreviewSize(Size content, Size maximum);

// A still capture for a preview: never larger than the window itself nor than
// `maximumSize`, whole pixels, no cursor, and no frames queued beyond one.
WindowCaptureConfiguration previewCaptureConfiguration(Size windowSize, Size maximumSize);

// The size of an image in pixels.
Size imagePixelSize(const Image& image);

// What a preview image costs the caches: its bytes per row times its height.
std::int64_t previewImageCost(const Image& image);

// The form in which the caches keep a captured picture: without the alpha
// channel when it is opaque, as a window's picture is, so a quarter smaller.
std::shared_ptr<const Image> keptPreviewImage(std::shared_ptr<const Image> image);

struct DownscaledPreviewImage {
    std::shared_ptr<const Image> image;
    Size pixelSize;
    std::int64_t cost = 0;
};

// The image a tab keeps of its own: reduced to fit the tab preview box when
// larger, else the image itself. Scaling is done by the installed
// `ImageScaler`; without one, or when it fails, the image is kept as it is at
// its full cost.
DownscaledPreviewImage downscaledPreviewImage(const std::shared_ptr<const Image>& image,
                                              Size pixelSize);

// The window whose picture shows a tab or other target inside a window: none
// for a target reached through a menu item and for a chat server listed as a
// window of its own; otherwise its parent, else its container.
std::optional<WindowIdentity> visitHostIdentity(const WindowModel& model);

// Whether the model is drawn inside its host's window: it has a capture
// window, a visit host, and that host is the captured window.
bool isShownInHostWindow(const WindowModel& model);

// Whether a capture of the model's capture window shows the model: always for
// a window of its own, and for a tab drawn inside its host only while it is
// the host's selected tab (`frontTabIsSelected`, asked at most once).
bool captureShowsModel(const WindowModel& model,
                       const std::function<bool(const WindowModel&)>& frontTabIsSelected);

}  // namespace vorsett
