#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "windows/SoftwareUpdating.h"

namespace vorsett {

// How this copy of the program came to be where it runs, as far as the place
// of its executable tells.
enum class Installation {
    // In a build folder of a checkout of the sources (its CMakeCache.txt is
    // beside the executable).
    buildFolder,
    // In /usr/bin, where a distribution's packages put programs.
    systemPrefix,
    // In the bin folder of another prefix, with the program's own files
    // installed beside it (/usr/local, ~/.local, /opt/...).
    otherPrefix,
    // Anything else: copied somewhere by hand, or unreadable.
    unknown,
};

struct InstallationPlace {
    Installation kind = Installation::unknown;
    // The build folder or the prefix; the executable's folder when unknown.
    std::filesystem::path folder;
};

// Where `executable` was installed from, reading only the file system.
InstallationPlace installationOf(const std::filesystem::path& executable);

// What a check for updates tells the user for this place: the program has no
// updater of its own, so it says what updates a copy installed this way.
std::string updateAdvice(const InstallationPlace& place);

// The program downloads nothing and never checks by itself: a check asked
// for tells the user plainly how this copy is updated.
class SoftwareUpdater final : public SoftwareUpdating {
  public:
    // Shows a title and a message to the user.
    using Inform = std::function<void(const std::string& title, const std::string& message)>;

    // `executable` is the running program's file; by default the one the
    // process runs.
    explicit SoftwareUpdater(Inform inform,
                             std::optional<std::filesystem::path> executable = std::nullopt);

    // Starts the updater once; there is nothing to schedule, so it only
    // notes that it started.
    void start();
    bool hasStarted() const { return started_; }

    // Always false: nothing would be checked.
    bool automaticallyChecksForUpdates() const override { return false; }
    // The program cannot check by itself, so the switch stays off.
    void setAutomaticallyChecksForUpdates(bool) override {}
    void checkForUpdates() override;

  private:
    Inform inform_;
    std::optional<std::filesystem::path> executable_;
    bool started_ = false;
};

}  // namespace vorsett
