#include "platform/IconTheme.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <set>

#include "platform/BoundedFile.h"

namespace vorsett {

namespace {

std::string environmentValue(const std::map<std::string, std::string>& environment,
                             const std::string& name) {
    const auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
}

std::vector<std::filesystem::path> dataDirectories(
    const std::map<std::string, std::string>& environment) {
    std::string dataDirs = environmentValue(environment, "XDG_DATA_DIRS");
    if (dataDirs.empty()) {
        dataDirs = "/usr/local/share/:/usr/share/";
    }
    std::vector<std::filesystem::path> folders;
    std::string_view rest = dataDirs;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::filesystem::path folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.is_absolute()) {
            folders.push_back(folder.lexically_normal());
        }
    }
    return folders;
}

std::filesystem::path baseDirectory(const std::map<std::string, std::string>& environment,
                                    const char* variable, const std::filesystem::path& fallback) {
    std::filesystem::path folder = environmentValue(environment, variable);
    if (folder.empty() || !folder.is_absolute()) {
        folder = fallback;
    }
    return folder.lexically_normal();
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && !error;
}

std::string lowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return result;
}

bool hasIconSuffix(std::string_view name) {
    const std::string lower = lowercased(name);
    return std::any_of(std::begin(IconTheme::suffixes), std::end(IconTheme::suffixes),
                       [&](const char* suffix) { return lower.ends_with(suffix); });
}

// The value of `key` in `group` of a small settings file in the INI form;
// empty when the file, the group or the key is missing, or when the file is
// not a regular file of at most `IconTheme::largestSettingsFile` bytes.
std::string settingsFileValue(const std::filesystem::path& file, std::string_view group,
                              std::string_view key) {
    const std::optional<std::string> text = readBoundedFile(file, IconTheme::largestSettingsFile);
    return text ? IconTheme::settingsValue(*text, group, key) : std::string();
}

}  // namespace

std::string IconTheme::settingsValue(std::string_view text, std::string_view group,
                                     std::string_view key) {
    const auto trim = [](std::string_view part) {
        const auto first = part.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) {
            return std::string_view();
        }
        return part.substr(first, part.find_last_not_of(" \t\r") - first + 1);
    };
    std::string_view currentGroup;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view line = trim(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            currentGroup = line.substr(1, line.size() - 2);
            continue;
        }
        const auto equals = line.find('=');
        if (currentGroup != group || equals == std::string_view::npos ||
            trim(line.substr(0, equals)) != key) {
            continue;
        }
        std::string_view value = trim(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return {};
}

IconTheme::Folders IconTheme::Folders::standard(
    const std::map<std::string, std::string>& environment, const std::filesystem::path& home) {
    Folders folders;
    folders.icons.push_back(baseDirectory(environment, "XDG_DATA_HOME", home / ".local" / "share") /
                            "icons");
    folders.icons.push_back((home / ".icons").lexically_normal());
    for (const std::filesystem::path& data : dataDirectories(environment)) {
        folders.icons.push_back(data / "icons");
        folders.pixmaps.push_back(data / "pixmaps");
    }
    return folders;
}

std::string IconTheme::themeNameFromSettings(const std::map<std::string, std::string>& environment,
                                             const std::filesystem::path& home) {
    const std::filesystem::path config =
        baseDirectory(environment, "XDG_CONFIG_HOME", home / ".config");
    for (const char* gtk : {"gtk-3.0", "gtk-4.0"}) {
        std::string name =
            settingsFileValue(config / gtk / "settings.ini", "Settings", "gtk-icon-theme-name");
        if (isPlainName(name)) {
            return name;
        }
    }
    std::string name = settingsFileValue(config / "kdeglobals", "Icons", "Theme");
    return isPlainName(name) ? name : fallbackThemeName;
}

bool IconTheme::isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
           name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

