#include "platform/DesktopEntry.h"

#include <array>
#include <cstdlib>
#include <map>
#include <system_error>
#include <vector>

#include "platform/BoundedFile.h"

namespace vorsett {
namespace {

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (next & 0x3F);
        }
        static constexpr std::array<char32_t, 5> smallest = {0, 0, 0x80, 0x800, 0x10000};
        if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string_view trimmedSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Resolves the escapes of a string value: \s \n \t \r and \\.
std::string unescaped(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            result.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
            case 's':
                result.push_back(' ');
                break;
            case 'n':
                result.push_back('\n');
                break;
            case 't':
                result.push_back('\t');
                break;
            case 'r':
                result.push_back('\r');
                break;
            case '\\':
                result.push_back('\\');
                break;
            default:
                result.push_back('\\');
                result.push_back(value[i]);
                break;
        }
    }
    return result;
}

std::optional<bool> booleanValue(const std::map<std::string, std::string, std::less<>>& keys,
                                 std::string_view key, bool& malformed) {
    const auto found = keys.find(key);
    if (found == keys.end()) {
        return std::nullopt;
    }
    if (found->second == "true") {
        return true;
    }
    if (found->second == "false") {
        return false;
    }
    malformed = true;
    return std::nullopt;
}

// The keys to try for a localized value, most specific first, following the
// matching rules of the desktop entry format: lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER, lang, then the untranslated key.
std::vector<std::string> localizedKeys(std::string_view key, std::string_view locale) {
    std::vector<std::string> result;
    std::string_view modifier;
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (const auto dot = locale.find('.'); dot != std::string_view::npos) {
        locale = locale.substr(0, dot);
    }
    std::string_view language = locale;
    std::string_view country;
    if (const auto underscore = locale.find('_'); underscore != std::string_view::npos) {
        language = locale.substr(0, underscore);
        country = locale.substr(underscore + 1);
    }
    const auto make = [&](std::string_view tag) {
        return std::string(key) + "[" + std::string(tag) + "]";
    };
    if (!language.empty() && language != "C" && language != "POSIX") {
        const std::string languageCountry =
            country.empty() ? std::string() : std::string(language) + "_" + std::string(country);
        if (!country.empty() && !modifier.empty()) {
            result.push_back(make(languageCountry + "@" + std::string(modifier)));
        }
        if (!country.empty()) {
            result.push_back(make(languageCountry));
        }
        if (!modifier.empty()) {
            result.push_back(make(std::string(language) + "@" + std::string(modifier)));
        }
        result.push_back(make(language));
    }
    result.emplace_back(key);
    return result;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text,
                                                std::string_view messagesLocale) {
    if (!isValidUtf8(text)) {
        return std::nullopt;
    }
    std::map<std::string, std::string, std::less<>> keys;
    std::vector<std::string> groups;
    bool inMainGroup = false;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        line = trimmedSpaces(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') {
                return std::nullopt;
            }
            std::string group(line.substr(1, line.size() - 2));
            for (const auto& seen : groups) {
                if (seen == group) {
                    return std::nullopt;
                }
            }
            if (groups.empty() && group != "Desktop Entry") {
                return std::nullopt;
            }
            inMainGroup = groups.empty();
            groups.push_back(std::move(group));
            continue;
        }
        const auto equals = line.find('=');
        if (groups.empty() || equals == std::string_view::npos || equals == 0) {
            return std::nullopt;
        }
        if (!inMainGroup) {
            continue;
        }
        const std::string_view key = trimmedSpaces(line.substr(0, equals));
        const std::string_view value = trimmedSpaces(line.substr(equals + 1));
        // A key given twice keeps its first value.
        keys.try_emplace(std::string(key), std::string(value));
    }
    if (groups.empty()) {
        return std::nullopt;
    }

    DesktopEntry entry;
    const auto type = keys.find("Type");
    if (type == keys.end() || type->second.empty()) {
        return std::nullopt;
    }
    entry.type = type->second;
    // The untranslated name is required, so that an entry is read or refused alike in every
    // language; an empty translation counts as none, and the next less specific key is taken.
    if (const auto untranslated = keys.find("Name");
        untranslated == keys.end() || unescaped(untranslated->second).empty()) {
        return std::nullopt;
    }
    for (const auto& key : localizedKeys("Name", messagesLocale)) {
        if (const auto found = keys.find(key); found != keys.end() && !found->second.empty()) {
            entry.name = unescaped(found->second);
            break;
        }
    }
    for (const auto& key : localizedKeys("Icon", messagesLocale)) {
        if (const auto found = keys.find(key); found != keys.end() && !found->second.empty()) {
            entry.icon = unescaped(found->second);
            break;
        }
    }
    if (const auto found = keys.find("Exec"); found != keys.end() && !found->second.empty()) {
        entry.exec = unescaped(found->second);
    }
    if (const auto found = keys.find("StartupWMClass");
        found != keys.end() && !found->second.empty()) {
        entry.startupWMClass = unescaped(found->second);
    }
    bool malformed = false;
    entry.noDisplay = booleanValue(keys, "NoDisplay", malformed).value_or(false);
    entry.hidden = booleanValue(keys, "Hidden", malformed).value_or(false);
    if (malformed) {
        return std::nullopt;
    }
    return entry;
}

std::string DesktopEntry::executableName() const {
    if (!exec) {
        return {};
    }
    // The program is the first word; it may be quoted to hold spaces.
    std::string_view line = *exec;
    std::string program;
    if (!line.empty() && line.front() == '"') {
        const auto close = line.find('"', 1);
        program =
            std::string(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
    } else {
        program = std::string(line.substr(0, line.find(' ')));
    }
    return std::filesystem::path(program).filename().string();
}

std::vector<std::string> DesktopEntry::applicationFolders(
    const std::map<std::string, std::string>& environment, const std::filesystem::path& home) {
    const auto value = [&](const std::string& name) -> std::string {
        const auto found = environment.find(name);
        return found == environment.end() ? std::string() : found->second;
    };
    std::vector<std::string> roots;
    std::filesystem::path dataHome = value("XDG_DATA_HOME");
    if (dataHome.empty() || !dataHome.is_absolute()) {
        dataHome = home / ".local" / "share";
    }
    roots.push_back((dataHome / "applications").lexically_normal().string());
    std::string dataDirs = value("XDG_DATA_DIRS");
    if (dataDirs.empty()) {
        dataDirs = "/usr/local/share/:/usr/share/";
    }
    std::string_view rest = dataDirs;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::filesystem::path folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.is_absolute()) {
            roots.push_back((folder / "applications").lexically_normal().string());
        }
    }
    return roots;
}

std::optional<DesktopEntry> DesktopEntry::read(const std::filesystem::path& path,
                                               std::string_view messagesLocale) {
    std::optional<std::string> text = readBoundedFile(path, maximumFileSize);
    if (!text) {
        return std::nullopt;
    }
    return parse(*text, messagesLocale);
}

std::string DesktopEntry::desktopFileID(const std::filesystem::path& relativePath) {
    std::string id;
    for (const auto& component : relativePath.lexically_normal()) {
        if (!id.empty()) {
            id.push_back('-');
        }
        id += component.string();
    }
    return id;
}

std::string DesktopEntry::currentMessagesLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

}  // namespace vorsett
