#include "platform/x11/X11DescriptionCache.h"

#include <algorithm>

namespace vorsett {

X11DescriptionCache::X11DescriptionCache(std::shared_ptr<X11EventHub> events)
    : events_(std::move(events)),
      currentDesktopAtom_(events_->connection().atom("_NET_CURRENT_DESKTOP")) {
    listenerToken_ =
        events_->addListener([this](const X11EventHub::Event& event) { handle(event); });
}

X11DescriptionCache::~X11DescriptionCache() {
    events_->removeListener(listenerToken_);
}

std::optional<PropertyDictionary> X11DescriptionCache::find(xcb_window_t window) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(window);
    if (found == entries_.end()) {
        return std::nullopt;
    }
    found->second.askedAt = ++clock_;
    return found->second.description;
}

X11DescriptionCache::Reading X11DescriptionCache::begin(xcb_window_t window) {
    bool watched = false;
    {
        std::lock_guard lock(mutex_);
        watched = watched_.contains(window);
    }
    if (!watched) {
        // Heard of before it is read, so no change after the reading is missed.
        events_->watch(window);
        std::lock_guard lock(mutex_);
        watched_.insert(window);
    }
    std::lock_guard lock(mutex_);
    return Reading{window, generation_};
}

void X11DescriptionCache::store(const Reading& reading, PropertyDictionary description) {
    std::lock_guard lock(mutex_);
    if (reading.generation != generation_) {
        return;  // something changed while it was read
    }
    if (!entries_.contains(reading.window) && entries_.size() >= capacity) {
        auto oldest = std::min_element(
            entries_.begin(), entries_.end(),
            [](const auto& a, const auto& b) { return a.second.askedAt < b.second.askedAt; });
        entries_.erase(oldest);
    }
    entries_[reading.window] = Entry{std::move(description), ++clock_};
}

void X11DescriptionCache::handle(const X11EventHub::Event& event) {
    using Kind = X11EventHub::Event::Kind;
    // Another desktop shown or the monitors changed: a window's place and
    // whether it is on screen may follow from either.
    const bool everything =
        event.kind == Kind::displaysChanged ||
        (event.kind == Kind::propertyChanged && event.window == events_->connection().root() &&
         event.atom == currentDesktopAtom_);
    std::lock_guard lock(mutex_);
    if (!everything && !watched_.contains(event.window)) {
        return;
    }
    generation_ += 1;
    if (everything) {
        entries_.clear();
        return;
    }
    entries_.erase(event.window);
    if (event.kind == Kind::destroyed) {
        watched_.erase(event.window);
    }
}

}  // namespace vorsett
