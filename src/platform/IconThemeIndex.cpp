#include "platform/IconThemeIndex.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "platform/BoundedFile.h"

namespace vorsett {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> commaList(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const auto comma = text.find(',');
        std::string_view item = trimmed(text.substr(0, comma));
        if (!item.empty()) {
            items.emplace_back(item);
        }
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return items;
}

std::optional<int> number(const std::map<std::string, std::string>& keys, const char* name) {
    const auto found = keys.find(name);
    if (found == keys.end()) {
        return std::nullopt;
    }
    int value = 0;
    const std::string& text = found->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool sane(int size) {
    return size >= 1 && size <= IconThemeIndex::largestSize;
}

// A folder inside the theme: relative, without a step up or a empty part.
bool staysInsideTheme(const std::string& path) {
    const std::filesystem::path folder(path);
    if (folder.empty() || folder.is_absolute() || path.find('\0') != std::string::npos) {
        return false;
    }
    for (const auto& part : folder) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

using Groups = std::map<std::string, std::map<std::string, std::string>>;

// Groups and their keys; the first of a repeated key counts, comments and
// lines that are not key=value pairs are passed over.
Groups groupsOf(std::string_view text) {
    Groups groups;
    std::map<std::string, std::string>* current = nullptr;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = trimmed(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            current = &groups[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        const auto equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos) {
            continue;
        }
        current->emplace(std::string(trimmed(line.substr(0, equals))),
                         std::string(trimmed(line.substr(equals + 1))));
    }
    return groups;
}

}  // namespace

bool IconThemeIndex::Directory::matches(int pixels) const {
    switch (type) {
        case DirectoryType::fixed:
            return size * scale == pixels;
        case DirectoryType::scalable:
            return minimumSize * scale <= pixels && pixels <= maximumSize * scale;
        case DirectoryType::threshold:
            return (size - threshold) * scale <= pixels && pixels <= (size + threshold) * scale;
    }
    return false;
}

int IconThemeIndex::Directory::distance(int pixels) const {
    int smallest = size * scale;
    int largest = size * scale;
    if (type == DirectoryType::scalable) {
        smallest = minimumSize * scale;
        largest = maximumSize * scale;
    } else if (type == DirectoryType::threshold) {
        smallest = (size - threshold) * scale;
        largest = (size + threshold) * scale;
    }
    if (pixels < smallest) {
        return smallest - pixels;
    }
    if (pixels > largest) {
        return pixels - largest;
    }
    return 0;
}

std::optional<IconThemeIndex> IconThemeIndex::parse(std::string_view text) {
    const Groups groups = groupsOf(text);
    const auto theme = groups.find("Icon Theme");
    if (theme == groups.end()) {
        return std::nullopt;
    }
    IconThemeIndex index;
    const auto value = [&](const char* key) -> std::string_view {
        const auto found = theme->second.find(key);
        return found == theme->second.end() ? std::string_view() : found->second;
    };
    index.inherits = commaList(value("Inherits"));
    std::vector<std::string> listed = commaList(value("Directories"));
    for (std::string& scaled : commaList(value("ScaledDirectories"))) {
        listed.push_back(std::move(scaled));
    }
    std::set<std::string> seen;
    for (const std::string& path : listed) {
        const auto group = groups.find(path);
        if (group == groups.end() || !staysInsideTheme(path) || !seen.insert(path).second) {
            continue;
        }
        const auto& keys = group->second;
        Directory directory;
        directory.path = path;
        const std::optional<int> size = number(keys, "Size");
        if (!size || !sane(*size)) {
            continue;
        }
        directory.size = *size;
        directory.scale = number(keys, "Scale").value_or(1);
        directory.minimumSize = number(keys, "MinSize").value_or(*size);
        directory.maximumSize = number(keys, "MaxSize").value_or(*size);
        directory.threshold = number(keys, "Threshold").value_or(2);
        if (!sane(directory.scale) || directory.scale > 16 || !sane(directory.minimumSize) ||
            !sane(directory.maximumSize) || directory.threshold < 0 ||
            directory.threshold > largestSize) {
            continue;
        }
        const auto type = keys.find("Type");
        const std::string typeName = type == keys.end() ? "Threshold" : type->second;
        if (typeName == "Fixed") {
            directory.type = DirectoryType::fixed;
        } else if (typeName == "Scalable") {
            directory.type = DirectoryType::scalable;
        } else if (typeName == "Threshold") {
            directory.type = DirectoryType::threshold;
        } else {
            continue;
        }
        index.directories.push_back(std::move(directory));
    }
    return index;
}

std::optional<IconThemeIndex> IconThemeIndex::read(const std::filesystem::path& path) {
    std::optional<std::string> text = readBoundedFile(path, maximumFileSize);
    if (!text) {
        return std::nullopt;
    }
    return parse(*text);
}

}  // namespace vorsett