IconTheme IconTheme::load(Folders folders, const std::string& themeName) {
    IconTheme theme;
    theme.folders_ = std::move(folders);
    std::set<std::string> visited;
    // Depth first, parents in the order listed, each theme once: a theme met
    // again adds nothing it did not add the first time, so a loop ends here.
    std::function<void(const std::string&, std::size_t)> visit = [&](const std::string& name,
                                                                     std::size_t depth) {
        if (!isPlainName(name) || depth >= largestChain || visited.size() >= largestChain ||
            !visited.insert(name).second) {
            return;
        }
        std::optional<IconThemeIndex> index;
        for (const std::filesystem::path& folder : theme.folders_.icons) {
            index = IconThemeIndex::read(folder / name / "index.theme");
            if (index) {
                break;
            }
        }
        if (!index) {
            return;
        }
        Theme loaded{name, {}};
        for (const IconThemeIndex::Directory& directory : index->directories) {
            Location location{directory, {}};
            for (const std::filesystem::path& folder : theme.folders_.icons) {
                std::filesystem::path candidate = folder / name / directory.path;
                std::error_code error;
                if (std::filesystem::is_directory(candidate, error) && !error) {
                    location.folders.push_back(std::move(candidate));
                }
            }
            if (!location.folders.empty()) {
                loaded.locations.push_back(std::move(location));
            }
        }
        theme.themes_.push_back(std::move(loaded));
        for (const std::string& parent : index->inherits) {
            visit(parent, depth + 1);
        }
    };
    visit(themeName, 0);
    visit(fallbackThemeName, 0);
    return theme;
}

std::vector<std::string> IconTheme::themeNames() const {
    std::vector<std::string> names;
    for (const Theme& theme : themes_) {
        names.push_back(theme.name);
    }
    return names;
}

std::optional<std::filesystem::path> IconTheme::find(std::string_view icon, int pixels) const {
    if (pixels < 1 || icon.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    if (!icon.empty() && icon.front() == '/') {
        const std::filesystem::path path(icon);
        if (hasIconSuffix(icon) && isRegularFile(path) && ::access(path.c_str(), R_OK) == 0) {
            return path;
        }
        return std::nullopt;
    }
    // Entries in the wild often name their icon with its suffix.
    std::string_view name = icon;
    for (const char* suffix : suffixes) {
        if (name.ends_with(suffix)) {
            name.remove_suffix(std::string_view(suffix).size());
            break;
        }
    }
    if (!isPlainName(name)) {
        return std::nullopt;
    }
    for (const Theme& theme : themes_) {
        if (auto found = findInTheme(theme, name, pixels)) {
            return found;
        }
    }
    return findPixmap(name);
}

std::optional<std::filesystem::path> IconTheme::findInTheme(const Theme& theme,
                                                            std::string_view name,
                                                            int pixels) const {
    const auto fileIn = [&](const Location& location) -> std::optional<std::filesystem::path> {
        for (const std::filesystem::path& folder : location.folders) {
            for (const char* suffix : suffixes) {
                std::filesystem::path candidate = folder / (std::string(name) + suffix);
                if (isRegularFile(candidate)) {
                    return candidate;
                }
            }
        }
        return std::nullopt;
    };
    for (const Location& location : theme.locations) {
        if (location.directory.matches(pixels)) {
            if (auto found = fileIn(location)) {
                return found;
            }
        }
    }
    // No folder serves the size as it is: the nearest one does, the first
    // listed among equally near ones.
    std::optional<std::filesystem::path> nearest;
    int nearestDistance = INT_MAX;
    for (const Location& location : theme.locations) {
        const int distance = location.directory.distance(pixels);
        if (distance == 0 || distance >= nearestDistance) {
            continue;
        }
        if (auto found = fileIn(location)) {
            nearest = std::move(found);
            nearestDistance = distance;
        }
    }
    return nearest;
}

std::optional<std::filesystem::path> IconTheme::findPixmap(std::string_view name) const {
    for (const std::filesystem::path& folder : folders_.pixmaps) {
        for (const char* suffix : suffixes) {
            std::filesystem::path candidate = folder / (std::string(name) + suffix);
            if (isRegularFile(candidate)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

}  // namespace vorsett
