#include "switching/IdentityPositions.h"

#include "switching/SwitchSessionIndexes.h"

namespace vorsett {

void IdentityPositions::reserve(std::size_t expected) {
    // At most half full, so that probe runs stay short.
    std::size_t capacity = 16;
    while (capacity < expected * 2) {
        capacity *= 2;
    }
    if (capacity <= slots_.size()) {
        return;
    }
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    size_ = 0;
    for (const auto& slot : old) {
        if (slot.used) {
            tryEmplace(slot.identity, slot.position);
        }
    }
}

std::size_t IdentityPositions::slotOf(const WindowIdentity& identity) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = QuickIdentityHash()(identity) & mask;
    while (slots_[i].used && !(slots_[i].identity == identity)) {
        i = (i + 1) & mask;
    }
    return i;
}

void IdentityPositions::grow() {
    reserve(slots_.empty() ? 8 : slots_.size());
}

std::pair<std::uint32_t, bool> IdentityPositions::tryEmplace(const WindowIdentity& identity,
                                                             std::uint32_t position) {
    if ((size_ + 1) * 2 > slots_.size()) {
        grow();
    }
    Slot& slot = slots_[slotOf(identity)];
    if (slot.used) {
        return {slot.position, false};
    }
    slot = Slot{identity, position, true};
    ++size_;
    return {position, true};
}

std::optional<std::uint32_t> IdentityPositions::find(const WindowIdentity& identity) const {
    if (slots_.empty()) {
        return std::nullopt;
    }
    const Slot& slot = slots_[slotOf(identity)];
    if (!slot.used) {
        return std::nullopt;
    }
    return slot.position;
}

}  // namespace vorsett
