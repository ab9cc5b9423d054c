#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/PrivateFunctions.h"
#include "platform/UserDefaults.h"
#include "settings/KeyboardShortcut.h"

namespace vorsett {

// Suspends the system's own switcher hot keys (its symbolic hot keys) that
// collide with the opening shortcuts while interception runs, and remembers
// which it disabled in the user defaults so that they are enabled again when
// interception stops or, after a crash, at the next launch. Main queue only.
class SystemHotKeySuspension {
  public:
    // The ids of the symbolic hot keys this program disabled and has not yet
    // enabled again, as an array of integers; absent when there are none.
    static constexpr std::string_view defaultsKey = "systemSwitcherSuspendedHotKeys";
    // Symbolic hot-key ids looked at: 0 up to this, exclusive.
    static constexpr std::int32_t hotKeyIdentifierCount = 512;

    struct HotKeyValue {
        std::int64_t keyCode = 0;
        std::uint64_t flags = 0;
    };
    using Value = std::function<std::optional<HotKeyValue>(std::int32_t)>;
    using IsEnabled = std::function<std::optional<bool>(std::int32_t)>;
    using SetEnabled = std::function<bool(std::int32_t, bool)>;

    SystemHotKeySuspension(Value value, IsEnabled isEnabled, SetEnabled setEnabled,
                           std::shared_ptr<UserDefaults> defaults);

    // Over the window server's symbolic hot-key functions; a missing function
    // answers nothing (value, enabled) or failure (set enabled).
    static std::shared_ptr<SystemHotKeySuspension> overPrivateFunctions(
        const PrivateFunctionTable& functions, std::shared_ptr<UserDefaults> defaults);

    // Enables every remembered hot key again. Ids whose re-enabling failed stay
    // remembered for the next attempt; the record goes when none is left.
    void restoreSuspendedHotKeys();

    // The remembered ids; empty when the record is missing or holds anything
    // but integers. Ids outside the 32-bit range are left out.
    std::vector<std::int32_t> suspendedHotKeyIdentifiers() const;

    // Restores first, then disables every enabled symbolic hot key whose key
    // and modifiers equal one of `shortcuts`, writing each id to the record
    // before disabling it so that a crash in between still leaves it restorable.
    void suspendHotKeys(const std::vector<KeyboardShortcut>& shortcuts);

  private:
    // Whether the stored record is an array of integers only.
    bool recordIsReadable() const;
    void storeRecord(const std::vector<std::int32_t>& identifiers);

    Value value_;
    IsEnabled isEnabled_;
    SetEnabled setEnabled_;
    std::shared_ptr<UserDefaults> defaults_;
};

}  // namespace vorsett
