#include "shell/LaunchAtLogin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <utility>

#include "platform/DesktopEntry.h"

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

std::optional<std::string> writeAtomically(const std::filesystem::path& path,
                                           const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return "cannot create " + path.parent_path().string() + ": " + error.message();
    }
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + std::to_string(::getpid());
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return "cannot write " + temporary.string() + ": " + std::strerror(errno);
    }
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    const int saved = errno;
    ok = ok && ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(ok ? errno : saved);
        std::filesystem::remove(temporary, error);
        return "cannot write " + path.string() + ": " + reason;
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
            return std::nullopt;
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

}  // namespace vorsett
