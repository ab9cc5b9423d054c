#include <gtest/gtest.h>

#include <filesystem>

#include "inventory/RunningApplicationOwnerCache.h"
#include "inventory/RunningApplicationOwners.h"
#include "platform/Log.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

// A process as owner matching sees it: its location and activation policy.
RunningApplicationSnapshot process(std::int32_t pid, std::string url,
                                   ActivationPolicy policy = ActivationPolicy::regular) {
    RunningApplicationSnapshot s;
    s.processIdentifier = pid;
    s.url = std::move(url);
    s.activationPolicy = policy;
    return s;
}

TEST(RunningApplicationOwners, SnapshotTakesTheBundleElseTheExecutableLocation) {
    RunningApplication application;
    application.processIdentifier = 42;
    application.bundleIdentifier = "org.editor";
    application.localizedName = "Editor";
    application.icon = IconHandle{7};
    application.executableLocation = "/opt/editor/bin/editor";
    application.activationPolicy = ActivationPolicy::accessory;
    application.isActive = true;
    application.isHidden = true;

    std::optional<RunningApplicationSnapshot> bare = RunningApplicationSnapshot::of(application);
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->url, "/opt/editor/bin/editor");
    EXPECT_EQ(bare->name, "Editor");
    EXPECT_EQ(bare->icon, IconHandle{7});
    EXPECT_EQ(bare->bundleIdentifier, "org.editor");
    EXPECT_EQ(bare->processIdentifier, 42);
    EXPECT_EQ(bare->activationPolicy, ActivationPolicy::accessory);
    EXPECT_TRUE(bare->isActive);
    EXPECT_TRUE(bare->isHidden);

    application.bundleLocation = "/Applications/Editor.app";
    EXPECT_EQ(RunningApplicationSnapshot::of(application)->url, "/Applications/Editor.app");

    // Nothing to match an owner by.
    application.bundleLocation.reset();
    application.executableLocation.reset();
    EXPECT_FALSE(RunningApplicationSnapshot::of(application).has_value());
}

TEST(RunningApplicationOwners, OwnersAreTheInnermostRegularBundles) {
    using Policy = ActivationPolicy;
    const std::vector<RunningApplicationSnapshot> running = {
        process(10, "/Applications/Foo.app"),
        process(11, "/Applications/Foo.app/Contents/Library/Agent.app", Policy::accessory),
        process(12, "/Applications/Foo.app2/Other", Policy::accessory),
        process(13, "/Applications/Foo.app/Contents/Inner.app"),
        process(14, "/Applications/Foo.app/Contents/Inner.app/Contents/Deep.app",
                Policy::prohibited),
        process(15, "/Applications/Foo.app/"),
        process(16, "/Applications/Foo.app", Policy::accessory),
        process(17, "/usr/bin/agent", Policy::accessory),
    };
    const std::map<std::int32_t, std::int32_t> expected = {{10, 10}, {11, 10}, {13, 13},
                                                           {14, 13}, {15, 15}, {16, 10}};
    EXPECT_EQ(matchApplicationOwners(running), expected);
}

TEST(RunningApplicationOwners, OwnerPathsAreResolvedThroughLinks) {
    test::TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() / "real/Foo.app/Contents/Helper");
    std::filesystem::create_directory_symlink(folder.path() / "real", folder.path() / "link");
    const auto running =
        std::vector{process(1, (folder.path() / "link/Foo.app").string()),
                    process(2, (folder.path() / "real/Foo.app/Contents/Helper").string(),
                            ActivationPolicy::accessory)};
    EXPECT_EQ(matchApplicationOwners(running),
              (std::map<std::int32_t, std::int32_t>{{1, 1}, {2, 1}}));
}

TEST(RunningApplicationOwners, ARepeatedProcessKeepsItsFirstOwnerAndIsReported) {
    LogCapture capture;
    const auto running = std::vector{process(1, "/apps/a"), process(2, "/apps/b"),
                                     process(3, "/apps/b/helper", ActivationPolicy::accessory),
                                     process(3, "/apps/a/helper", ActivationPolicy::accessory),
                                     process(1, "/apps/a")};
    EXPECT_EQ(matchApplicationOwners(running),
              (std::map<std::int32_t, std::int32_t>{{1, 1}, {2, 2}, {3, 2}}));
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    for (const auto& record : records) {
        EXPECT_EQ(record.category, "ApplicationCatalog");
        EXPECT_EQ(record.level, LogLevel::fault);
        EXPECT_EQ(record.message, "Duplicate process identifier while matching application owners");
    }
}

TEST(RunningApplicationOwners, OwnerCacheRecomputesOnlyForANewSignature) {
    RunningApplicationOwnerCache<std::map<std::int32_t, std::int32_t>> cache;
    int computations = 0;
    const auto compute = [&] {
        ++computations;
        return std::map<std::int32_t, std::int32_t>{{computations, computations}};
    };
    const std::map<std::int32_t, int> first = {{10, 0}, {11, 1}};
    EXPECT_EQ(cache.value(first, compute).begin()->first, 1);
    EXPECT_EQ(cache.value(first, compute).begin()->first, 1);
    EXPECT_EQ(computations, 1);
    // One application changes its activation policy.
    EXPECT_EQ(cache.value({{10, 0}, {11, 0}}, compute).begin()->first, 2);
    // One quits.
    EXPECT_EQ(cache.value({{10, 0}}, compute).begin()->first, 3);
    EXPECT_EQ(cache.value({{10, 0}}, compute).begin()->first, 3);
    EXPECT_EQ(computations, 3);
    EXPECT_EQ(cache.signature, (std::map<std::int32_t, int>{{10, 0}}));
}

}  // namespace
}  // namespace vorsett
