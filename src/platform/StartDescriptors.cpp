#include "platform/StartDescriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <string>
#include <vector>

namespace vorsett {

namespace fs = std::filesystem;

namespace {

// The kernel's own bound on links followed in one lookup.
constexpr int largestLinkChain = 40;

std::mutex& startMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<int>& startDescriptors() {
    static std::vector<int> descriptors;
    return descriptors;
}

std::optional<int> decimal(const std::string& text) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// The folders whose entries are the process's descriptors, as the system
// spells them once every link is resolved ("/proc/1234/fd").
std::vector<fs::path> descriptorFolders() {
    std::vector<fs::path> folders;
    for (const char* folder : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        std::error_code error;
        fs::path resolved = fs::canonical(folder, error);
        if (!error) {
            folders.push_back(std::move(resolved));
        }
    }
    return folders;
}

}  // namespace

void StartDescriptors::note() {
    std::vector<int> open;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            const std::optional<int> descriptor = decimal(entry->d_name);
            if (descriptor && *descriptor != own) {
                open.push_back(*descriptor);
            }
        }
        ::closedir(folder);
    }
    std::sort(open.begin(), open.end());
    std::lock_guard lock(startMutex());
    startDescriptors() = std::move(open);
}

std::optional<int> StartDescriptors::namedBy(const fs::path& path) {
    const std::vector<fs::path> folders = descriptorFolders();
    fs::path current = path;
    for (int hops = 0; hops <= largestLinkChain; ++hops) {
        std::error_code error;
        const fs::path folder = fs::weakly_canonical(
            current.has_parent_path() ? current.parent_path() : fs::path("."), error);
        if (!error && std::find(folders.begin(), folders.end(), folder) != folders.end()) {
            const std::optional<int> descriptor = decimal(current.filename().string());
            std::lock_guard lock(startMutex());
            const std::vector<int>& known = startDescriptors();
            if (descriptor && std::binary_search(known.begin(), known.end(), *descriptor) &&
                ::fcntl(*descriptor, F_GETFD) != -1) {
                return descriptor;
            }
            return std::nullopt;
        }
        if (!fs::is_symlink(fs::symlink_status(current, error))) {
            return std::nullopt;
        }
        const fs::path target = fs::read_symlink(current, error);
        if (error) {
            return std::nullopt;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return std::nullopt;
}

bool StartDescriptors::isStandardOutput(int descriptor) {
    if (descriptor == STDOUT_FILENO) {
        return true;
    }
    struct stat given {};
    struct stat output {};
    return ::fstat(descriptor, &given) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           given.st_dev == output.st_dev && given.st_ino == output.st_ino;
}

}  // namespace vorsett
