#include "platform/x11/X11DesktopSettings.h"

#include <cstdlib>

#include "platform/IconTheme.h"
#include "platform/x11/X11PropertyDecoding.h"

namespace vorsett {

std::optional<std::string> X11DesktopSettings::publishedIconThemeName(X11Connection& connection) {
    xcb_connection_t* raw = connection.raw();
    const xcb_atom_t selection =
        connection.atom("_XSETTINGS_S" + std::to_string(connection.screenNumber()));
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(raw, xcb_get_selection_owner(raw, selection), nullptr);
    if (reply == nullptr) {
        return std::nullopt;
    }
    const xcb_window_t owner = reply->owner;
    std::free(reply);
    if (owner == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    const xcb_atom_t property = connection.atom("_XSETTINGS_SETTINGS");
    std::optional<std::string> data = connection.bytes(owner, property, property);
    if (!data) {
        return std::nullopt;
    }
    std::map<std::string, std::string> strings = decodeXSettingsStrings(*data);
    const auto found = strings.find("Net/IconThemeName");
    if (found == strings.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string X11DesktopSettings::iconThemeName(X11Connection& connection,
                                              const std::map<std::string, std::string>& environment,
                                              const std::filesystem::path& home) {
    if (std::optional<std::string> published = publishedIconThemeName(connection);
        published && IconTheme::isPlainName(*published)) {
        return *published;
    }
    return IconTheme::themeNameFromSettings(environment, home);
}

}  // namespace vorsett
