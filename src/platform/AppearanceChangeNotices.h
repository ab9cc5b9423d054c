#pragma once

#include <cstdint>
#include <memory>

#include "platform/SystemAppearance.h"
#include "platform/Workspace.h"

namespace vorsett {

// Turns the system appearance's change notices into the desktop's named
// notifications, which views observe: a display-options change posts
// `WorkspaceNotification::accessibilityDisplayOptionsDidChange` on the
// workspace's centre, a colours change posts
// `ApplicationNotification::systemColorsDidChange` on the default centre.
// It forwards while it exists; both ports must outlive it.
class AppearanceChangeNotices {
  public:
    AppearanceChangeNotices(SystemAppearance& appearance, Workspace& workspace);
    ~AppearanceChangeNotices();

    AppearanceChangeNotices(const AppearanceChangeNotices&) = delete;
    AppearanceChangeNotices& operator=(const AppearanceChangeNotices&) = delete;

  private:
    SystemAppearance& appearance_;
    std::uint64_t token_ = 0;
};

}  // namespace vorsett
