#include "platform/PrivateDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace vorsett {

namespace fs = std::filesystem;

std::optional<std::string> createPrivateDirectories(const fs::path& path) {
    if (path.empty()) {
        return std::string("no folder was named");
    }
    // The folders that are missing, nearest the root first.
    std::vector<fs::path> missing;
    for (fs::path folder = path; !folder.empty(); folder = folder.parent_path()) {
        struct stat status {};
        if (::stat(folder.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) {
                return folder.string() + " is not a folder";
            }
            break;
        }
        missing.push_back(folder);
        if (folder == folder.parent_path()) {
            break;
        }
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        // Another process may make the same folder meanwhile; that is no error.
        if (::mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) {
            return "cannot create " + folder->string() + ": " + std::strerror(errno);
        }
    }
    return std::nullopt;
}

std::optional<std::string> ensurePrivateUserDirectory(const fs::path& path) {
    if (std::optional<std::string> error = createPrivateDirectories(path)) {
        return error;
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return "cannot read " + path.string() + ": " + std::strerror(errno);
    }
    if (S_ISLNK(status.st_mode) || !S_ISDIR(status.st_mode)) {
        return path.string() + " is not a folder of its own";
    }
    if (status.st_uid != ::getuid()) {
        return path.string() + " belongs to another user";
    }
    if ((status.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        return "cannot make " + path.string() + " private: " + std::strerror(errno);
    }
    return std::nullopt;
}

std::optional<TemporaryPrivateDirectory> TemporaryPrivateDirectory::make(
    const std::string& prefix) {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) {
        base = "/tmp";
    }
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    // mkdtemp makes the folder 0700 under a name nobody had.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    return TemporaryPrivateDirectory(fs::path(pattern));
}

TemporaryPrivateDirectory::TemporaryPrivateDirectory(TemporaryPrivateDirectory&& other) noexcept
    : path_(std::exchange(other.path_, fs::path())) {}

TemporaryPrivateDirectory& TemporaryPrivateDirectory::operator=(
    TemporaryPrivateDirectory&& other) noexcept {
    if (this != &other) {
        std::error_code ignored;
        if (!path_.empty()) {
            fs::remove_all(path_, ignored);
        }
        path_ = std::exchange(other.path_, fs::path());
    }
    return *this;
}

TemporaryPrivateDirectory::~TemporaryPrivateDirectory() {
    if (!path_.empty()) {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
}

}  // namespace vorsett
