#include <gtest/gtest.h>

#include "previews/PreviewCache.h"
#include "previews/PreviewTestSupport.h"
#include "previews/TabVisitSnapshots.h"

namespace vorsett {
namespace {

using test::tabModel;

// The two halves together, as the overlay's controller wires them: the
// snapshots watch the inventory and the cache photographs the host, reading
// the selected tab from the application itself.
class TabVisitScenarioTest : public test::PreviewWorld {
  protected:
    WindowNumber hostNumber =
        desktop->addWindow(process, {.title = "Tabs", .frame = {0, 0, 1024, 512}});
    std::shared_ptr<PreviewCache> liveCache = PreviewCache::make();
    bool overlayVisible = false;

    std::shared_ptr<TabVisitSnapshots> snapshots = TabVisitSnapshots::make({
        .isEnabled = [] { return true; },
        .overlayIsVisible = [this] { return overlayVisible; },
        .frontmostProcessIdentifier = [this] { return desktop->frontmostProcess(); },
        .currentWindows = [this] { return inventory(); },
        .capture =
            [this](std::vector<WindowModel> tabs) {
                liveCache->captureTabVisit(std::move(tabs), 5.0, nullptr);
            },
        .schedule = {},
    });

    // The inventory as it reads the desktop now: the host and its two tabs.
    std::vector<WindowModel> inventory() {
        const WindowModel host = test::windowModel(process, hostNumber, Rect{0, 0, 1024, 512});
        const std::vector<AXElement> buttons = desktop->tabElements(hostNumber);
        std::vector<WindowModel> models{host};
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const bool front = desktop->title(hostNumber) == (i == 0 ? "One" : "Two");
            WindowModel tab = tabModel(host, i + 1, front);
            tab.accessibilityActionElement = buttons[i];
            models.push_back(tab);
        }
        return models;
    }

    WindowIdentity tab(std::uint64_t number) { return WindowIdentity{process, 0, number}; }
};

TEST_F(TabVisitScenarioTest, VisitedTabsGetPicturesOfTheirOwn) {
    desktop->addInWindowTabs(hostNumber, {"One", "Two"}, 0);
    desktop->activate(process);
    snapshots->update();
    runtime->advance(0.25);
    runtime->runUntilIdle();
    ASSERT_TRUE(liveCache->entry(tab(1)));
    EXPECT_EQ(shownBy(liveCache->entry(tab(1))), hostNumber);
    EXPECT_EQ(liveCache->entry(tab(1))->pixelSize, (Size{512, 256}));

    // Switching tabs while the overlay shows waits for it to close.
    desktop->selectTab(hostNumber, 1);
    overlayVisible = true;
    snapshots->update();
    runtime->advance(1);
    EXPECT_FALSE(liveCache->entry(tab(2)));
    overlayVisible = false;
    runtime->advance(0.25);
    runtime->runUntilIdle();
    EXPECT_TRUE(liveCache->entry(tab(2)));
    EXPECT_EQ(liveCache->storedImageCount(), 2);
}

}  // namespace
}  // namespace vorsett
