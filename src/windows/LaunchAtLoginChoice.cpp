#include "windows/LaunchAtLoginChoice.h"

#include "settings/AppSettings.h"

namespace vorsett {

std::optional<std::string> adoptDesktopLaunchAtLoginChoice(
    const LaunchAtLoginManaging& launchAtLogin, UserDefaults& defaults) {
    const bool stored = defaults.boolForKey(AppSettings::Key::launchAtLogin);
    if (launchAtLogin.isSwitchedOffByUser()) {
        if (!stored) {
            return std::nullopt;
        }
        defaults.set(AppSettings::Key::launchAtLogin, false);
        return "Launch at login was switched off in the desktop's session settings; it stays off";
    }
    if (!stored && launchAtLogin.isEnabled()) {
        defaults.set(AppSettings::Key::launchAtLogin, true);
        return "Launch at login was switched on in the desktop's session settings; it stays on";
    }
    return std::nullopt;
}

bool launchAtLoginShownOn(const LaunchAtLoginManaging& launchAtLogin, UserDefaults& defaults) {
    if (!defaults.boolForKey(AppSettings::Key::completedWelcome)) {
        return defaults.boolForKey(AppSettings::Key::launchAtLogin);
    }
    return launchAtLogin.isEnabled();
}

}  // namespace vorsett
