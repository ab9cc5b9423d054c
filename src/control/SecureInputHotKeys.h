#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "control/OpeningShortcut.h"
#include "platform/HotKeys.h"

namespace vorsett {

// Secure Event Input keeps key events away from the event tap, so the opening
// shortcuts are also registered as system hot keys; each press reaches
// `onPress` on the main queue. Main queue only.
class SecureInputHotKeys : public std::enable_shared_from_this<SecureInputHotKeys> {
  public:
    // The four-character code "VSHK" that marks our hot keys.
    static constexpr std::uint32_t signature = 0x5653484B;

    static std::shared_ptr<SecureInputHotKeys> make(std::function<void(OpeningShortcut)> onPress);
    ~SecureInputHotKeys();
    SecureInputHotKeys(const SecureInputHotKeys&) = delete;
    SecureInputHotKeys& operator=(const SecureInputHotKeys&) = delete;

    // Replaces the registrations with one hot key per entry; a combination
    // the system refuses, or a key code that does not fit the service's
    // 32-bit field, has no hot key.
    void registerShortcuts(const OpeningShortcutTable& shortcuts);
    void unregisterAll();

    std::size_t registrationCount() const { return registrations_.size(); }

    // The service's modifier bits of a shortcut's modifier flags.
    static std::uint32_t hotKeyModifiers(std::uint64_t modifierRawValue);

  private:
    explicit SecureInputHotKeys(std::function<void(OpeningShortcut)> onPress);
    std::int32_t handlePress(const std::optional<HotKeyID>& pressed);

    std::function<void(OpeningShortcut)> onPress_;
    std::optional<HotKeys::HandlerToken> handler_;
    std::vector<HotKeys::Registration> registrations_;
};

}  // namespace vorsett
