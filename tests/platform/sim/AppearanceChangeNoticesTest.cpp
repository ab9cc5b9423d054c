#include "platform/AppearanceChangeNotices.h"

#include <memory>
#include <optional>

#include "platform/EnvironmentSystemAppearance.h"
#include "platform/sim/SimulatedDesktopFixture.h"

namespace vorsett {
namespace {

class AppearanceChangeNoticesTest : public SimulatedDesktopTest {};

TEST_F(AppearanceChangeNoticesTest, PostsTheDesktopsNamedNotificationsWhileItExists) {
    DesktopBuilder builder;
    auto desktop = build(builder);
    auto workspace = std::dynamic_pointer_cast<SimulatedWorkspace>(desktop->workspace());
    ASSERT_TRUE(workspace);
    EnvironmentSystemAppearance appearance(EnvironmentSystemAppearance::Configuration{});

    int heard = 0;
    workspace->workspaceCenter().addObserver(
        WorkspaceNotification::accessibilityDisplayOptionsDidChange,
        [&](const Notification&) { ++heard; });
    {
        AppearanceChangeNotices notices(appearance, *workspace);
        appearance.setDisplayOptions({false, true, false});
        appearance.setPrefersDark(true);
    }
    appearance.setPrefersDark(false);

    EXPECT_EQ(
        workspace->workspaceCenter().postedNames(),
        (std::vector<std::string>{WorkspaceNotification::accessibilityDisplayOptionsDidChange}));
    EXPECT_EQ(workspace->defaultCenter().postedNames(),
              (std::vector<std::string>{ApplicationNotification::systemColorsDidChange}));
    // Observers hear it on the main queue, as every notification.
    EXPECT_EQ(heard, 0);
    runtime->runUntilIdle();
    EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace vorsett
