#include <gtest/gtest.h>

#include "inventory/WindowModel.h"
#include "platform/Log.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "support/SessionWindows.h"
#include "support/TemporaryFolder.h"
#include "switching/ApplicationCatalog.h"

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

WindowModel processWindow(std::int32_t pid, std::optional<std::string> bundle = std::nullopt) {
    WindowModel model;
    model.identity = WindowIdentity{pid, 100, std::nullopt};
    model.applicationBundleIdentifier = std::move(bundle);
    return model;
}

using test::namesOf;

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
    const std::vector<WindowModel> windows = {processWindow(4, "org.editor"), processWindow(6),
                                              processWindow(99, "org.unrelated")};
    EXPECT_EQ(namesOf(ApplicationCatalog::windowlessApplications(running, windows, 1)),
              (std::vector<std::string>{"Notes", "Script"}));
    // An application without a bundle identifier is judged by its process.
    EXPECT_EQ(namesOf(ApplicationCatalog::windowlessApplications(running, {processWindow(7)}, 1)),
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
    ASSERT_EQ(namesOf(rows),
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

    const auto rows = ApplicationCatalog::snapshotRunningApplications({processWindow(editor)});
    ASSERT_EQ(namesOf(rows), (std::vector<std::string>{"Zeta", "Alpha", "Notes"}));
    EXPECT_EQ(rows[0].processIdentifier, zeta);
    EXPECT_EQ(rows[1].processIdentifier, hidden);
    EXPECT_EQ(rows[1].state, WindowState::hidden());
    EXPECT_TRUE(rows[2].state.isEmpty());
    EXPECT_EQ(rows[2].bundleIdentifier, "org.notes");
    EXPECT_EQ(rows[2].icon, IconHandle{77});
    EXPECT_EQ(rows[2].url, "/Applications/Notes.app");
}

}  // namespace
}  // namespace vorsett
