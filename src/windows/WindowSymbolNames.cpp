#include "windows/WindowSymbolNames.h"

#include <algorithm>

namespace vorsett {

std::vector<std::string> WindowSymbolNames::all() {
    std::vector<std::string> names;
    for (std::string_view name :
         {applicationPlaceholder, insightsHeader, privacyNote, permissionGranted,
          accessibilityPermission, screenRecordingPermission, screenTimeSetup, screenTimeLimiting,
          externalLink, retry, accessibilityStep, previewsStep, launchStep, shortcutStep,
          screenTimeStep}) {
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace vorsett
