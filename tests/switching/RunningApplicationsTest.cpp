#include <gtest/gtest.h>

#include "inventory/WindowModel.h"
#include "platform/Log.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "support/TemporaryFolder.h"
#include "switching/ApplicationCatalog.h"
#include "switching/RunningApplicationOwnerCache.h"

namespace vorsett {
namespace {

RunningApplicationSnapshot snapshot(std::int32_t pid, std::string name, std::string url,
                                    std::optional<std::string> bundle = std::nullopt,
                                    ActivationPolicy policy = ActivationPolicy::regular,
                                    bool active = false, bool hidden = false) {
    RunningApplicationSnapshot s;
    s.processIdentifier = pid;
    s.name = std::move(name);
    s.url = std::move(url);
    s.bundleIdentifier = std::move(bundle);
    s.activationPolicy = policy;
    s.isActive = active;
    s.isHidden = hidden;
    return s;
}

WindowModel window(std::int32_t pid, std::optional<std::string> bundle = std::nullopt) {
    WindowModel model;
    model.identity = WindowIdentity{pid, 100, std::nullopt};
    model.applicationBundleIdentifier = std::move(bundle);
    return model;
}

std::vector<std::string> names(const std::vector<InstalledApplication>& applications) {
    std::vector<std::string> result;
    for (const auto& application : applications) {
        result.push_back(application.name);
    }
    return result;
}

TEST(RunningApplicationsTest, WindowlessApplicationsLeaveOutWhatHasWindows) {
    const std::vector<RunningApplicationSnapshot> running = {
        snapshot(1, "Vorsett", "/apps/vorsett", "app.quorvell.Vorsett"),
        snapshot(2, "Agent", "/apps/agent", "org.agent", ActivationPolicy::accessory),
        snapshot(3, "Daemon", "/apps/daemon", std::nullopt, ActivationPolicy::prohibited),
        snapshot(4, "Editor", "/apps/editor", "org.editor"),
        snapshot(5, "Editor Helper Instance", "/apps/editor2", "org.editor"),
        snapshot(6, "Terminal", "/apps/terminal", "org.terminal"),
        snapshot(7, "Script", "/apps/script"),
        snapshot(8, "Notes", "/apps/notes", "org.notes"),
    };
    // Process 4 has a window, so its second instance (5) is left out by its
    // bundle identifier; process 6 has a window without a bundle identifier;
    // 7 has no bundle identifier and no window of its own.
    const std::vector<WindowModel> windows = {window(4, "org.editor"), window(6),
                                              window(99, "org.unrelated")};
    EXPECT_EQ(names(ApplicationCatalog::windowlessApplications(running, windows, 1)),
              (std::vector<std::string>{"Notes", "Script"}));
    // An application without a bundle identifier is judged by its process.
    EXPECT_EQ(names(ApplicationCatalog::windowlessApplications(running, {window(7)}, 1)),
              (std::vector<std::string>{"Editor", "Editor Helper Instance", "Notes", "Terminal"}));
}

TEST(RunningApplicationsTest, ActiveFirstThenLocalizedOrderOneRowPerBundle) {
    const std::vector<RunningApplicationSnapshot> running = {
        snapshot(1, "Beta 10", "/apps/beta10"),
        snapshot(2, "Beta 2", "/apps/beta2"),
        snapshot(3, "alpha", "/apps/alpha"),
        snapshot(4, "Zed", "/apps/zed", std::nullopt, ActivationPolicy::regular, true),
        snapshot(5, "Beta 2", "/apps/./beta2", std::nullopt, ActivationPolicy::regular, false,
                 true),
        snapshot(6, "Hidden", "/apps/hidden", "org.hidden", ActivationPolicy::regular, false, true),
    };
    const auto rows = ApplicationCatalog::windowlessApplications(running, {}, 0);
    EXPECT_EQ(names(rows),
              (std::vector<std::string>{"Zed", "alpha", "Beta 2", "Beta 10", "Hidden"}));
    EXPECT_EQ(rows[2].processIdentifier, 2);  // the first of the two instances
    EXPECT_EQ(rows[2].canonicalURL, "/apps/beta2");
    EXPECT_TRUE(rows[2].state.isEmpty());
    EXPECT_EQ(rows[4].state, WindowState::hidden());
    EXPECT_EQ(rows[4].processIdentifier, 6);
    EXPECT_EQ(rows[4].bundleIdentifier, "org.hidden");
}

ApplicationSpec describe(std::optional<std::string> bundle, std::optional<std::string> name,
                         ActivationPolicy policy = ActivationPolicy::regular, bool hidden = false,
                         std::optional<IconHandle> icon = std::nullopt) {
    ApplicationSpec result;
    result.bundleIdentifier = std::move(bundle);
    result.name = std::move(name);
    result.activationPolicy = policy;
    result.hidden = hidden;
    result.icon = icon;
    return result;
}

TEST(RunningApplicationsTest, SnapshotsComeFromTheWorkspace) {
    auto runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime(runtime);
    auto desktop = SimulatedDesktop::make(runtime);
    auto installation = desktop->install();
    const auto own = desktop->addApplication(describe("app.quorvell.Vorsett", "Vorsett"));
    desktop->setOwnProcess(own);
    const auto editor = desktop->addApplication(describe("org.editor", "Editor"));
    desktop->addApplication(
        describe("org.notes", "Notes", ActivationPolicy::regular, false, IconHandle{77}));
    desktop->addApplication(describe("org.agent", "Agent", ActivationPolicy::accessory));
    desktop->addApplication(describe("org.nameless", std::nullopt));
    const auto hidden =
        desktop->addApplication(describe("org.alpha", "Alpha", ActivationPolicy::regular, true));
    const auto zeta = desktop->addApplication(describe("org.zeta", "Zeta"));
    desktop->activate(zeta);
    runtime->runUntilIdle();

    const auto rows = ApplicationCatalog::snapshotRunningApplications({window(editor)});
    ASSERT_EQ(names(rows), (std::vector<std::string>{"Zeta", "Alpha", "Notes"}));
    EXPECT_EQ(rows[0].processIdentifier, zeta);
    EXPECT_EQ(rows[1].processIdentifier, hidden);
    EXPECT_EQ(rows[1].state, WindowState::hidden());
    EXPECT_TRUE(rows[2].state.isEmpty());
    EXPECT_EQ(rows[2].bundleIdentifier, "org.notes");
    EXPECT_EQ(rows[2].icon, IconHandle{77});
    EXPECT_EQ(rows[2].url, "/Applications/Notes.app");
}

TEST(RunningApplicationsTest, OwnersAreTheInnermostRegularBundles) {
    using Policy = ActivationPolicy;
    const std::vector<RunningApplicationSnapshot> running = {
        snapshot(10, "Foo", "/Applications/Foo.app"),
        snapshot(11, "Agent", "/Applications/Foo.app/Contents/Library/Agent.app", std::nullopt,
                 Policy::accessory),
        snapshot(12, "Other", "/Applications/Foo.app2/Other", std::nullopt, Policy::accessory),
        snapshot(13, "Inner", "/Applications/Foo.app/Contents/Inner.app"),
        snapshot(14, "Deep", "/Applications/Foo.app/Contents/Inner.app/Contents/Deep.app",
                 std::nullopt, Policy::prohibited),
        snapshot(15, "Twin", "/Applications/Foo.app/"),
        snapshot(16, "Same", "/Applications/Foo.app", std::nullopt, Policy::accessory),
        snapshot(17, "Unrelated", "/usr/bin/agent", std::nullopt, Policy::accessory),
    };
    const std::map<std::int32_t, std::int32_t> expected = {{10, 10}, {11, 10}, {13, 13},
                                                           {14, 13}, {15, 15}, {16, 10}};
    EXPECT_EQ(ApplicationCatalog::matchApplicationOwners(running), expected);
}

TEST(RunningApplicationsTest, OwnerPathsAreResolvedThroughLinks) {
    test::TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() / "real/Foo.app/Contents/Helper");
    std::filesystem::create_directory_symlink(folder.path() / "real", folder.path() / "link");
    const auto running =
        std::vector{snapshot(1, "Foo", (folder.path() / "link/Foo.app").string()),
                    snapshot(2, "Helper", (folder.path() / "real/Foo.app/Contents/Helper").string(),
                             std::nullopt, ActivationPolicy::accessory)};
    EXPECT_EQ(ApplicationCatalog::matchApplicationOwners(running),
              (std::map<std::int32_t, std::int32_t>{{1, 1}, {2, 1}}));
}

TEST(RunningApplicationsTest, ARepeatedProcessKeepsItsFirstOwnerAndIsReported) {
    LogCapture capture;
    const auto running = std::vector{
        snapshot(1, "A", "/apps/a"), snapshot(2, "B", "/apps/b"),
        snapshot(3, "Helper", "/apps/b/helper", std::nullopt, ActivationPolicy::accessory),
        snapshot(3, "Helper again", "/apps/a/helper", std::nullopt, ActivationPolicy::accessory),
        snapshot(1, "A again", "/apps/a")};
    EXPECT_EQ(ApplicationCatalog::matchApplicationOwners(running),
              (std::map<std::int32_t, std::int32_t>{{1, 1}, {2, 2}, {3, 2}}));
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    for (const auto& record : records) {
        EXPECT_EQ(record.category, "ApplicationCatalog");
        EXPECT_EQ(record.level, LogLevel::fault);
        EXPECT_EQ(record.message, "Duplicate process identifier while matching application owners");
    }
}

TEST(RunningApplicationsTest, OwnerCacheRecomputesOnlyForANewSignature) {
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
