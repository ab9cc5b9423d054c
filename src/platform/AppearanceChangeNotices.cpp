#include "platform/AppearanceChangeNotices.h"

namespace vorsett {

AppearanceChangeNotices::AppearanceChangeNotices(SystemAppearance& appearance, Workspace& workspace)
    : appearance_(appearance) {
    token_ = appearance_.addChangeObserver([&workspace](AppearanceChange change) {
        switch (change) {
            case AppearanceChange::displayOptions:
                workspace.workspaceNotificationCenter().post(
                    Notification{WorkspaceNotification::accessibilityDisplayOptionsDidChange, {}});
                break;
            case AppearanceChange::systemColors:
                workspace.defaultNotificationCenter().post(
                    Notification{ApplicationNotification::systemColorsDidChange, {}});
                break;
        }
    });
}

AppearanceChangeNotices::~AppearanceChangeNotices() {
    appearance_.removeChangeObserver(token_);
}

}  // namespace vorsett
