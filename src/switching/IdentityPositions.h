#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "inventory/WindowIdentity.h"

namespace vorsett {

// Positions by window identity in one flat open-addressing table. A session
// looks up every window by identity several times per build and per
// keystroke; a table without a node per entry keeps those lookups and their
// allocations cheap. Entries are only added, never removed.
class IdentityPositions {
  public:
    IdentityPositions() = default;
    explicit IdentityPositions(std::size_t expected) { reserve(expected); }

    void reserve(std::size_t expected);
    // Stores `position` under `identity` unless it has one already; answers
    // the stored position and whether it was added.
    std::pair<std::uint32_t, bool> tryEmplace(const WindowIdentity& identity,
                                              std::uint32_t position);
    std::optional<std::uint32_t> find(const WindowIdentity& identity) const;
    bool contains(const WindowIdentity& identity) const { return find(identity).has_value(); }
    std::size_t size() const { return size_; }

  private:
    struct Slot {
        WindowIdentity identity;
        std::uint32_t position = 0;
        bool used = false;
    };

    std::size_t slotOf(const WindowIdentity& identity) const;
    void grow();

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

}  // namespace vorsett
