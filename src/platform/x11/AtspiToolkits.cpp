#include "platform/x11/AtspiToolkits.h"

#include <array>
#include <cctype>
#include <optional>

namespace vorsett {

namespace {

constexpr std::string_view separator = " - ";

// The notes Chromium appends to a tab's name, each after " - ": what the tab
// is doing (playing, recording, sharing, connected to a device), what went
// wrong with it, where it is (pinned, in a group, in a split view) and what
// memory it takes.
constexpr std::array<std::string_view, 24> fixedNotes = {
    "Camera and microphone recording",
    "Microphone recording",
    "Camera recording",
    "Tab content shared",
    "Desktop content shared",
    "Video playing in picture-in-picture mode",
    "Audio playing",
    "Audio muted",
    "Bluetooth device connected",
    "Bluetooth scan active",
    "USB device connected",
    "HID device connected",
    "Serial port connected",
    "VR presenting to headset",
    "Network error",
    "Crashed",
    "Permission requested, press F6 to respond",
    "Pinned",
    "Part of unnamed group",
    "Inactive tab",
    "Left view",
    "Right view",
    "Top view",
    "Bottom view",
};

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// An amount of memory as the browser writes it: "22.6 MB", "1,024 KB", "512 B".
bool isMemoryAmount(std::string_view text) {
    std::size_t at = 0;
    if (text.empty() || !isDigit(text[0])) {
        return false;
    }
    while (at < text.size() && (isDigit(text[at]) || text[at] == '.' || text[at] == ',')) {
        ++at;
    }
    if (at < text.size() && text[at] == ' ') {
        ++at;
    }
    static constexpr std::array<std::string_view, 6> units = {"B", "kB", "KB", "MB", "GB", "TB"};
    const std::string_view unit = text.substr(at);
    for (std::string_view known : units) {
        if (unit == known) {
            return true;
        }
    }
    return false;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The name without its last note, when it ends in one and something is
// left before it.
std::optional<std::string_view> withoutLastNote(std::string_view name) {
    for (std::string_view note : fixedNotes) {
        const std::size_t length = separator.size() + note.size();
        if (name.size() > length && endsWith(name, note) &&
            name.substr(name.size() - length, separator.size()) == separator) {
            return name.substr(0, name.size() - length);
        }
    }
    // Notes with a value: "Memory usage - 22.6 MB", "High memory usage -
    // 1.2 GB", "22.6 MB freed up" and "Part of group <the group's name>".
    const std::size_t last = name.rfind(separator);
    if (last == std::string_view::npos || last == 0) {
        return std::nullopt;
    }
    const std::string_view value = name.substr(last + separator.size());
    std::string_view before = name.substr(0, last);
    if (isMemoryAmount(value)) {
        for (std::string_view note :
             {std::string_view("Memory usage"), std::string_view("High memory usage")}) {
            const std::size_t length = separator.size() + note.size();
            if (before.size() > length && endsWith(before, note) &&
                before.substr(before.size() - length, separator.size()) == separator) {
                return before.substr(0, before.size() - length);
            }
        }
    }
    constexpr std::string_view freedUp = " freed up";
    if (endsWith(value, freedUp) &&
        isMemoryAmount(value.substr(0, value.size() - freedUp.size()))) {
        return before;
    }
    // A group's name may hold " - " itself: the note starts at the last
    // " - Part of group " of the name.
    constexpr std::string_view group = " - Part of group ";
    const std::size_t groupAt = name.rfind(group);
    if (groupAt != std::string_view::npos && groupAt > 0 && name.size() > groupAt + group.size()) {
        return name.substr(0, groupAt);
    }
    return std::nullopt;
}

}  // namespace

bool AtspiToolkits::annotatesTabNames(std::string_view toolkitName) {
    return toolkitName == "Chromium";
}

std::string AtspiToolkits::tabTitle(std::string_view name) {
    while (std::optional<std::string_view> shorter = withoutLastNote(name)) {
        name = *shorter;
    }
    return std::string(name);
}

}  // namespace vorsett
