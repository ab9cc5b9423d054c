#include "switching/IdentityPositions.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "switching/SwitchSessionIndexes.h"

namespace vorsett {
namespace {

// At most two thirds full, so that probe runs stay short.
std::size_t capacityFor(std::size_t expected) {
    return expected + expected / 2 + 8;
}

}  // namespace

bool IdentityPositions::holds(const Slot& slot, const WindowIdentity& identity) const {
    return slot.processIdentifier == identity.processIdentifier &&
           slot.windowIdentifier == identity.windowIdentifier &&
           (slot.accessibilityIdentifier != 0) == identity.accessibilityIdentifier.has_value() &&
           (slot.accessibilityIdentifier == 0 ||
            accessibilityIdentifiers_[slot.accessibilityIdentifier - 1] ==
                *identity.accessibilityIdentifier);
}

WindowIdentity IdentityPositions::identityIn(const Slot& slot) const {
    return WindowIdentity{slot.processIdentifier, slot.windowIdentifier,
                          slot.accessibilityIdentifier != 0
                              ? std::optional<std::uint64_t>(
                                    accessibilityIdentifiers_[slot.accessibilityIdentifier - 1])
                              : std::nullopt};
}

void IdentityPositions::reserve(std::size_t expected) {
    const std::size_t capacity = capacityFor(expected);
    if (capacity > slots_.size()) {
        rehash(capacity);
    }
}

void IdentityPositions::rehash(std::size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    for (const auto& slot : old) {
        if (slot.storedPosition != 0) {
            slots_[slotOf(identityIn(slot))] = slot;
        }
    }
}

std::size_t IdentityPositions::homeSlot(const WindowIdentity& identity) const {
    // The hash's high bits scaled to the capacity, which need not be a power
    // of two.
    const auto hash = static_cast<std::uint64_t>(QuickIdentityHash()(identity));
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * slots_.size()) >> 64);
}

void IdentityPositions::prefetch(const WindowIdentity& identity) const {
    if (!slots_.empty()) {
        __builtin_prefetch(&slots_[homeSlot(identity)]);
    }
}

std::size_t IdentityPositions::slotOf(const WindowIdentity& identity) const {
    const std::size_t capacity = slots_.size();
    std::size_t i = homeSlot(identity);
    while (slots_[i].storedPosition != 0 && !holds(slots_[i], identity)) {
        i = i + 1 == capacity ? 0 : i + 1;
    }
    return i;
}

std::pair<std::uint32_t, bool> IdentityPositions::tryEmplace(const WindowIdentity& identity,
                                                             std::uint32_t position) {
    assert(position < std::numeric_limits<std::uint32_t>::max() &&
           "a position leaves room for the empty-slot mark");
    if (capacityFor(size_ + 1) > slots_.size()) {
        rehash(capacityFor(std::max<std::size_t>(16, size_ * 2)));
    }
    Slot& slot = slots_[slotOf(identity)];
    if (slot.storedPosition != 0) {
        return {slot.storedPosition - 1, false};
    }
    slot.processIdentifier = identity.processIdentifier;
    slot.windowIdentifier = identity.windowIdentifier;
    slot.accessibilityIdentifier = 0;
    if (identity.accessibilityIdentifier) {
        accessibilityIdentifiers_.push_back(*identity.accessibilityIdentifier);
        slot.accessibilityIdentifier = static_cast<std::uint32_t>(accessibilityIdentifiers_.size());
    }
    slot.storedPosition = position + 1;
    ++size_;
    return {position, true};
}

bool operator==(const IdentityPositions& a, const IdentityPositions& b) {
    if (a.size_ != b.size_) {
        return false;
    }
    for (const auto& slot : a.slots_) {
        if (slot.storedPosition != 0 &&
            b.find(a.identityIn(slot)) != std::optional<std::uint32_t>(slot.storedPosition - 1)) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint32_t> IdentityPositions::find(const WindowIdentity& identity) const {
    if (slots_.empty()) {
        return std::nullopt;
    }
    const Slot& slot = slots_[slotOf(identity)];
    if (slot.storedPosition == 0) {
        return std::nullopt;
    }
    return slot.storedPosition - 1;
}

}  // namespace vorsett
