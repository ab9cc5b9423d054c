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
//
// Each slot holds the identity packed into 16 bytes with its position (an
// accessibility identifier, which needs 8 bytes of its own, is kept in a
// list beside the slots and the slot holds its place there), and the table is
// sized to what it is told to expect rather than to the next power of two,
// so that a table of 100,000 windows stays a few megabytes that are filled
// rather than mostly zeroes.
class IdentityPositions {
  public:
    IdentityPositions() = default;
    explicit IdentityPositions(std::size_t expected) { reserve(expected); }
    IdentityPositions(const IdentityPositions&) = default;
    IdentityPositions& operator=(const IdentityPositions&) = default;
    // A table moved from is empty, not a count without slots.
    IdentityPositions(IdentityPositions&& other) noexcept
        : slots_(std::move(other.slots_)),
          accessibilityIdentifiers_(std::move(other.accessibilityIdentifiers_)),
          size_(std::exchange(other.size_, 0)) {
        other.slots_.clear();
        other.accessibilityIdentifiers_.clear();
    }
    IdentityPositions& operator=(IdentityPositions&& other) noexcept {
        slots_ = std::move(other.slots_);
        accessibilityIdentifiers_ = std::move(other.accessibilityIdentifiers_);
        size_ = std::exchange(other.size_, 0);
        other.slots_.clear();
        other.accessibilityIdentifiers_.clear();
        return *this;
    }

    void reserve(std::size_t expected);
    // Stores `position` under `identity` unless it has one already; answers
    // the stored position and whether it was added.
    std::pair<std::uint32_t, bool> tryEmplace(const WindowIdentity& identity,
                                              std::uint32_t position);
    std::optional<std::uint32_t> find(const WindowIdentity& identity) const;
    // Starts loading the slot where `identity` would be looked up first, so
    // that a loop over many identities can ask a few ahead of the one it
    // works on instead of waiting on each miss in turn.
    void prefetch(const WindowIdentity& identity) const;
    bool contains(const WindowIdentity& identity) const { return find(identity).has_value(); }
    std::size_t size() const { return size_; }

    // The same identities at the same positions, whatever order they came in.
    friend bool operator==(const IdentityPositions& a, const IdentityPositions& b);

  private:
    struct Slot {
        std::int32_t processIdentifier = 0;
        std::uint32_t windowIdentifier = 0;
        // 0 for an empty slot, else the position plus one.
        std::uint32_t storedPosition = 0;
        // 0 without an accessibility identifier, else its place in
        // `accessibilityIdentifiers_` plus one.
        std::uint32_t accessibilityIdentifier = 0;
    };

    bool holds(const Slot& slot, const WindowIdentity& identity) const;
    WindowIdentity identityIn(const Slot& slot) const;

    // The slot where a probe for `identity` starts.
    std::size_t homeSlot(const WindowIdentity& identity) const;
    // The slot holding `identity`, else the empty slot where it would go.
    std::size_t slotOf(const WindowIdentity& identity) const;
    void rehash(std::size_t capacity);

    std::vector<Slot> slots_;
    std::vector<std::uint64_t> accessibilityIdentifiers_;
    std::size_t size_ = 0;
};

// A set of window identities in one such table: for the sets a session hands
// out whole, which views copy and compare, no allocation per identity.
class FlatIdentitySet {
  public:
    void reserve(std::size_t expected) { table_.reserve(expected); }
    // Whether the identity was added, not there already.
    bool insert(const WindowIdentity& identity) { return table_.tryEmplace(identity, 0).second; }
    bool contains(const WindowIdentity& identity) const { return table_.contains(identity); }
    std::size_t size() const { return table_.size(); }
    bool empty() const { return table_.size() == 0; }

    friend bool operator==(const FlatIdentitySet&, const FlatIdentitySet&) = default;

  private:
    IdentityPositions table_;
};

}  // namespace vorsett
