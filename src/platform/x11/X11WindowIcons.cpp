#include "platform/x11/X11WindowIcons.h"

#include <cstdlib>

namespace vorsett {

namespace {

std::uint32_t premultiplied(std::uint32_t argb) {
    const std::uint32_t alpha = argb >> 24;
    auto scale = [alpha](std::uint32_t component) { return (component * alpha + 127) / 255; };
    return (alpha << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) |
           scale(argb & 0xFF);
}

}  // namespace

std::shared_ptr<const Image> X11WindowIcons::nearestIcon(const std::vector<std::uint32_t>& values,
                                                         int wantedPixels) {
    struct Entry {
        std::uint32_t width;
        std::uint32_t height;
        std::size_t offset;
    };
    std::optional<Entry> best;
    auto distance = [wantedPixels](const Entry& entry) {
        const auto side = static_cast<long long>(std::max(entry.width, entry.height));
        return std::llabs(side - wantedPixels);
    };
    std::size_t at = 0;
    // The values come from another program: every length is checked against
    // what is really there before a pixel is read.
    while (values.size() - at >= 2) {
        const std::uint32_t width = values[at];
        const std::uint32_t height = values[at + 1];
        if (width == 0 || height == 0) {
            break;
        }
        const std::uint64_t count = std::uint64_t{width} * height;
        if (count > values.size() - at - 2) {
            break;
        }
        const Entry entry{width, height, at + 2};
        at += 2 + static_cast<std::size_t>(count);
        if (width > largestSide || height > largestSide) {
            continue;
        }
        if (!best || distance(entry) < distance(*best) ||
            (distance(entry) == distance(*best) &&
             std::max(width, height) > std::max(best->width, best->height))) {
            best = entry;
        }
    }
    if (!best) {
        return nullptr;
    }
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t{best->width} * best->height);
    for (std::size_t index = 0; index < std::size_t{best->width} * best->height; ++index) {
        pixels.push_back(premultiplied(values[best->offset + index]));
    }
    return std::make_shared<const Image>(static_cast<int>(best->width),
                                         static_cast<int>(best->height), std::move(pixels));
}

X11WindowIcons::X11WindowIcons(std::shared_ptr<X11Connection> connection, int wantedPixels)
    : connection_(std::move(connection)), wantedPixels_(wantedPixels) {}

std::optional<IconHandle> X11WindowIcons::iconOf(xcb_window_t window) {
    {
        std::lock_guard lock(mutex_);
        if (auto known = icons_.find(window); known != icons_.end()) {
            if (!known->second) {
                return std::nullopt;
            }
            return IconHandle{known->second->id()};
        }
    }
    std::optional<std::vector<std::uint32_t>> values = connection_->cardinals(
        window, connection_->atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, propertyLength);
    if (!values && !connection_->isViewable(window).has_value()) {
        return std::nullopt;  // gone: nothing to remember
    }
    std::shared_ptr<const Image> icon = values ? nearestIcon(*values, wantedPixels_) : nullptr;
    std::lock_guard lock(mutex_);
    if (auto previous = forgotten_.find(window); previous != forgotten_.end()) {
        const std::shared_ptr<const Image>& before = previous->second;
        if (icon && before && before->pixelWidth() == icon->pixelWidth() &&
            before->pixelHeight() == icon->pixelHeight() && before->pixels() == icon->pixels()) {
            icon = before;
        }
        forgotten_.erase(previous);
    }
    // Another thread may have read it meanwhile; the first read stays, so
    // the handle does not change under anyone.
    auto [entry, inserted] = icons_.emplace(window, std::move(icon));
    if (!entry->second) {
        return std::nullopt;
    }
    return IconHandle{entry->second->id()};
}

std::shared_ptr<const Image> X11WindowIcons::image(const IconHandle& handle) const {
    std::lock_guard lock(mutex_);
    for (const auto& [window, icon] : icons_) {
        if (icon && icon->id() == handle.imageIdentifier) {
            return icon;
        }
    }
    return nullptr;
}

void X11WindowIcons::forget(xcb_window_t window) {
    std::lock_guard lock(mutex_);
    if (auto known = icons_.find(window); known != icons_.end()) {
        forgotten_[window] = std::move(known->second);
        icons_.erase(known);
    }
}

void X11WindowIcons::windowDestroyed(xcb_window_t window) {
    std::lock_guard lock(mutex_);
    icons_.erase(window);
    forgotten_.erase(window);
}

}  // namespace vorsett
