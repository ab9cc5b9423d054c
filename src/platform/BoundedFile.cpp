#include "platform/BoundedFile.h"

#include <fstream>
#include <system_error>

namespace vorsett {

std::optional<std::string> readBoundedFile(const std::filesystem::path& path,
                                           std::size_t maximumSize) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || error) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string text(maximumSize + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto count = static_cast<std::size_t>(file.gcount());
    if (count > maximumSize || file.bad()) {
        return std::nullopt;
    }
    text.resize(count);
    return text;
}

}  // namespace vorsett
