#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vorsett {

namespace fs = std::filesystem;

namespace {

// The kernel's own bound on links followed in one lookup.
constexpr int largestLinkChain = 40;

// Names tried for the new file before giving up on finding a free one.
constexpr int namesTried = 100;

// The name of the new file that will replace `name` in `folder`: the name
// with a mark of this process and attempt, shortened (at a character's
// boundary) so that the whole fits the folder's limit on names, which a
// name the user chose may already come close to.
std::string temporaryName(const std::string& name, int attempt, const fs::path& folder) {
    const std::string mark =
        ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t longest = limit > 0 ? static_cast<std::size_t>(limit) : 255;
    std::size_t kept = name.size();
    if (kept + mark.size() > longest) {
        kept = longest > mark.size() ? longest - mark.size() : 0;
        while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
            --kept;
        }
    }
    return name.substr(0, kept) + mark;
}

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

std::optional<int> replaceFileAtomically(const fs::path& path, std::string_view bytes,
                                         mode_t newFileMode) {
    int error = 0;
    const std::optional<fs::path> file = fileBehindLinks(path, &error);
    if (!file) {
        return error;
    }
    // The replaced file's permissions carry over (a private file stays
    // private); only a new file takes the given ones.
    struct stat existing {};
    const bool replacing = ::stat(file->c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const fs::path folder = file->has_parent_path() ? file->parent_path() : fs::path(".");
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < namesTried && descriptor < 0; ++attempt) {
        temporary = (folder / temporaryName(file->filename().string(), attempt, folder)).string();
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            replacing ? 0600 : newFileMode);
        if (descriptor < 0 && errno != EEXIST) {
            return errno;
        }
    }
    if (descriptor < 0) {
        return EEXIST;
    }
    bool ok = (!replacing || ::fchmod(descriptor, existing.st_mode & 07777) == 0) &&
              writeAllToDescriptor(descriptor, bytes) && ::fsync(descriptor) == 0;
    error = ok ? 0 : errno;
    if (::close(descriptor) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), file->c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok) {
        return std::nullopt;
    }
    ::unlink(temporary.c_str());
    // A failed write(2) of zero bytes leaves errno as it was; never report success.
    return error != 0 ? error : EIO;
}

}  // namespace vorsett
