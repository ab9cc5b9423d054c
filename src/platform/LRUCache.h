#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/Confinement.h"

namespace vorsett {

// A thread-safe map bounded both by the number of entries and by a total cost,
// which drops the least recently used entries when either bound is exceeded.
//
// Recency is a logical clock rather than a linked list: every insertion and
// every successful lookup stamps the entry with the next tick, and eviction
// removes the entry with the smallest stamp. Stamps are never reused, so the
// choice of the entry to evict never depends on the map's iteration order.
// The caches of the program hold few entries, which keeps the linear scan of
// eviction cheap.
template <class Key, class Value, class Hash = std::hash<Key>, class KeyEqual = std::equal_to<Key>>
class LRUCache final {
  public:
    using KeySet = std::unordered_set<Key, Hash, KeyEqual>;

    LRUCache(std::int64_t costLimit, std::int64_t countLimit)
        : costLimit_(costLimit), countLimit_(countLimit) {}

    LRUCache(const LRUCache&) = delete;
    LRUCache& operator=(const LRUCache&) = delete;

    // A hit makes the entry the most recent; a miss leaves the clock alone.
    std::optional<Value> value(const Key& key) {
        std::lock_guard guard(lock_);
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            return std::nullopt;
        }
        found->second.access = ++accessCounter_;
        return found->second.value;
    }

    void setValue(Value value, const Key& key, std::int64_t cost) {
        std::lock_guard guard(lock_);
        auto found = entries_.find(key);
        if (found != entries_.end()) {
            totalCost_ -= found->second.cost;
            entries_.erase(found);
        }
        ++accessCounter_;
        entries_.emplace(key, Entry{std::move(value), cost, accessCounter_});
        totalCost_ += cost;
        evict();
    }

    void removeValue(const Key& key) {
        std::lock_guard guard(lock_);
        auto found = entries_.find(key);
        if (found != entries_.end()) {
            totalCost_ -= found->second.cost;
            entries_.erase(found);
        }
    }

    // Replaces the value and cost of the entry under `key` in place when
    // `replacement` (given the current value) answers a new pair. The entry
    // keeps its place in the recency order; the limits are enforced again.
    // Answers whether the entry was replaced.
    template <class F>
    bool replaceValue(const Key& key, F replacement) {
        std::lock_guard guard(lock_);
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            return false;
        }
        std::optional<std::pair<Value, std::int64_t>> next = replacement(found->second.value);
        if (!next) {
            return false;
        }
        totalCost_ += next->second - found->second.cost;
        found->second.value = std::move(next->first);
        found->second.cost = next->second;
        evict();
        return true;
    }

    // Keeps only the entries whose keys are in `keys`; an empty set empties the cache.
    void removeValuesNotIn(const KeySet& keys) {
        std::lock_guard guard(lock_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (keys.count(it->first) == 0) {
                totalCost_ -= it->second.cost;
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Empties the cache; the clock keeps running so later stamps stay unique.
    void removeAllValues() {
        std::lock_guard guard(lock_);
        entries_.clear();
        totalCost_ = 0;
    }

    // A copy of the entries, least recently used first. Reading them does not
    // count as a use.
    std::vector<std::pair<Key, Value>> keyValuePairs() const {
        std::lock_guard guard(lock_);
        std::vector<const typename Entries::value_type*> ordered;
        ordered.reserve(entries_.size());
        for (const auto& item : entries_) {
            ordered.push_back(&item);
        }
        std::sort(ordered.begin(), ordered.end(),
                  [](auto* a, auto* b) { return a->second.access < b->second.access; });
        std::vector<std::pair<Key, Value>> pairs;
        pairs.reserve(ordered.size());
        for (const auto* item : ordered) {
            pairs.emplace_back(item->first, item->second.value);
        }
        return pairs;
    }

    std::int64_t totalCost() const {
        std::lock_guard guard(lock_);
        return totalCost_;
    }

    std::int64_t costLimit() const { return costLimit_; }
    std::int64_t countLimit() const { return countLimit_; }

  private:
    struct Entry {
        Value value;
        std::int64_t cost;
        std::uint64_t access;
    };
    using Entries = std::unordered_map<Key, Entry, Hash, KeyEqual>;

    // Runs with the lock held. The newest entry has the largest stamp, so it
    // goes last; if its cost alone is over the limit the cache ends up empty.
    void evict() {
        VORSETT_ASSERT_LOCK_HELD(lock_);
        while (totalCost_ > costLimit_ ||
               static_cast<std::int64_t>(entries_.size()) > countLimit_) {
            if (entries_.empty()) {
                return;
            }
            auto oldest = entries_.begin();
            for (auto it = std::next(entries_.begin()); it != entries_.end(); ++it) {
                if (it->second.access < oldest->second.access) {
                    oldest = it;
                }
            }
            totalCost_ -= oldest->second.cost;
            entries_.erase(oldest);
        }
    }

    mutable CheckedMutex lock_;
    const std::int64_t costLimit_;
    const std::int64_t countLimit_;
    Entries entries_;
    std::int64_t totalCost_ = 0;
    std::uint64_t accessCounter_ = 0;
};

}  // namespace vorsett
