#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// One outside application the program has an integration for, as the settings window
// describes it to the user. The integrations recognise their applications by their own
// bundle-identifier tests; this table only describes them.
struct AppSupport {
    enum class Availability { available, comingSoon };

    enum class Option {
        splitByWorkspace,
        splitByServer,
        showServerIcons,
        showWorkspaceIcons,
        splitByProfile,
        showProfileIcons,
    };

    // Shown verbatim; it is a product name, not a text key.
    std::string name;
    std::vector<std::string> bundleIdentifiers;
    std::string descriptionKey;
    Availability availability = Availability::available;
    std::vector<Option> options;

    friend bool operator==(const AppSupport&, const AppSupport&) = default;
};

// A supported application found installed, under one of its row's identifiers.
struct InstalledAppSupport {
    AppSupport application;
    std::string bundleIdentifier;
    std::string url;

    friend bool operator==(const InstalledAppSupport&, const InstalledAppSupport&) = default;
};

// The table of supported applications, built once and shared; safe from any thread.
const std::vector<AppSupport>& supportedApplications();

// The first row that lists the identifier, compared exactly (letter case counts).
std::optional<AppSupport> supportedApplication(std::string_view bundleIdentifier);

// Whether an option can ever take effect on a Linux desktop. The profile options need the
// profiles a browser publishes in its menus and toolbars, and no Linux browser publishes
// them in that form, so a switch for them would never do anything.
bool worksOnLinux(AppSupport::Option option);

}  // namespace vorsett
