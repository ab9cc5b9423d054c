#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vorsett {

// The whole of a regular file of at most `maximumSize` bytes; nothing when it
// is not a regular file, cannot be read or is larger. Reads one byte beyond
// the bound, so a file that grew past it after the size was checked is
// refused too.
std::optional<std::string> readBoundedFile(const std::filesystem::path& path,
                                           std::size_t maximumSize);

}  // namespace vorsett
