#include "switching/InstalledApplication.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace vorsett {

InstalledApplication::InstalledApplication(std::string name, std::string url,
                                           std::optional<IconHandle> icon,
                                           std::optional<std::string> bundleIdentifier,
                                           std::optional<int32_t> processIdentifier,
                                           WindowState state)
    : InstalledApplication(std::move(name), url, canonicalFileURL(url), std::move(icon),
                           std::move(bundleIdentifier), processIdentifier, state) {}

InstalledApplication::InstalledApplication(std::string name, std::string url,
                                           std::string canonicalURL, std::optional<IconHandle> icon,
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

}  // namespace vorsett
