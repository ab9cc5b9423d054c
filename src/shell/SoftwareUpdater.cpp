#include "shell/SoftwareUpdater.h"

#include <system_error>
#include <utility>

#include "platform/Strings.h"

namespace vorsett {

namespace fs = std::filesystem;

InstallationPlace installationOf(const fs::path& executable) {
    std::error_code error;
    const fs::path folder = executable.parent_path();
    if (fs::is_regular_file(folder / "CMakeCache.txt", error)) {
        return {Installation::buildFolder, folder};
    }
    if (folder == "/usr/bin" || folder == "/bin") {
        return {Installation::systemPrefix, "/usr"};
    }
    // An install of the sources puts the program's own files under
    // <prefix>/share/vorsett beside <prefix>/bin.
    const fs::path prefix = folder.parent_path();
    if (folder.filename() == "bin" &&
        fs::is_regular_file(prefix / "share" / "vorsett" / "strings" / "en.json", error)) {
        return {Installation::otherPrefix, prefix};
    }
    return {Installation::unknown, folder};
}

std::string updateAdvice(const InstallationPlace& place) {
    const std::string folder = place.folder.string();
    switch (place.kind) {
        case Installation::buildFolder:
            return localizedFormat("update_check_build_folder", folder);
        case Installation::systemPrefix:
            return localizedString("update_check_system_prefix");
        case Installation::otherPrefix:
            return localizedFormat("update_check_other_prefix", folder);
        case Installation::unknown:
            break;
    }
    return localizedFormat("update_check_unknown", folder);
}

SoftwareUpdater::SoftwareUpdater(Inform inform, std::optional<fs::path> executable)
    : inform_(std::move(inform)), executable_(std::move(executable)) {}

void SoftwareUpdater::start() {
    started_ = true;
}

void SoftwareUpdater::checkForUpdates() {
    if (!inform_) {
        return;
    }
    fs::path executable;
    if (executable_) {
        executable = *executable_;
    } else {
        std::error_code error;
        executable = fs::read_symlink("/proc/self/exe", error);
    }
    inform_(localizedString("update_check_title"), updateAdvice(installationOf(executable)));
}

}  // namespace vorsett
