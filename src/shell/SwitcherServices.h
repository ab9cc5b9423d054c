#pragma once

#include <functional>
#include <optional>

#include "settings/KeyboardShortcut.h"

namespace vorsett {

// The shortcut interception as the shell drives it. Main queue.
class ShortcutInterception {
  public:
    virtual ~ShortcutInterception() = default;
    // True when interception runs afterwards.
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Whether the event tap exists (read under the interceptor's lock).
    virtual bool hasEventTap() const = 0;
    virtual void refreshSecureInputState() = 0;
    virtual void reloadShortcuts() = 0;

    // Gets the shortcut of a key press taken at the event tap, none for
    // Escape; on the main queue.
    using ShortcutCapture = std::function<void(std::optional<KeyboardShortcut>)>;
    // While a shortcut recorder records, the next key press at the tap goes
    // to `capture` instead of the switcher, so chords the switcher or the
    // desktop would act on can be recorded. None ends the route and forgets
    // the key it took.
    virtual void routeShortcutCapture(ShortcutCapture capture) = 0;
};

// The long-lived services of the switcher (window inventory, panel
// controller, shortcut interception, application catalog), made on first use
// and alive until the process ends. The shell starts and stops them; the
// implementation wires them together. Main queue.
class SwitcherServices {
  public:
    virtual ~SwitcherServices() = default;

    // Creates the inventory when needed and starts it.
    virtual void startTracking() = 0;
    // Stops the inventory if it was ever created; creates nothing.
    virtual void stopTracking() = 0;
    virtual void restartAccessibilityTracking() = 0;
    virtual void invalidateInventory() = 0;
    virtual void preloadApplicationCatalog() = 0;

    // The interception, created on first use together with the panel
    // controller it drives. Creating it first enables again every system hot
    // key an earlier run left suspended (after a crash).
    virtual ShortcutInterception& interceptor() = 0;
    // The interception if it was ever created, else null; creates nothing.
    virtual ShortcutInterception* existingInterceptor() = 0;
};

}  // namespace vorsett
