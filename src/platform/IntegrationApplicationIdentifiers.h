#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// The supported applications that also run on Linux (the chat applications and the IntelliJ
// editions) are found there by their desktop entry identifier or their `WM_CLASS` instead of
// a bundle identifier. This
// maps either name to the bundle identifier the integrations key their tables by, so that a
// desktop backend can hand the integrations the identifier they expect. Absent for every
// other application. The comparison is exact: `WM_CLASS` names are case-sensitive.
std::optional<std::string> integrationBundleIdentifier(std::string_view desktopEntryOrClass);

// The other way round: the desktop entry identifiers (without ".desktop") under which the
// distribution, Flatpak and snap packages install the application the integrations know by
// `bundleIdentifier`, in the order they are looked for. Empty for every other identifier.
std::vector<std::string> integrationDesktopEntries(std::string_view bundleIdentifier);

}  // namespace vorsett
