#include "control/SwitchRecord.h"

namespace vorsett {

bool SwitchRecord::isBeyondCommandTabFor(const WindowModel& target,
                                         const std::vector<WindowModel>& windows) {
    if (target.destinationKind != WindowDestinationKind::window) {
        return true;
    }
    for (const WindowModel& window : windows) {
        if (window.identity.processIdentifier != target.identity.processIdentifier ||
            window.destinationKind != WindowDestinationKind::window) {
            continue;
        }
        // The first plain window of the process is its most recent one.
        if (window.identity.windowIdentifier != target.identity.windowIdentifier) {
            return true;
        }
        return window.identity.accessibilityIdentifier != target.identity.accessibilityIdentifier;
    }
    return false;
}

}  // namespace vorsett
