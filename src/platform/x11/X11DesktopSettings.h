#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/x11/X11Connection.h"

namespace vorsett {

// The settings an X11 desktop's settings daemon publishes to every client
// (the XSETTINGS protocol: a manager window that owns the selection
// "_XSETTINGS_S<screen>" and holds them in its "_XSETTINGS_SETTINGS"
// property). GNOME, Xfce, MATE and Cinnamon publish the user's icon theme
// there as "Net/IconThemeName".
class X11DesktopSettings {
  public:
    // "Net/IconThemeName" of the running settings daemon; nothing when no
    // daemon runs or it publishes none.
    static std::optional<std::string> publishedIconThemeName(X11Connection& connection);

    // The icon theme to use: the daemon's when it publishes a plain name,
    // else the one the settings files choose (see
    // `IconTheme::themeNameFromSettings`).
    static std::string iconThemeName(X11Connection& connection,
                                     const std::map<std::string, std::string>& environment,
                                     const std::filesystem::path& home);
};

}  // namespace vorsett
