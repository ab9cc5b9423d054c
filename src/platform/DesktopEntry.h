#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// What the program reads of a freedesktop.org desktop entry (a *.desktop
// file), the Linux form of an installed application's bundle.
struct DesktopEntry {
    std::string type;  // "Application", "Link", "Directory", ...
    std::string name;  // localized for the given messages locale when the entry has a translation
    std::optional<std::string> icon;
    bool noDisplay = false;
    bool hidden = false;
    // The command line as written ("Exec"), field codes and all.
    std::optional<std::string> exec;
    // The WM_CLASS its windows carry, when the entry says ("StartupWMClass").
    std::optional<std::string> startupWMClass;

    // The file name of the program "Exec" starts ("xterm" for "/usr/bin/xterm
    // -e top"); empty when there is no Exec line.
    std::string executableName() const;

    // An application the user can see in a launcher: of type Application,
    // neither NoDisplay nor Hidden.
    bool isVisibleApplication() const { return type == "Application" && !noDisplay && !hidden; }

    // Desktop entries are small; anything larger than this is not read.
    static constexpr std::size_t maximumFileSize = 256 * 1024;

    // Parses the text of an entry. A malformed entry (invalid UTF-8, text
    // before the first group, a first group other than "Desktop Entry", a
    // repeated group, a line that is neither a comment, a group nor a
    // key=value pair, a missing Type or Name, a Boolean other than true or
    // false) gives nothing. `messagesLocale` is a POSIX locale name such as
    // "de_DE.UTF-8@euro"; empty or "C" means untranslated.
    static std::optional<DesktopEntry> parse(std::string_view text,
                                             std::string_view messagesLocale);

    // Reads and parses the regular file at `path` (following a symbolic
    // link). Nothing when it can't be read, is larger than
    // `maximumFileSize` or is malformed.
    static std::optional<DesktopEntry> read(const std::filesystem::path& path,
                                            std::string_view messagesLocale);

    // The desktop-file id of an entry at `relativePath` below an applications
    // folder: the path with "/" replaced by "-" ("kde/konsole.desktop" is
    // "kde-konsole.desktop").
    static std::string desktopFileID(const std::filesystem::path& relativePath);

    // The folders that hold desktop entries, in the order that decides which
    // of two entries with the same id counts: $XDG_DATA_HOME/applications
    // (default ~/.local/share/applications), then each absolute folder of
    // $XDG_DATA_DIRS (default /usr/local/share:/usr/share) with
    // "/applications" appended. Relative paths are ignored.
    static std::vector<std::string> applicationFolders(
        const std::map<std::string, std::string>& environment, const std::filesystem::path& home);

    // The locale that selects translated names: LC_ALL, else LC_MESSAGES,
    // else LANG, the first that is set and not empty; empty when none is.
    static std::string currentMessagesLocale();
};

}  // namespace vorsett
