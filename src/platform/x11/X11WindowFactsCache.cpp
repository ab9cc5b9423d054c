#include "platform/x11/X11WindowFactsCache.h"

namespace vorsett {

std::vector<std::optional<X11WindowFactsCache::Facts>> X11WindowFactsCache::facts(
    X11Connection& connection, const std::vector<xcb_window_t>& windows,
    const X11ClientWindows::State& clients) {
    std::vector<std::optional<Facts>> result(windows.size());
    std::vector<std::size_t> missing;
    std::uint64_t began = 0;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t index = 0; index < windows.size(); ++index) {
            if (auto found = kept_.find(windows[index]); found != kept_.end()) {
                result[index] = found->second;
            } else {
                missing.push_back(index);
            }
        }
        if (missing.empty()) {
            return result;
        }
        readingsUnderway_ += 1;
        began = changes_;
    }
    std::vector<xcb_window_t> asked;
    asked.reserve(missing.size());
    for (std::size_t index : missing) {
        asked.push_back(windows[index]);
    }
    std::vector<std::optional<Facts>> read = connection.windowFacts(asked);
    const bool failed = connection.failed();
    std::lock_guard lock(mutex_);
    for (std::size_t position = 0; position < missing.size(); ++position) {
        const xcb_window_t window = asked[position];
        auto changed = changedAt_.find(window);
        const bool current =
            allChangedAt_ <= began && (changed == changedAt_.end() || changed->second <= began);
        if (read[position] && !failed && current && clients.client(window) != nullptr) {
            kept_[window] = *read[position];
        }
        result[missing[position]] = std::move(read[position]);
    }
    // Once no reading is underway, no change needs remembering.
    if (--readingsUnderway_ == 0) {
        changedAt_.clear();
        allChangedAt_ = 0;
        changes_ = 0;
    }
    return result;
}

void X11WindowFactsCache::changed(xcb_window_t window) {
    std::lock_guard lock(mutex_);
    kept_.erase(window);
    if (readingsUnderway_ > 0) {
        changedAt_[window] = ++changes_;
    }
}

void X11WindowFactsCache::changedAll() {
    std::lock_guard lock(mutex_);
    kept_.clear();
    if (readingsUnderway_ > 0) {
        allChangedAt_ = ++changes_;
    }
}

void X11WindowFactsCache::gone(xcb_window_t window) {
    changed(window);
}

void X11WindowFactsCache::keepOnly(const X11ClientWindows::State& clients) {
    std::lock_guard lock(mutex_);
    std::erase_if(kept_, [&](const auto& entry) { return clients.client(entry.first) == nullptr; });
}

}  // namespace vorsett
