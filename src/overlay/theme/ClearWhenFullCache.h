#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace vorsett {

// A thread-safe map for values that are cheap to make again and few in
// kind (token sets, tinted symbols). Entries are never evicted one by one:
// a full cache starts over, which keeps it bounded without bookkeeping.
template <class Key, class Value, class Hash = std::hash<Key>>
class ClearWhenFullCache {
  public:
    explicit ClearWhenFullCache(std::size_t capacity) : capacity_(capacity) {}

    ClearWhenFullCache(const ClearWhenFullCache&) = delete;
    ClearWhenFullCache& operator=(const ClearWhenFullCache&) = delete;

    // The value held for `key`, else the one `make` gives, which is then held.
    // `make` answers an optional value: nothing is not held, so a later call
    // tries again. The lock is held while `make` runs, so each value is made
    // once; `make` must not use this cache.
    template <class Make>
    std::optional<Value> value(const Key& key, Make&& make) {
        std::lock_guard guard(lock_);
        if (auto it = entries_.find(key); it != entries_.end()) {
            return it->second;
        }
        std::optional<Value> made = std::forward<Make>(make)();
        if (!made) {
            return std::nullopt;
        }
        if (entries_.size() >= capacity_) {
            entries_.clear();
        }
        entries_.emplace(key, *made);
        return made;
    }

    void clear() {
        std::lock_guard guard(lock_);
        entries_.clear();
    }

    std::size_t size() const {
        std::lock_guard guard(lock_);
        return entries_.size();
    }

  private:
    const std::size_t capacity_;
    mutable std::mutex lock_;
    std::unordered_map<Key, Value, Hash> entries_;
};

}  // namespace vorsett
