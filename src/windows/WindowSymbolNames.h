#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "overlay/views/OverlaySymbolNames.h"

namespace vorsett {

// The symbols the settings, welcome and insights windows draw, by what they
// stand for. Every one of them ships as a drawing of our own.
struct WindowSymbolNames {
    // An application whose own icon cannot be found.
    static constexpr std::string_view applicationPlaceholder =
        OverlaySymbolNames::applicationPlaceholder;
    static constexpr std::string_view insightsHeader = "chart.bar.xaxis";
    static constexpr std::string_view privacyNote = "lock";
    // A granted permission's row.
    static constexpr std::string_view permissionGranted = "checkmark.circle.fill";
    // The icons at the left of the general pane's permission and setup rows.
    static constexpr std::string_view accessibilityPermission = "accessibility";
    static constexpr std::string_view screenRecordingPermission = "display";
    static constexpr std::string_view screenTimeSetup = "info.circle";
    // A screen-time tool hides the program's windows now.
    static constexpr std::string_view screenTimeLimiting = "hourglass";
    // A button that leaves the window for the desktop's own settings.
    static constexpr std::string_view externalLink = "arrow.up.right";
    static constexpr std::string_view retry = "arrow.clockwise";
    // The welcome window's steps.
    static constexpr std::string_view accessibilityStep = "accessibility";
    static constexpr std::string_view previewsStep = "rectangle.on.rectangle";
    static constexpr std::string_view launchStep = "power";
    static constexpr std::string_view shortcutStep = "keyboard";
    static constexpr std::string_view screenTimeStep = "info.circle";

    // Every name above, sorted, each once.
    static std::vector<std::string> all();
};

}  // namespace vorsett
