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

bool IdentityPositions::Slot::holds(const WindowIdentity& identity) const {
    return processIdentifier == identity.processIdentifier &&
           windowIdentifier == identity.windowIdentifier &&
           (hasAccessibilityIdentifier != 0) == identity.accessibilityIdentifier.has_value() &&
           (hasAccessibilityIdentifier == 0 ||
            accessibilityIdentifier == *identity.accessibilityIdentifier);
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
            const WindowIdentity identity{
                slot.processIdentifier, slot.windowIdentifier,
                slot.hasAccessibilityIdentifier != 0
                    ? std::optional<std::uint64_t>(slot.accessibilityIdentifier)
                    : std::nullopt};
            slots_[slotOf(identity)] = slot;
        }
    }
}

std::size_t IdentityPositions::slotOf(const WindowIdentity& identity) const {
    const std::size_t capacity = slots_.size();
    // The hash's high bits scaled to the capacity, which need not be a power
    // of two.
    const auto hash = static_cast<std::uint64_t>(QuickIdentityHash()(identity));
    std::size_t i =
        static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * capacity) >> 64);
    while (slots_[i].storedPosition != 0 && !slots_[i].holds(identity)) {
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
    slot.hasAccessibilityIdentifier = identity.accessibilityIdentifier ? 1 : 0;
    slot.accessibilityIdentifier = identity.accessibilityIdentifier.value_or(0);
    slot.storedPosition = position + 1;
    ++size_;
    return {position, true};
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
