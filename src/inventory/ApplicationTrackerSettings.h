#pragma once

#include <memory>

#include "inventory/WindowTracker.h"
#include "platform/PermissionProviding.h"
#include "settings/AppSettings.h"

namespace vorsett {

// The tracker's settings as the program gives them: each reader looks at the
// settings when it is called, so a change in the settings window takes effect
// at the next refresh. Chat-server icons are captured only when screen
// recording was allowed at launch and still is.
WindowTracker::Settings applicationTrackerSettings(std::shared_ptr<AppSettings> settings,
                                                   std::shared_ptr<PermissionProviding> permissions,
                                                   bool screenRecordingPermissionAtLaunch);

}  // namespace vorsett
