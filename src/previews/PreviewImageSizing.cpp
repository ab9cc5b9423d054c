#include "previews/PreviewImageSizing.h"

#include <algorithm>
#include <cmath>

#include "platform/ImageScaler.h"

namespace vorsett {

namespace {

constexpr const char* discordBundleIdentifier = "com.hnc.Discord";

// A chat server split out of its window and listed like a window of its own
// is captured as that window, not as a tab of it.
bool isSeparateDiscordServerWindow(const WindowModel& model) {
    return model.applicationBundleIdentifier ==
               std::optional<std::string>(discordBundleIdentifier) &&
           model.destinationKind == WindowDestinationKind::windowLevelDestination &&
           model.countsAsSeparateWindow;
}

}  // namespace

Size fittedPreviewSize(Size content, Size maximum) {
    if (content.width > 0 && content.height > 0) {
        const double scale =
            std::min({1.0, maximum.width / content.width, maximum.height / content.height});
        return Size{std::max(1.0, content.width * scale), std::max(1.0, content.height * scale)};
    }
    return maximum;
}

Size imagePixelSize(const Image& image) {
    return Size{static_cast<double>(image.pixelWidth()), static_cast<double>(image.pixelHeight())};
}

std::int64_t previewImageCost(const Image& image) {
    // Rows are kept without padding.
    return image.byteCount();
}

std::shared_ptr<const Image> keptPreviewImage(std::shared_ptr<const Image> image) {
    return Image::withoutAlphaIfOpaque(std::move(image));
}

DownscaledPreviewImage downscaledPreviewImage(const std::shared_ptr<const Image>& image,
                                              Size pixelSize) {
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) {
        // Nothing to measure: count the size the caller gives.
        return DownscaledPreviewImage{image, pixelSize,
                                      static_cast<std::int64_t>(pixelSize.width) *
                                          static_cast<std::int64_t>(pixelSize.height) * 4};
    }
    const std::int64_t fullCost = previewImageCost(*image);
    const Size fitted = fittedPreviewSize(imagePixelSize(*image), tabPreviewBox);
    const double targetWidth = std::round(fitted.width);
    const double targetHeight = std::round(fitted.height);
    if (image->pixelWidth() <= targetWidth && image->pixelHeight() <= targetHeight) {
        return DownscaledPreviewImage{image, pixelSize, fullCost};
    }
    if (!Installed<ImageScaler>::isInstalled()) {
        return DownscaledPreviewImage{image, pixelSize, fullCost};
    }
    std::shared_ptr<const Image> reduced = keptPreviewImage(Installed<ImageScaler>::get().scaled(
        *image, static_cast<int>(targetWidth), static_cast<int>(targetHeight), 1.0));
    if (!reduced) {
        return DownscaledPreviewImage{image, pixelSize, fullCost};
    }
    return DownscaledPreviewImage{reduced, Size{targetWidth, targetHeight},
                                  previewImageCost(*reduced)};
}

std::optional<WindowIdentity> visitHostIdentity(const WindowModel& model) {
    if (model.activatesThroughMenuItem || isSeparateDiscordServerWindow(model)) {
        return std::nullopt;
    }
    if (model.parentIdentity) {
        return model.parentIdentity;
    }
    return model.containerIdentity;
}

bool isShownInHostWindow(const WindowModel& model) {
    if (model.captureWindowIdentifier == 0) {
        return false;
    }
    const std::optional<WindowIdentity> host = visitHostIdentity(model);
    return host && host->windowIdentifier == model.captureWindowIdentifier;
}

bool captureShowsModel(const WindowModel& model,
                       const std::function<bool(const WindowModel&)>& frontTabIsSelected) {
    if (!isShownInHostWindow(model)) {
        return true;
    }
    return frontTabIsSelected(model);
}

WindowCaptureConfiguration previewCaptureConfiguration(Size windowSize, Size maximumSize) {
    const Size size = fittedPreviewSize(windowSize, maximumSize);
    WindowCaptureConfiguration configuration;
    configuration.width = static_cast<int>(std::trunc(size.width));
    configuration.height = static_cast<int>(std::trunc(size.height));
    configuration.scalesToFit = true;
    configuration.showsCursor = false;
    configuration.queueDepth = 1;
    return configuration;
}

}  // namespace vorsett
