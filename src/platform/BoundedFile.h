#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace vorsett {

// Why a bounded read gave nothing.
struct BoundedFileFailure {
    enum class Kind { notRegularFile, tooLarge, system };
    Kind kind = Kind::system;
    // The bound that was passed (tooLarge).
    std::size_t maximumSize = 0;
    // The system's error number (system).
    int error = 0;

    // As a reader of a message expects it: "No such file or directory", "it
    // is not a regular file", "it is larger than 16777216 bytes".
    std::string description() const;
};

// The whole of a regular file of at most `maximumSize` bytes, or why not: it
// is not a regular file (a device, a pipe, a folder; such a path is never
// opened for reading when it is one already), it cannot be opened or read, or
// it is larger. Reads one byte beyond the bound, so a file that grew past it
// after the size was checked is refused too; memory grows with what was read,
// never to the bound up front.
std::variant<std::string, BoundedFileFailure> readBoundedFileOrFailure(
    const std::filesystem::path& path, std::size_t maximumSize);

// The whole of a regular file of at most `maximumSize` bytes; nothing when it
// is not a regular file, cannot be read or is larger.
std::optional<std::string> readBoundedFile(const std::filesystem::path& path,
                                           std::size_t maximumSize);

}  // namespace vorsett
