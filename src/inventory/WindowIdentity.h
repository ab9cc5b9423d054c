#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace vorsett {

// The key of every window and target the switcher shows: the owning process, the window
// server's window number (0 for a tab without a window of its own) and, for targets inside
// a window (tabs, chat servers and workspaces, profile splits), an identifier that tells
// apart the targets sharing one window number.
struct WindowIdentity {
    int32_t processIdentifier = 0;
    uint32_t windowIdentifier = 0;
    std::optional<uint64_t> accessibilityIdentifier;

    // The identity of the window itself, without a target identifier.
    WindowIdentity windowLevel() const {
        return WindowIdentity{processIdentifier, windowIdentifier, std::nullopt};
    }

    friend bool operator==(const WindowIdentity&, const WindowIdentity&) = default;

    size_t hashValue() const;
};

struct WindowIdentityHash {
    size_t operator()(const WindowIdentity& identity) const { return identity.hashValue(); }
};

}  // namespace vorsett

template <>
struct std::hash<vorsett::WindowIdentity> {
    size_t operator()(const vorsett::WindowIdentity& identity) const {
        return identity.hashValue();
    }
};
