#include "control/PanelSet.h"

#include <gtest/gtest.h>

#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"
#include "support/RecordingPanelSurface.h"

namespace vorsett {
namespace {

using test::RecordingPanelSurface;

// Numbered recording panels, and a virtual main queue for the delayed
// release.
class PanelSetWorld {
  public:
    std::shared_ptr<RecordingPanelSurface> surface() {
        made_ += 1;
        return std::make_shared<RecordingPanelSurface>(nullptr, true, Size{100, 100}, made_);
    }
    void advance(double seconds) { runtime_->advance(seconds); }

  private:
    int made_ = 0;
    std::shared_ptr<VirtualRuntime> runtime_ = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime_{runtime_};
};

TEST(PanelSetTest, WithdrawingOrdersKeptPanelsOutAndKeepsWhatTheyShow) {
    PanelSetWorld world;
    PanelSet panels(world.surface(), 10);
    auto second = world.surface();
    auto third = world.surface();
    panels.keep(2, second);
    panels.keep(3, third);
    panels.present(second);
    EXPECT_EQ(panels.presented().size(), 2u);
    EXPECT_TRUE(panels.presents(second->windowNumber()));
    EXPECT_FALSE(panels.presents(third->windowNumber()));

    panels.withdrawAdditional();
    EXPECT_TRUE(panels.presentedAdditional().empty());
    EXPECT_EQ(panels.keptDisplays(), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(second->resetCount, 0) << "a withdrawn panel keeps its content";
    EXPECT_FALSE(second->isVisible());

    panels.keepOnly({3});
    EXPECT_EQ(panels.keptDisplays(), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(panels.take(3), third);
    EXPECT_EQ(panels.take(3), nullptr);
}

TEST(PanelSetTest, KeptPanelsAreReleasedAfterTheDelayUnlessStillNeeded) {
    PanelSetWorld world;
    auto panels = std::make_unique<PanelSet>(world.surface(), 10);
    panels->keep(2, world.surface());
    bool needed = true;
    panels->scheduleRelease([&] { return needed; });
    world.advance(10);
    EXPECT_FALSE(panels->hasPendingRelease());
    EXPECT_EQ(panels->keptDisplays().size(), 1u) << "still needed when the delay ran out";

    needed = false;
    panels->scheduleRelease([&] { return needed; });
    world.advance(5);
    panels->scheduleRelease([&] { return needed; });
    world.advance(5);
    EXPECT_EQ(panels->keptDisplays().size(), 1u) << "a new schedule restarts the delay";
    world.advance(5);
    EXPECT_TRUE(panels->keptDisplays().empty());

    // A set that goes away first leaves its release harmless.
    panels->scheduleRelease([&] { return needed; });
    panels.reset();
    world.advance(20);
}

}  // namespace
}  // namespace vorsett
