#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/KeyEvent.h"

namespace vorsett {

// One entry of a menu as the program describes it, before a toolkit shows it:
// a separator, or an item with its title, key equivalent, enabled state and
// the action it runs when chosen.
struct MenuItemDescription {
    bool isSeparator = false;
    // Shown as it stands (already localized).
    std::string title;
    // The key the item is also reached by ("," or "q"); empty for none.
    std::string keyEquivalent;
    // Bits of `ModifierFlags` held with the key equivalent.
    std::uint64_t keyEquivalentModifiers = 0;
    bool isEnabled = true;
    // When set, asked again each time a menu that stays built opens, for an
    // item whose state changes while the program runs.
    std::function<bool()> isEnabledNow;
    std::function<void()> action;

    static MenuItemDescription separator() {
        MenuItemDescription item;
        item.isSeparator = true;
        item.isEnabled = false;
        return item;
    }
};

// What the status menu's items do; each runs on the main queue when its item
// is chosen. An empty function makes its item do nothing.
struct StatusMenuActions {
    std::function<void()> showAbout;
    std::function<void()> checkForUpdates;
    std::function<void()> openWhatsNew;
    std::function<void()> showInsights;
    std::function<void()> showWelcome;
    std::function<void()> showSettings;
    std::function<void()> openHelp;
    std::function<void()> sendFeedback;
    std::function<void()> sendCrashReport;
    std::function<void()> quit;
    // Whether a crash report can be sent now: one is saved and none is
    // being shared. Asked when the menu is built, and again when it opens.
    std::function<bool()> crashReportAvailable;
};

// The status menu, which the status item and the overlay's menu button show:
// about, updates and what's new; insights, welcome and settings (⌘,); help,
// feedback and the crash report; quit (⌘Q). Titles are the localized texts
// of their keys. The overlay's button builds a fresh one each time it asks.
std::vector<MenuItemDescription> makeStatusMenu(const StatusMenuActions& actions);

}  // namespace vorsett
