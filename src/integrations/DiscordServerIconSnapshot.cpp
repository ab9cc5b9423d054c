#include "integrations/DiscordServerIconSnapshot.h"

#include <cmath>

#include "inventory/AccessibilityAttributeReaders.h"
#include "platform/Installed.h"
#include "platform/Runtime.h"
#include "platform/ScreenCapture.h"

namespace vorsett {

namespace {

constexpr double snapshotBudget = 0.025;
constexpr float frameTimeout = 0.005f;
constexpr double smallestIcon = 16;
constexpr double largestIcon = 64;
constexpr double largestScale = 2.1;
constexpr double longestCaptureSide = 4096;

bool allFinite(std::initializer_list<double> values) {
    for (double value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

bool containsRect(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() &&
           inner.minY() >= outer.minY() && inner.maxY() <= outer.maxY();
}

}  // namespace

bool iconFramesNearlyEqual(const Rect& first, const Rect& second) {
    const double differences[] = {first.minX() - second.minX(), first.minY() - second.minY(),
                                  first.width() - second.width(), first.height() - second.height()};
    for (double difference : differences) {
        if (!std::isfinite(difference) || std::abs(difference) > 1.0) {
            return false;
        }
    }
    return true;
}

std::optional<Rect> iconCropRect(const Rect& control, const Rect& window, double imageWidth,
                                 double imageHeight) {
    if (!allFinite({control.minX(), control.minY(), control.width(), control.height(),
                    window.minX(), window.minY(), window.width(), window.height(), imageWidth,
                    imageHeight})) {
        return std::nullopt;
    }
    if (window.width() <= 0 || window.height() <= 0) {
        return std::nullopt;
    }
    auto iconSized = [](double side) { return side >= smallestIcon && side <= largestIcon; };
    if (!iconSized(control.width()) || !iconSized(control.height()) ||
        std::abs(control.width() - control.height()) > 2.0 || !containsRect(window, control)) {
        return std::nullopt;
    }
    const double scaleX = imageWidth / window.width();
    const double scaleY = imageHeight / window.height();
    if (!(scaleX > 0) || scaleX > largestScale || std::abs(scaleX - scaleY) >= 0.01) {
        return std::nullopt;
    }
    const double minX = (control.minX() - window.minX()) * scaleX;
    const double minY = (control.minY() - window.minY()) * scaleY;
    const double maxX = minX + control.width() * scaleX;
    const double maxY = minY + control.height() * scaleY;
    const double left = std::floor(minX);
    const double top = std::floor(minY);
    const Rect pixels{left, top, std::ceil(maxX) - left, std::ceil(maxY) - top};
    if (pixels.width() < smallestIcon || pixels.height() < smallestIcon ||
        !containsRect(Rect{0, 0, imageWidth, imageHeight}, pixels)) {
        return std::nullopt;
    }
    return pixels;
}

std::optional<Rect> controlFrame(const AXElement& element, double deadline) {
    if (runtime().uptime() >= deadline) {
        return std::nullopt;
    }
    Installed<Accessibility>::get().setMessagingTimeout(element, frameTimeout);
    std::optional<Point> position = accessibilityAttribute<Point>("AXPosition", element);
    if (!position) {
        return std::nullopt;
    }
    std::optional<Size> size = accessibilityAttribute<Size>("AXSize", element);
    if (!size) {
        return std::nullopt;
    }
    return Rect{position->x, position->y, size->width, size->height};
}

std::optional<DiscordServerIconSnapshot> DiscordServerIconSnapshot::read(
    const WindowModel& window, const DiscordServerList& serverList) {
    std::optional<DiscordServerList> fresh = DiscordServerReader::readServerList(
        window.identity.processIdentifier, serverList.windowElement, [] { return true; });
    if (!fresh || fresh->items.size() != serverList.items.size()) {
        return std::nullopt;
    }
    for (std::size_t index = 0; index < fresh->items.size(); ++index) {
        if (fresh->items[index].name != serverList.items[index].name ||
            !(fresh->items[index].element == serverList.items[index].element)) {
            return std::nullopt;
        }
    }
    if (!fresh->iconContainerElement) {
        return std::nullopt;
    }
    const double deadline = runtime().uptime() + snapshotBudget;
    std::optional<Rect> windowFrame = controlFrame(serverList.windowElement, deadline);
    std::optional<Rect> containerFrame = controlFrame(*fresh->iconContainerElement, deadline);
    if (!windowFrame || !containerFrame || !iconFramesNearlyEqual(window.frame, *windowFrame)) {
        return std::nullopt;
    }
    DiscordServerIconSnapshot snapshot{window.identity, *windowFrame, {}};
    for (const DiscordServerList::Item& item : fresh->items) {
        std::optional<Rect> frame = controlFrame(item.element, deadline);
        // A button scrolled partly out of the sidebar shows no whole icon.
        if (!frame || !containsRect(*containerFrame, *frame) ||
            !iconCropRect(*frame, *windowFrame, windowFrame->width(), windowFrame->height())) {
            continue;
        }
        snapshot.controlFrames.emplace(item.key(), *frame);
    }
    if (snapshot.controlFrames.empty() || runtime().uptime() >= deadline) {
        return std::nullopt;
    }
    return snapshot;
}

void captureDiscordWindow(const WindowIdentity& identity, const Rect& frame,
                          std::function<bool()> canContinue,
                          std::function<void(std::shared_ptr<const Image>)> completion) {
    ScreenCapture& service = screenCapture();
    if (!canContinue() || !service.preflightAccess()) {
        completion(nullptr);
        return;
    }
    ShareableContentOptions options;
    options.excludesDesktopWindows = true;
    options.onScreenWindowsOnly = false;
    service.requestShareableContent(options, [identity, frame, canContinue, completion](
                                                 std::optional<ShareableContent> content,
                                                 std::optional<ScreenCaptureError>) {
        ScreenCapture& service = screenCapture();
        if (!canContinue() || !service.preflightAccess() || !content) {
            completion(nullptr);
            return;
        }
        const ShareableWindow* window = nullptr;
        for (const ShareableWindow& candidate : content->windows) {
            if (candidate.windowID == identity.windowIdentifier) {
                window = &candidate;
                break;
            }
        }
        if (window == nullptr || window->owningProcessIdentifier != identity.processIdentifier ||
            !iconFramesNearlyEqual(window->frame, frame)) {
            completion(nullptr);
            return;
        }
        const double scale =
            std::min(longestCaptureSide / std::max(frame.width(), frame.height()), 2.0);
        WindowCaptureConfiguration configuration;
        configuration.width = static_cast<int>(std::round(frame.width() * scale));
        configuration.height = static_cast<int>(std::round(frame.height() * scale));
        configuration.scalesToFit = true;
        configuration.showsCursor = false;
        if (!canContinue() || !service.preflightAccess()) {
            completion(nullptr);
            return;
        }
        service.captureWindowImage(
            *window, configuration,
            [completion](std::shared_ptr<const Image> image, std::optional<ScreenCaptureError>) {
                completion(std::move(image));
            });
    });
}

}  // namespace vorsett
