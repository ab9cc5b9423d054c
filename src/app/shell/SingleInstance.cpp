#include "app/shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vorsett {

std::filesystem::path SingleInstanceLock::lockPath(
    const std::optional<std::string>& runtimeDirectory, const std::string& display) {
    std::string safe;
    for (char c : display) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        safe.push_back(plain ? c : '_');
    }
    if (safe.empty()) {
        safe = "default";
    }
    const std::string name = "vorsett-" + safe + ".lock";
    if (runtimeDirectory && !runtimeDirectory->empty()) {
        return std::filesystem::path(*runtimeDirectory) / name;
    }
    // Without a runtime folder the user id keeps users of one machine apart.
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        temporary = "/tmp";
    }
    return temporary / ("vorsett-" + std::to_string(::getuid()) + "-" + safe + ".lock");
}

SingleInstanceLock::Attempt SingleInstanceLock::acquire(const std::filesystem::path& path,
                                                        Wait wait) {
    Attempt attempt;
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        attempt.error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return attempt;
    }
    const int operation = LOCK_EX | (wait == Wait::no ? LOCK_NB : 0);
    int result = 0;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == EWOULDBLOCK) {
            attempt.heldByAnotherInstance = true;
        } else {
            attempt.error = "cannot lock " + path.string() + ": " + std::strerror(errno);
        }
        ::close(descriptor);
        return attempt;
    }
    attempt.lock = SingleInstanceLock(descriptor);
    return attempt;
}

SingleInstanceLock::SingleInstanceLock(SingleInstanceLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

SingleInstanceLock& SingleInstanceLock::operator=(SingleInstanceLock&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

}  // namespace vorsett
