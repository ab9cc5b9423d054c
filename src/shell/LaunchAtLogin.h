#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "windows/LaunchAtLoginManaging.h"

namespace vorsett {

// Launch at login as an XDG autostart entry, "vorsett.desktop" in the
// autostart folder, written and removed atomically. The state is read back
// from the file every time, so a change the desktop's own session settings
// make is seen; an entry they switched off counts as off.
class LaunchAtLoginManager final : public LaunchAtLoginManaging {
  public:
    static constexpr const char* entryFileName = "vorsett.desktop";

    // `autostartDirectory`: "$XDG_CONFIG_HOME/autostart" (or
    // "~/.config/autostart"); `executable`: the program to start, empty when
    // unknown.
    LaunchAtLoginManager(std::filesystem::path autostartDirectory,
                         std::filesystem::path executable);

    // The folder for this process's environment; nothing without a home.
    static std::optional<std::filesystem::path> defaultAutostartDirectory(
        const std::optional<std::string>& configHome, const std::optional<std::string>& home);

    LaunchAtLoginStatus status() const override;
    std::optional<std::string> setEnabled(bool enabled) override;
    // The entry is there but "Hidden=true" or GNOME's
    // "X-GNOME-Autostart-enabled=false" switches it off: what the desktop's
    // session settings write when the user turns the program off there.
    bool isSwitchedOffByUser() const override;

    std::filesystem::path entryPath() const { return autostartDirectory_ / entryFileName; }
    // The entry's text for the executable; nothing when its path cannot be
    // written into an entry (a line break in it).
    static std::optional<std::string> entryText(const std::filesystem::path& executable);

  private:
    // Points the program's own entry at `executable` when it names the
    // program somewhere else; answers a failure's text.
    std::optional<std::string> followRunningExecutable();

    std::filesystem::path autostartDirectory_;
    std::filesystem::path executable_;
};

}  // namespace vorsett
