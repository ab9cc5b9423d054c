#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace vorsett {

// A value computed from the running applications, kept until they change.
// The signature maps the process identifier of every running application to
// the raw value of its activation policy, so starting, quitting or changing
// policy makes the value stale.
template <class Value>
struct RunningApplicationOwnerCache {
    using Signature = std::map<std::int32_t, int>;

    std::optional<Signature> signature;
    std::optional<Value> cachedValue;

    // The stored value when it was computed for `currentSignature`; otherwise
    // computes it with `compute()` and stores both.
    template <class Compute>
    const Value& value(const Signature& currentSignature, Compute&& compute) {
        if (!cachedValue || !signature || *signature != currentSignature) {
            cachedValue.emplace(std::forward<Compute>(compute)());
            signature = currentSignature;
        }
        return *cachedValue;
    }
};

}  // namespace vorsett
