#include "inventory/WindowIdentity.h"

#include "platform/Hashing.h"

namespace vorsett {

// A stable hash over each field, so that equal identities hash alike on every run.
size_t WindowIdentity::hashValue() const {
    StableHasher hasher;
    hasher.addInteger(processIdentifier);
    hasher.addInteger(windowIdentifier);
    // The presence byte keeps an absent identifier apart from a present 0.
    if (accessibilityIdentifier) {
        hasher.addInteger(uint8_t{1});
        hasher.addInteger(*accessibilityIdentifier);
    } else {
        hasher.addInteger(uint8_t{0});
    }
    return static_cast<size_t>(hasher.value());
}

}  // namespace vorsett
