#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IconThemeIndex.h"

namespace vorsett {

// Finds the file of an application's icon the way freedesktop.org icon
// themes are laid out: a desktop entry's "Icon" value names an icon, looked
// up in the user's theme, the themes it inherits from, then "hicolor", then
// the plain pixmaps folders; or it is an absolute path to an image.
//
// A theme is loaded once with its whole inheritance chain and is read-only
// afterwards, so lookups may run on any thread at the same time. Lookups
// touch the file system and belong off the main thread.
class IconTheme {
  public:
    // Where themes and plain pixmaps are looked for, in order.
    struct Folders {
        std::vector<std::filesystem::path> icons;
        std::vector<std::filesystem::path> pixmaps;

        // $XDG_DATA_HOME/icons (by default ~/.local/share/icons), ~/.icons,
        // then "icons" in each folder of $XDG_DATA_DIRS (by default
        // /usr/local/share and /usr/share); the pixmaps folders are
        // "pixmaps" in each folder of $XDG_DATA_DIRS. Relative folders are
        // ignored.
        static Folders standard(const std::map<std::string, std::string>& environment,
                                const std::filesystem::path& home);
    };

    // The theme every other one falls back to.
    static constexpr const char* fallbackThemeName = "hicolor";
    // The file suffixes of icons, in the order they are tried.
    static constexpr const char* suffixes[] = {".png", ".svg", ".xpm"};
    // How deep an inheritance chain is followed; deeper themes are cut off.
    static constexpr std::size_t largestChain = 32;

    // The icon theme the desktop's settings choose: "gtk-icon-theme-name"
    // of the GTK 3 or GTK 4 settings, else the "[Icons] Theme" of KDE's
    // settings (all under $XDG_CONFIG_HOME, by default ~/.config); without
    // one (or with one that is not a plain name), "hicolor".
    static std::string themeNameFromSettings(const std::map<std::string, std::string>& environment,
                                             const std::filesystem::path& home);

    // The largest toolkit settings file read; a larger one chooses nothing.
    static constexpr std::size_t largestSettingsFile = 256 * 1024;
    // The value of `key` in `[group]` of a toolkit settings file's text (the
    // INI form; surrounding blanks and one pair of double quotes dropped);
    // empty when the group or the key is missing.
    static std::string settingsValue(std::string_view text, std::string_view group,
                                     std::string_view key);

    // Loads `themeName` and the themes it inherits from (each once, however
    // the chain loops), then "hicolor". A theme without an index.theme in
    // any icon folder adds nothing.
    static IconTheme load(Folders folders, const std::string& themeName);

    // The file of the icon that `icon` (a desktop entry's "Icon" value)
    // names, at the size nearest `pixels` square pixels; nothing when none
    // is found. An absolute path is taken as it is when it is a readable
    // regular file with an image suffix. A name is first looked for at a
    // size its folder serves as it is, then at the nearest size, theme by
    // theme; a known image suffix on a name is dropped first. A name that
    // holds "/" (other than an absolute path), "..", a NUL or nothing names
    // no icon: outside input is never a path fragment.
    std::optional<std::filesystem::path> find(std::string_view icon, int pixels) const;

    // The themes searched, in order.
    std::vector<std::string> themeNames() const;

    // Whether `name` can name an icon or a theme (see `find`).
    static bool isPlainName(std::string_view name);

  private:
    // A theme folder that exists below one of the icon folders.
    struct Location {
        IconThemeIndex::Directory directory;
        std::vector<std::filesystem::path> folders;
    };
    struct Theme {
        std::string name;
        std::vector<Location> locations;
    };

    std::optional<std::filesystem::path> findInTheme(const Theme& theme, std::string_view name,
                                                     int pixels) const;
    std::optional<std::filesystem::path> findPixmap(std::string_view name) const;

    Folders folders_;
    std::vector<Theme> themes_;
};

}  // namespace vorsett
