#include "inventory/WindowIdentity.h"

namespace vorsett {
namespace {

// FNV-1a over the bytes of each field, so that equal identities hash alike on every run.
struct Hasher {
    uint64_t state = 14695981039346656037ull;

    void bytes(const void* data, size_t count) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < count; ++i) {
            state ^= p[i];
            state *= 1099511628211ull;
        }
    }
    template <class T>
    void value(T v) {
        bytes(&v, sizeof v);
    }
};

}  // namespace

size_t WindowIdentity::hashValue() const {
    Hasher hasher;
    hasher.value(processIdentifier);
    hasher.value(windowIdentifier);
    // The presence byte keeps an absent identifier apart from a present 0.
    if (accessibilityIdentifier) {
        hasher.value(uint8_t{1});
        hasher.value(*accessibilityIdentifier);
    } else {
        hasher.value(uint8_t{0});
    }
    return static_cast<size_t>(hasher.state);
}

}  // namespace vorsett
