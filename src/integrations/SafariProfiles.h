#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "inventory/WindowProfile.h"
#include "platform/Accessibility.h"
#include "platform/SystemIdentifiers.h"
#include "settings/AppSettings.h"

namespace vorsett {

inline constexpr const char* safariBundleIdentifier = "com.apple.Safari";

// What a Safari window's toolbar tells about its profile.
struct SafariToolbarRead {
    bool hasSidebarButton = false;
    bool hasNewTabGroupButton = false;
    // The tab-group picker's identifier, which carries the profile's name and symbol.
    std::optional<std::string> pickerIdentifier;

    struct Profile {
        std::string name;
        std::optional<std::string> symbolName;
        friend bool operator==(const Profile&, const Profile&) = default;
    };
    // The profile the picker names; absent without a picker or a profile name in it.
    std::optional<Profile> profile() const;

    friend bool operator==(const SafariToolbarRead&, const SafariToolbarRead&) = default;
};

// Where the tracker remembers which symbol belongs to which Safari profile across launches.
struct SafariProfileStorage {
    std::function<bool()> showsIcons;
    std::function<std::map<std::string, std::string>()> symbols;
    std::function<void(const std::string& profile, const std::string& symbol)> storeSymbol;

    // Storage that shows icons and remembers nothing.
    static SafariProfileStorage transient();
    // Storage over the settings: "showsSafariProfileIcons" and "safariProfileSymbols".
    static SafariProfileStorage over(std::shared_ptr<AppSettings> settings);
};

// The query items of an identifier written like a relative address with a query, the first
// of a repeated name winning; absent when it does not parse or has no query.
std::optional<std::map<std::string, std::string>> safariQueryItems(const std::string& identifier);

// The profile names in the identifiers of the new-window submenu's items, in menu order;
// empty unless there are at least two.
std::vector<std::string> safariProfileNamesFromMenuIdentifiers(
    const std::vector<std::string>& identifiers);

// The profile names of a Safari process from its File menu; absent when the menu is not
// found.
std::optional<std::vector<std::string>> readSafariProfiles(ProcessIdentifier processIdentifier);
// The toolbar of a window; absent when the window has none.
std::optional<SafariToolbarRead> readSafariToolbar(const AXElement& window);
// Whether the window shows the locked screen of a private window.
bool isLockedSafariPrivateWindow(const AXElement& window);

// The symbol names a profile may carry as its icon. A profile's icon name comes from
// another application, so it is only ever looked up here, never used as a name as it is.
std::optional<std::string> safariProfileSymbol(const std::string& iconName);

}  // namespace vorsett
