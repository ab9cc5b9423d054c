#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "inventory/WindowIdentity.h"
#include "switching/IdentityPositions.h"
#include "switching/SwitchModel.h"

namespace vorsett {

// How many rows stand behind each window row that has any, by the window's
// identity. A session hands the counts out whole and the overlay's views copy
// and compare them, so they live in one flat table rather than a node per
// window; rows without children are not listed.
class ChildCounts {
  public:
    void reserve(std::size_t expected) { table_.reserve(expected); }
    // Stores `count` for the window unless it has one already; whether it
    // was stored.
    bool add(const WindowIdentity& identity, int count) {
        assert(count >= 0 && "a count of rows is never negative");
        return table_.tryEmplace(identity, static_cast<std::uint32_t>(count)).second;
    }
    // The window's count, 0 when it has no rows behind it.
    int of(const WindowIdentity& identity) const {
        const auto count = table_.find(identity);
        return count ? static_cast<int>(*count) : 0;
    }
    // Applications have no rows behind them.
    int of(const SwitchTargetIdentity& identity) const {
        return identity.kind == SwitchTargetIdentity::Kind::window ? of(identity.window) : 0;
    }

    friend bool operator==(const ChildCounts&, const ChildCounts&) = default;

  private:
    IdentityPositions table_;
};

}  // namespace vorsett
