#include "platform/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace vorsett {

namespace {

class Descriptor {
  public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return descriptor_; }

  private:
    int descriptor_;
};

BoundedFileFailure systemFailure(int error) {
    return BoundedFileFailure{BoundedFileFailure::Kind::system, 0, error};
}

// Grows the buffer by doubling from this size, so a small file costs little
// even under a large bound.
constexpr std::size_t firstBufferSize = 64 * 1024;

}  // namespace

std::string BoundedFileFailure::description() const {
    switch (kind) {
        case Kind::notRegularFile:
            return "it is not a regular file";
        case Kind::tooLarge:
            return "it is larger than " + std::to_string(maximumSize) + " bytes";
        case Kind::system:
            return std::strerror(error);
    }
    return {};
}

std::variant<std::string, BoundedFileFailure> readBoundedFileOrFailure(
    const std::filesystem::path& path, std::size_t maximumSize) {
    // Looked at before it is opened: opening a device or a pipe can block or
    // have effects of its own.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return systemFailure(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return BoundedFileFailure{BoundedFileFailure::Kind::notRegularFile, 0, 0};
    }
    // Not blocking, in case the name now stands for a pipe; checked again on
    // what was really opened.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        return systemFailure(errno);
    }
    if (::fstat(file.get(), &status) != 0) {
        return systemFailure(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return BoundedFileFailure{BoundedFileFailure::Kind::notRegularFile, 0, 0};
    }
    const BoundedFileFailure tooLarge{BoundedFileFailure::Kind::tooLarge, maximumSize, 0};
    if (status.st_size > 0 && static_cast<std::uintmax_t>(status.st_size) > maximumSize) {
        return tooLarge;
    }

    // One byte past the bound tells a file at the bound from a larger one.
    const std::size_t limit =
        maximumSize == std::numeric_limits<std::size_t>::max() ? maximumSize : maximumSize + 1;
    std::string text(
        std::min(limit, std::max(firstBufferSize, static_cast<std::size_t>(status.st_size) + 1)),
        '\0');
    std::size_t count = 0;
    while (count < limit) {
        if (count == text.size()) {
            text.resize(std::min(limit, text.size() * 2));
        }
        const ssize_t got = ::read(file.get(), text.data() + count, text.size() - count);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return systemFailure(errno);
        }
        if (got == 0) {
            break;
        }
        count += static_cast<std::size_t>(got);
    }
    if (count > maximumSize) {
        return tooLarge;
    }
    text.resize(count);
    return text;
}

std::optional<std::string> readBoundedFile(const std::filesystem::path& path,
                                           std::size_t maximumSize) {
    auto result = readBoundedFileOrFailure(path, maximumSize);
    if (auto* text = std::get_if<std::string>(&result)) {
        return std::move(*text);
    }
    return std::nullopt;
}

}  // namespace vorsett
