#pragma once

#include <optional>
#include <string>

#include "platform/UserDefaults.h"
#include "windows/LaunchAtLoginManaging.h"

namespace vorsett {

// The stored "start at login" choice against the login item itself, the one
// rule the shell and both windows go by. Main queue.

// What the desktop's own session settings did to the login item stands: an
// entry switched off there makes the stored choice off, and an entry that
// starts the program makes it on (the program removes its entry when the
// user turns it off here, so such an entry is the desktop's doing). Answers a
// sentence for the log when the stored choice changed.
std::optional<std::string> adoptDesktopLaunchAtLoginChoice(
    const LaunchAtLoginManaging& launchAtLogin, UserDefaults& defaults);

// What "Start at login" shows, in the welcome and in the settings alike:
// until the welcome is completed, the choice it will apply then; after, whether
// the login item is on.
bool launchAtLoginShownOn(const LaunchAtLoginManaging& launchAtLogin, UserDefaults& defaults);

}  // namespace vorsett
