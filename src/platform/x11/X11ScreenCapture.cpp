#include "platform/x11/X11ScreenCapture.h"

#include "platform/ImageScaler.h"
#include "platform/Installed.h"
#include "platform/x11/X11WindowServer.h"

namespace vorsett {

std::shared_ptr<X11ScreenCapture> X11ScreenCapture::make(std::shared_ptr<X11Connection> connection,
                                                         std::shared_ptr<X11EventHub> events,
                                                         std::function<Runtime&()> runtime) {
    std::shared_ptr<SerialQueue> queue =
        runtime().makeQueue("app.quorvell.Vorsett.x11-screen-capture", QualityOfService::utility);
    std::unique_ptr<X11WindowImages> images =
        X11WindowImages::make(connection, std::move(events), queue);
    if (!images) {
        return nullptr;
    }
    return std::shared_ptr<X11ScreenCapture>(
        new X11ScreenCapture(std::move(connection), std::move(images), std::move(queue)));
}

X11ScreenCapture::X11ScreenCapture(std::shared_ptr<X11Connection> connection,
                                   std::unique_ptr<X11WindowImages> images,
                                   std::shared_ptr<SerialQueue> queue)
    : connection_(std::move(connection)), images_(std::move(images)), queue_(std::move(queue)) {}

ShareableContent X11ScreenCapture::shareableContent(const ShareableContentOptions& options) {
    WindowListOptions listOptions;
    if (options.onScreenWindowsOnly) {
        listOptions.bits |= WindowListOptions::onScreenOnly;
    }
    if (options.excludesDesktopWindows) {
        listOptions.bits |= WindowListOptions::excludeDesktopElements;
    }
    ShareableContent content;
    X11WindowServer server(connection_);
    for (const PropertyDictionary& entry :
         server.windowList(listOptions).value_or(std::vector<PropertyDictionary>{})) {
        std::optional<std::int64_t> number = entry.integer(WindowInfoKey::number);
        const PropertyDictionary* bounds = entry.dictionary(WindowInfoKey::bounds);
        std::optional<Rect> frame = bounds ? rectFromDictionary(*bounds) : std::nullopt;
        if (!number || !frame) {
            continue;
        }
        ShareableWindow window;
        window.windowID = static_cast<WindowNumber>(*number);
        window.frame = *frame;
        window.owningProcessIdentifier =
            static_cast<ProcessIdentifier>(entry.integer(WindowInfoKey::ownerPID).value_or(0));
        window.title = entry.string(WindowInfoKey::name).value_or(std::string());
        window.isOnScreen = entry.boolean(WindowInfoKey::isOnscreen).value_or(false);
        content.windows.push_back(std::move(window));
    }
    return content;
}

void X11ScreenCapture::requestShareableContent(ShareableContentOptions options,
                                               ShareableContentCompletion completion) {
    std::weak_ptr<X11ScreenCapture> weak = weak_from_this();
    queue_->async([weak, options, completion = std::move(completion)] {
        std::shared_ptr<X11ScreenCapture> self = weak.lock();
        if (!self) {
            completion(std::nullopt, ScreenCaptureError{"The screen-capture service has ended."});
            return;
        }
        completion(self->shareableContent(options), std::nullopt);
    });
}

void X11ScreenCapture::captureWindowImage(const ShareableWindow& window,
                                          const WindowCaptureConfiguration& configuration,
                                          WindowCaptureCompletion completion) {
    std::weak_ptr<X11ScreenCapture> weak = weak_from_this();
    WindowNumber number = window.windowID;
    queue_->async([weak, number, configuration, completion = std::move(completion)] {
        std::shared_ptr<X11ScreenCapture> self = weak.lock();
        // The server scales a large window down to the size asked for,
        // keeping its aspect; the scaler below makes it exact.
        std::shared_ptr<const Image> image =
            self ? self->images_->capture(number, configuration.width, configuration.height)
                 : nullptr;
        if (!image) {
            completion(nullptr, ScreenCaptureError{"The window could not be captured."});
            return;
        }
        if (configuration.width > 0 && configuration.height > 0 &&
            Installed<ImageScaler>::isInstalled() &&
            (image->pixelWidth() != configuration.width ||
             image->pixelHeight() != configuration.height)) {
            if (auto scaled = Installed<ImageScaler>::get().scaled(*image, configuration.width,
                                                                   configuration.height, 1)) {
                image = std::move(scaled);
            }
        }
        completion(std::move(image), std::nullopt);
    });
}

}  // namespace vorsett
