#include "switching/InstalledApplication.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace vorsett {

InstalledApplication::InstalledApplication(std::string name, std::string url,
                                           std::shared_ptr<const Image> icon,
                                           std::optional<std::string> bundleIdentifier,
                                           std::optional<int32_t> processIdentifier,
                                           WindowState state)
    : InstalledApplication(std::move(name), url, canonicalFileURL(url), std::move(icon),
                           std::move(bundleIdentifier), processIdentifier, state) {}

InstalledApplication::InstalledApplication(std::string name, std::string url,
                                           std::string canonicalURL,
                                           std::shared_ptr<const Image> icon,
                                           std::optional<std::string> bundleIdentifier,
                                           std::optional<int32_t> processIdentifier,
                                           WindowState state)
    : name(std::move(name)),
      url(std::move(url)),
      canonicalURL(std::move(canonicalURL)),
      icon(std::move(icon)),
      bundleIdentifier(std::move(bundleIdentifier)),
      processIdentifier(processIdentifier),
      state(state) {}

std::string canonicalFileURL(const std::string& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) {
        resolved = std::filesystem::path(path).lexically_normal();
    }
    std::string result = resolved.string();
    // A folder given with a trailing separator is the same folder.
    while (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

}  // namespace vorsett
