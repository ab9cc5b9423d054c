#pragma once

#include <cstdint>
#include <memory>

#include "control/ShortcutInterceptor.h"
#include "control/SystemHotKeySuspension.h"
#include "platform/KeyEvent.h"
#include "platform/KeyboardLayout.h"
#include "platform/sim/SimulatedKeyboard.h"
#include "support/ControllerWorld.h"
#include "support/ModifierKeys.h"

namespace vorsett::test {

// The whole switch as the program wires it: the shortcut interceptor reading
// the simulated keyboard, the panel controller, the activator and the window
// tracker over one simulated desktop, in virtual time. Build the desktop, then
// `startSwitcher`, then type.
struct SwitchWorld : ControllerWorld {
    static constexpr std::uint16_t tabKey = 48;

    ScopedInstall<KeyboardLayout> layout{std::make_shared<AnsiKeyboardLayout>()};
    std::shared_ptr<SystemHotKeySuspension> suspension;
    std::shared_ptr<ShortcutInterceptor> interceptor;
    bool started = false;

    SwitchWorld() = default;
    SwitchWorld(const SwitchWorld&) = delete;
    SwitchWorld& operator=(const SwitchWorld&) = delete;
    ~SwitchWorld() {
        if (interceptor) {
            interceptor->stop();
            run();
        }
    }

    // Starts the tracker, builds the controller and starts the interceptor.
    void startSwitcher() {
        make();
        suspension = SystemHotKeySuspension::overPrivateFunctions(
            desktop->privateFunctions()->resolve(), defaults);
        interceptor = ShortcutInterceptor::make({
            controller,
            appSettings,
            nullptr,
            nullptr,
            [](std::int64_t keyCode) { return KeyboardShortcut::keyLabelForKeyCode(keyCode); },
            suspension,
            [this] { return desktop->keyboard().isSecureEventInputEnabled(); },
            [] { return false; },
        });
        started = interceptor->start();
        run();
    }

    void post(KeyEvent::Type type, std::uint16_t keyCode, std::uint64_t flags) {
        KeyEvent event;
        event.type = type;
        event.keyCode = keyCode;
        event.modifierFlags = flags;
        desktop->keyboard().post(event);
    }
    // Command-Tab pressed and Tab let go, Command still held.
    void pressCommandTab() {
        post(KeyEvent::Type::flagsChanged, 0, cmd);
        post(KeyEvent::Type::keyDown, tabKey, cmd);
        post(KeyEvent::Type::keyUp, tabKey, cmd);
        run();
    }
    void releaseCommand() {
        post(KeyEvent::Type::flagsChanged, 0, 0);
        run();
    }
};

}  // namespace vorsett::test
