#include <gtest/gtest.h>

#include "integrations/DiscordServerIconStore.h"
#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"

namespace vorsett {
namespace {

using Availability = DiscordServerIconAvailability;

TEST(DiscordServerIcons, CropRectanglesFollowTheButtonAndTheImageScale) {
    const Rect window{100, 50, 800, 600};
    struct Case {
        Rect control;
        double imageWidth;
        double imageHeight;
        std::optional<Rect> expected;
    };
    const std::vector<Case> cases{
        {{110.25, 80, 32, 32}, 1600, 1200, Rect{20, 60, 65, 64}},
        {{110, 80, 15, 15}, 800, 600, std::nullopt},
        {{110, 80, 16, 16}, 800, 600, Rect{10, 30, 16, 16}},
        {{110, 80, 64, 64}, 800, 600, Rect{10, 30, 64, 64}},
        {{110, 80, 64, 66}, 800, 600, std::nullopt},
        {{110, 80, 40, 43}, 800, 600, std::nullopt},
        {{110, 80, 32, 32}, 1760, 1320, std::nullopt},         // 2.2 times the window
        {{110, 80, 32, 32}, 1600, 1212, std::nullopt},         // scales 2.0 and 2.02
        {{868, 80, 32, 32}, 800, 600, Rect{768, 30, 32, 32}},  // touches the right edge
        {{869, 80, 32, 32}, 800, 600, std::nullopt},           // crosses it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(iconCropRect(c.control, window, c.imageWidth, c.imageHeight), c.expected)
            << c.control.origin.x << "," << c.control.size.width << "x" << c.control.size.height
            << " in " << c.imageWidth;
    }
    EXPECT_TRUE(iconFramesNearlyEqual(Rect{0, 0, 10, 10}, Rect{1, -1, 11, 9}));
    EXPECT_FALSE(iconFramesNearlyEqual(Rect{0, 0, 10, 10}, Rect{1.5, 0, 10, 10}));
}

// A store with a scripted snapshot and capture.
struct StoreWorld {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    std::shared_ptr<SerialQueue> queue =
        runtime->makeQueue("tracker", QualityOfService::userInitiated);
    bool permission = true;
    std::optional<DiscordServerIconSnapshot> snapshot;
    int snapshotReads = 0;
    std::vector<std::function<void(std::shared_ptr<const Image>)>> captures;
    std::vector<std::function<bool()>> continuations;
    std::shared_ptr<DiscordServerIconStore> store;
    int refreshes = 0;
    DiscordServerList list;
    WindowModel window;

    StoreWorld() {
        list.items = {{"A", AXElement()}, {"B", AXElement()}};
        window.identity = WindowIdentity{5, 50, std::nullopt};
        window.frame = Rect{0, 0, 400, 300};
        snapshot = DiscordServerIconSnapshot{window.identity,
                                             window.frame,
                                             {{list.items[0].key(), Rect{10, 10, 32, 32}},
                                              {list.items[1].key(), Rect{10, 300, 32, 32}}}};
        DiscordServerIconStore::Configuration configuration;
        configuration.queue = queue;
        configuration.hasCapturePermission = [this] { return permission; };
        configuration.readSnapshot = [this](const WindowModel&, const DiscordServerList&) {
            ++snapshotReads;
            return snapshot;
        };
        configuration.capture = [this](const WindowIdentity&, const Rect&, std::function<bool()> go,
                                       std::function<void(std::shared_ptr<const Image>)> done) {
            continuations.push_back(std::move(go));
            captures.push_back(std::move(done));
        };
        store = DiscordServerIconStore::make(std::move(configuration));
    }

    void request(bool wanted = true) {
        queue->sync([&] { store->requestIcons(window, list, wanted, [this] { ++refreshes; }); });
    }
    Availability availability() {
        Availability value{};
        queue->sync([&] { value = store->availability(); });
        return value;
    }
    std::map<uint64_t, std::shared_ptr<const Image>> icons(WindowIdentity identity) {
        std::map<uint64_t, std::shared_ptr<const Image>> value;
        queue->sync([&] { value = store->icons(identity, list.items); });
        return value;
    }
    static std::shared_ptr<const Image> screenshot() {
        std::vector<uint32_t> pixels(400 * 300, 0xff336699u);
        return std::make_shared<const Image>(400, 300, std::move(pixels));
    }
};

TEST(DiscordServerIconStore, OneScreenshotGivesTheIconsOfEveryUsableButton) {
    StoreWorld world;
    world.request();
    EXPECT_EQ(world.availability(), Availability::checking);
    ASSERT_EQ(world.captures.size(), 1u);
    world.captures[0](StoreWorld::screenshot());
    world.runtime->runUntilIdle();
    EXPECT_EQ(world.availability(), Availability::available);
    auto icons = world.icons(world.window.identity);
    // B's button lies outside the 300-point-high window, so only A has an icon.
    ASSERT_EQ(icons.size(), 1u);
    const auto& icon = icons.at(world.list.items[0].key());
    EXPECT_EQ(icon->pixelWidth(), 32);
    EXPECT_EQ(icon->pixel(0, 0), 0xff336699u);
    EXPECT_TRUE(world.icons(WindowIdentity{5, 51, std::nullopt}).empty()) << "another window";

    world.request();
    EXPECT_EQ(world.captures.size(), 1u) << "one attempt until the retry rule clears it";
}

TEST(DiscordServerIconStore, ACaptureThatArrivesAfterTheTimeoutChangesNothing) {
    StoreWorld world;
    world.request();
    world.runtime->advance(3.0);
    EXPECT_EQ(world.availability(), Availability::unavailable);
    EXPECT_FALSE(world.continuations[0]());
    world.captures[0](StoreWorld::screenshot());
    world.runtime->runUntilIdle();
    EXPECT_EQ(world.availability(), Availability::unavailable);
    EXPECT_TRUE(world.icons(world.window.identity).empty());
}

TEST(DiscordServerIconStore, AWindowThatMovedDuringTheCaptureGivesNoIcons) {
    StoreWorld world;
    world.request();
    world.snapshot->windowFrame.origin.x += 1;
    world.captures[0](StoreWorld::screenshot());
    world.runtime->runUntilIdle();
    EXPECT_EQ(world.availability(), Availability::unavailable);
    EXPECT_TRUE(world.icons(world.window.identity).empty());
}

TEST(DiscordServerIconStore, PermissionAndWishDecideWhetherToCapture) {
    StoreWorld world;
    world.request(false);
    EXPECT_EQ(world.availability(), Availability::available) << "buttons found, icons off";
    EXPECT_TRUE(world.captures.empty());
    const int refreshes = world.refreshes;
    world.permission = false;
    world.request();
    EXPECT_EQ(world.availability(), Availability::unavailable);
    EXPECT_EQ(world.refreshes, refreshes + 1);
    world.request();
    EXPECT_EQ(world.refreshes, refreshes + 1) << "already unavailable";

    StoreWorld hidden;
    hidden.window.state = WindowState(WindowState::screenTimeBit);
    hidden.request();
    EXPECT_TRUE(hidden.captures.empty());
    EXPECT_EQ(hidden.snapshotReads, 0);
}

TEST(DiscordServerIconStore, AChangedServerListStartsOver) {
    StoreWorld world;
    world.request(false);
    world.request(false);
    EXPECT_EQ(world.snapshotReads, 1);
    world.list.items.push_back({"C", AXElement()});
    world.request(false);
    EXPECT_EQ(world.snapshotReads, 2);
}

}  // namespace
}  // namespace vorsett
