#include "shell/LaunchAtLogin.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/DesktopEntry.h"
#include "platform/FileReplacement.h"

namespace vorsett {

namespace {

// One argument of an Exec line: quoted, with the characters that keep a
// meaning inside quotes escaped, then the field codes' percent doubled, then
// backslashes doubled once more because the key file unescapes its values.
std::string execArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted.push_back('\\');
        }
        quoted.push_back(c);
    }
    quoted.push_back('"');
    std::string value;
    for (char c : quoted) {
        if (c == '%') {
            value += "%%";
        } else if (c == '\\') {
            value += "\\\\";
        } else {
            value.push_back(c);
        }
    }
    return value;
}

// The entry is replaced whole, never half written. An entry that is a link
// (kept in a dotfiles folder) stays a link and the file it leads to gets the
// new text, as the settings file does; the entry keeps its permissions.
std::optional<std::string> writeAtomically(const std::filesystem::path& path,
                                           const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return "cannot create " + path.parent_path().string() + ": " + error.message();
    }
    if (std::optional<int> failed = replaceFileAtomically(path, text, 0644)) {
        return "cannot write " + path.string() + ": " + std::strerror(*failed);
    }
    return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// GNOME's own switch for an autostart entry, which the entry reader does
// not keep: "X-GNOME-Autostart-enabled=false" in the entry's main group.
bool autostartSwitchedOff(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(file, line)) {
        const std::string_view text = trimmed(line);
        if (!text.empty() && text.front() == '[') {
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = text.find('=');
        if (inMainGroup && equals != std::string_view::npos &&
            trimmed(text.substr(0, equals)) == "X-GNOME-Autostart-enabled" &&
            trimmed(text.substr(equals + 1)) == "false") {
            return true;
        }
    }
    return false;
}

// The one program an Exec value starts with no arguments, as `execArgument`
// writes it (less the key file's escaping, which the entry reader undoes) or
// as a single plain word; nothing for anything else (arguments, field codes,
// a shell line), which only a person writes.
std::optional<std::filesystem::path> soleProgram(std::string_view exec) {
    std::string program;
    if (exec.size() >= 2 && exec.front() == '"' && exec.back() == '"') {
        for (std::size_t i = 1; i + 1 < exec.size(); ++i) {
            char c = exec[i];
            if (c == '\\' && i + 2 < exec.size()) {
                c = exec[++i];
            } else if (c == '"') {
                return std::nullopt;
            }
            program.push_back(c);
        }
    } else if (exec.find_first_of(" \t\"'\\`$") == std::string_view::npos) {
        program = std::string(exec);
    } else {
        return std::nullopt;
    }
    // Field codes: a doubled percent is one, any other is not a plain program.
    std::string plain;
    for (std::size_t i = 0; i < program.size(); ++i) {
        if (program[i] == '%') {
            if (i + 1 >= program.size() || program[i + 1] != '%') {
                return std::nullopt;
            }
            ++i;
        }
        plain.push_back(program[i]);
    }
    if (plain.empty() || plain.front() != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(plain);
}

// The entry's text with the Exec line of its main group replaced; nothing
// when it has none.
std::optional<std::string> withExecLine(const std::string& text, const std::string& execLine) {
    std::string result;
    bool inMainGroup = false;
    bool replaced = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        const std::string_view content = trimmed(line.substr(0, line.find('\n')));
        if (!content.empty() && content.front() == '[') {
            inMainGroup = content == "[Desktop Entry]";
        }
        const std::size_t equals = content.find('=');
        if (inMainGroup && !replaced && equals != std::string_view::npos &&
            trimmed(content.substr(0, equals)) == "Exec") {
            result += execLine + "\n";
            replaced = true;
        } else {
            result += line;
        }
        start = end;
    }
    return replaced ? std::optional(result) : std::nullopt;
}

std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

LaunchAtLoginManager::LaunchAtLoginManager(std::filesystem::path autostartDirectory,
                                           std::filesystem::path executable)
    : autostartDirectory_(std::move(autostartDirectory)), executable_(std::move(executable)) {}

std::optional<std::filesystem::path> LaunchAtLoginManager::defaultAutostartDirectory(
    const std::optional<std::string>& configHome, const std::optional<std::string>& home) {
    // XDG base directories ignore a relative XDG_CONFIG_HOME.
    if (configHome && !configHome->empty() && configHome->front() == '/') {
        return std::filesystem::path(*configHome) / "autostart";
    }
    if (home && !home->empty()) {
        return std::filesystem::path(*home) / ".config" / "autostart";
    }
    return std::nullopt;
}

std::optional<std::string> LaunchAtLoginManager::entryText(
    const std::filesystem::path& executable) {
    const std::string path = executable.string();
    if (path.empty() || path.find_first_of("\n\r") != std::string::npos) {
        return std::nullopt;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vorsett\n"
           "Comment=Keyboard-driven window switcher\n"
           "Exec=" +
           execArgument(path) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

LaunchAtLoginStatus LaunchAtLoginManager::status() const {
    if (!entryText(executable_)) {
        return LaunchAtLoginStatus::unavailable;
    }
    std::optional<DesktopEntry> entry = DesktopEntry::read(entryPath(), "");
    if (!entry || isSwitchedOffByUser()) {
        return LaunchAtLoginStatus::disabled;
    }
    return LaunchAtLoginStatus::enabled;
}

bool LaunchAtLoginManager::isSwitchedOffByUser() const {
    std::optional<DesktopEntry> entry = DesktopEntry::read(entryPath(), "");
    return entry && (entry->hidden || autostartSwitchedOff(entryPath()));
}

std::optional<std::string> LaunchAtLoginManager::setEnabled(bool enabled) {
    const LaunchAtLoginStatus current = status();
    const bool isOn =
        current == LaunchAtLoginStatus::enabled || current == LaunchAtLoginStatus::requiresApproval;
    if (enabled) {
        if (isOn) {
            return followRunningExecutable();
        }
        std::optional<std::string> text = entryText(executable_);
        if (!text) {
            return std::string("the program's location cannot be written into an autostart entry");
        }
        return writeAtomically(entryPath(), *text);
    }
    if (!isOn) {
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::remove(entryPath(), error);
    if (error) {
        return "cannot remove " + entryPath().string() + ": " + error.message();
    }
    return std::nullopt;
}

std::optional<std::string> LaunchAtLoginManager::followRunningExecutable() {
    // The program moves: a checkout run from its build folder, then an
    // install, or a prefix that changed. An entry the program wrote for an
    // earlier location starts nothing once that location is gone, so it is
    // pointed at the program that runs now. An entry a person wrote (a
    // wrapper, arguments, another program) is theirs and stays as it is.
    std::optional<DesktopEntry> entry = DesktopEntry::read(entryPath(), "");
    if (!entry || !entry->exec || executable_.empty()) {
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> named = soleProgram(*entry->exec);
    if (!named || *named == executable_ || named->filename() != executable_.filename()) {
        return std::nullopt;
    }
    const std::optional<std::string> text = readText(entryPath());
    const std::optional<std::string> ours = entryText(executable_);
    if (!text || !ours) {
        return std::nullopt;
    }
    // Only the Exec line changes: whatever else the entry holds (the
    // desktop's own switches, a person's additions) is kept.
    const std::optional<std::string> updated =
        withExecLine(*text, "Exec=" + execArgument(executable_.string()));
    if (!updated) {
        return std::nullopt;
    }
    return writeAtomically(entryPath(), *updated);
}

}  // namespace vorsett
