#include "platform/x11/X11WindowIcons.h"

#include "platform/x11/X11PropertyDecoding.h"

namespace vorsett {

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
    std::shared_ptr<const Image> icon =
        values ? nearestWindowIcon(*values, wantedPixels_) : nullptr;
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
