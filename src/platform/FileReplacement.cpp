#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vorsett {

namespace fs = std::filesystem;

namespace {

// The kernel's own bound on links followed in one lookup.
constexpr int largestLinkChain = 40;

}  // namespace

bool writeAllToDescriptor(int descriptor, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<fs::path> fileBehindLinks(const fs::path& path, int* error) {
    fs::path file = path;
    for (int hops = 0; hops <= largestLinkChain; ++hops) {
        std::error_code status;
        if (!fs::is_symlink(fs::symlink_status(file, status))) {
            // A missing file is written where it is named.
            return file;
        }
        const fs::path target = fs::read_symlink(file, status);
        if (status) {
            if (error != nullptr) {
                *error = status.value();
            }
            return std::nullopt;
        }
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    if (error != nullptr) {
        *error = ELOOP;
    }
    return std::nullopt;
}

std::optional<int> replaceFileAtomically(const fs::path& path, const std::string& text) {
    int error = 0;
    const std::optional<fs::path> file = fileBehindLinks(path, &error);
    if (!file) {
        return error;
    }
    std::string pattern = file->string() + ".tmp-XXXXXX";
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        return errno;
    }
    bool ok = writeAllToDescriptor(descriptor, text) && ::fsync(descriptor) == 0;
    error = ok ? 0 : errno;
    if (::close(descriptor) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(pattern.c_str(), file->c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok) {
        return std::nullopt;
    }
    ::unlink(pattern.c_str());
    // A failed write(2) of zero bytes leaves errno as it was; never report success.
    return error != 0 ? error : EIO;
}

}  // namespace vorsett
