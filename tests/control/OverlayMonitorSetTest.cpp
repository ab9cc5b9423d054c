#include "control/OverlayMonitorSet.h"

#include <gtest/gtest.h>

#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"
#include "support/RecordingPanelSurface.h"

namespace vorsett {
namespace {

TEST(OverlayMonitorSetTest, MonitorsAreInstalledOnceAndRemovedTogether) {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    auto events = std::make_shared<test::ManualEventMonitors>();
    OverlayMonitorSet monitors(events);
    int clicks = 0;
    const auto holdOpen = [&] {
        return OverlayMonitorSet::HoldOpenHandlers{[&] { clicks += 1; },
                                                   [&](std::int64_t) { clicks += 1; }, [] {}, nullptr};
    };
    monitors.installHoldOpen(holdOpen());
    monitors.installHoldOpen(holdOpen());
    monitors.installPointerFollow([] {});
    monitors.installPointerFollow([] {});
    EXPECT_EQ(events->installedCount(), 5u);
    events->trigger(test::ManualEventMonitors::Kind::globalMouseDown);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(monitors.holdsOpen());
    EXPECT_TRUE(monitors.followsPointer());

    monitors.removeAll();
    EXPECT_EQ(events->installedCount(), 0u);
    EXPECT_FALSE(monitors.holdsOpen());
    EXPECT_FALSE(monitors.followsPointer());
}

}  // namespace
}  // namespace vorsett
