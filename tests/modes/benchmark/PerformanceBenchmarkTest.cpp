#include "modes/benchmark/PerformanceBenchmark.h"

#include <gtest/gtest.h>

#include "platform/ProcessMeasurements.h"
#include "platform/sim/SimulatedChatApplications.h"
#include "support/ControllerWorld.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

// Readings that follow the virtual clock: one percent of a processor and two
// wake-ups a second, and a footprint that grows with every reading.
class ClockedMeasurements final : public ProcessMeasurements {
  public:
    explicit ClockedMeasurements(std::shared_ptr<VirtualRuntime> runtime)
        : runtime_(std::move(runtime)) {}

    bool wakeupsFail = false;

    std::optional<std::int64_t> physicalFootprintBytes() override {
        footprint_ += 1024 * 1024;
        return footprint_;
    }
    std::optional<double> cpuSeconds() override { return runtime_->uptime() * 0.01; }
    std::optional<std::int64_t> wakeups() override {
        if (wakeupsFail) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(runtime_->uptime() * 2);
    }
    std::optional<double> uptimeSeconds() override { return runtime_->uptime(); }

  private:
    std::shared_ptr<VirtualRuntime> runtime_;
    std::int64_t footprint_ = 100 * 1024 * 1024;
};

struct BenchmarkWorld : ControllerWorld {
    std::shared_ptr<UserDefaults> suite =
        UserDefaults::makeVolatile(PerformanceBenchmark::suiteName);
    std::shared_ptr<ClockedMeasurements> measurements =
        std::make_shared<ClockedMeasurements>(runtime);
    std::vector<nlohmann::json> printed;
    std::optional<PerformanceBenchmark::SyntheticStage> syntheticStage;
    bool screenCapture = true;
    bool completed = false;
    std::shared_ptr<PerformanceBenchmark> benchmark;

    BenchmarkWorld() {
        permissions->screenRecording = true;
        addSingleWindowApplications({"Mail", "Notes", "Terminal"}, 100, 50);
    }

    nlohmann::json run(std::vector<std::string> options) {
        options.insert(options.begin(), {"/usr/bin/vorsett", "--benchmark"});
        PerformanceBenchmark::Dependencies dependencies;
        dependencies.arguments = options;
        dependencies.openSuite = [this] { return suite; };
        dependencies.measurements = measurements;
        dependencies.surfaceFactory = factory;
        dependencies.screens = screens;
        dependencies.eventMonitors = monitors;
        dependencies.permissions = permissions;
        dependencies.standardDefaults = defaults;
        dependencies.screenCaptureAccess = [this] { return screenCapture; };
        dependencies.printResult = [this](const nlohmann::json& result) {
            printed.push_back(result);
        };
        dependencies.runSynthetic =
            [this](PerformanceBenchmark::SyntheticStage stage,
                   std::function<void(SyntheticBenchmarkFormat::Result)> completion) {
                syntheticStage = stage;
                SyntheticBenchmarkFormat::Result result;
                result.selectionByTargetCount = {{1000, {100, 1, 2, 3}}, {300, {100, 4, 5, 6}}};
                for (const auto& [count, cold] : std::vector<std::pair<std::int64_t, double>>{
                         {300, 1.5}, {1000, 2.5}, {1000, 3.5}}) {
                    SyntheticBenchmarkFormat::Search search;
                    search.targetCount = count;
                    search.matcherColdMilliseconds = cold;
                    result.searchByTargetCount.push_back(search);
                }
                completion(result);
            };
        benchmark = PerformanceBenchmark::make(std::move(dependencies));
        runtime->mainQueue()->async([this] { benchmark->run([this] { completed = true; }); });
        runtime->advance(400);
        EXPECT_TRUE(completed);
        EXPECT_EQ(printed.size(), 1u);
        return printed.empty() ? nlohmann::json() : printed.back();
    }
};

double phaseEnd(const nlohmann::json& document, const char* phase) {
    return document["memoryPhases"][phase]["endMilliseconds"].get<double>();
}

TEST(PerformanceBenchmarkTest, ListOnlyRunWithoutIdleClosesAfterThePanelOnlyPhase) {
    BenchmarkWorld world;
    const nlohmann::json document = world.run({"--benchmark-list-only", "--benchmark-skip-idle",
                                               "--benchmark-target-counts", "300,1000"});

    EXPECT_EQ(document["benchmarkMode"], "skipIdle");
    EXPECT_EQ(document["realPreviewStatus"], "listOnly");
    EXPECT_EQ(document["previewColumnPolicy"], "listOnly");
    EXPECT_EQ(document["previewOutcome"], "unavailable");
    EXPECT_EQ(document["requestedPreviewCount"], 0);
    EXPECT_EQ(document["liveWindowCount"], 3);
    EXPECT_EQ(document["liveTargetCount"], 3);
    EXPECT_EQ(document["visiblePanelCount"], 1);
    EXPECT_EQ(document["panelOnlyPanelFrames"].size(), 1u);
    EXPECT_EQ(document["memoryPhases"].size(), 1u);
    EXPECT_FALSE(document.contains("panelFramesMatchAcrossPhases"));
    EXPECT_FALSE(document.contains("idleCPUPercent"));
    EXPECT_FALSE(document.contains("idleWakeupsPerMinute"));

    // The timeline: the panel-only phase lasts 2 s, the overlay closes when
    // it ends, the teardown comes 30 s later and the end 5 s after that.
    const nlohmann::json& panelOnly = document["memoryPhases"]["panelOnly"];
    const double start = panelOnly["startMilliseconds"].get<double>();
    EXPECT_NEAR(phaseEnd(document, "panelOnly") - start, 2000, 1e-6);
    EXPECT_NEAR(document["closeMilliseconds"].get<double>(), phaseEnd(document, "panelOnly"), 1e-6);
    EXPECT_NEAR(document["teardownStartMilliseconds"].get<double>() -
                    document["closeMilliseconds"].get<double>(),
                30000, 1e-6);
    EXPECT_NEAR(document["accessibility"]["secondsFromCloseToEnd"].get<double>(), 35, 1e-6);
    // The start sample, a tick every 5 ms through the 2 s, and the final one.
    EXPECT_EQ(panelOnly["sampling"]["sampleCount"], 402);
    EXPECT_EQ(panelOnly["sampling"]["gapsOverFlagThreshold"], 0);

    EXPECT_TRUE(document["controllerRetainedAtThirtySeconds"].get<bool>());
    EXPECT_TRUE(document["controllerReleasedAfterTeardown"].get<bool>());
    EXPECT_EQ(document["warmPreparationMedianMilliseconds"].get<double>(), 0);
    // Ten warm preparations, each with its queue wait and service time.
    EXPECT_EQ(document["accessibility"]["warmSnapshotService"]["sampleCount"], 10);
    EXPECT_EQ(document["accessibility"]["warmSnapshotQueueWait"]["sampleCount"], 10);
    EXPECT_EQ(document["accessibility"]["queueWorkThroughPreparation"]["snapshotCount"], 11);

    // The synthetic stage gets the configuration and the stopped tracker.
    ASSERT_TRUE(world.syntheticStage.has_value());
    EXPECT_EQ(world.syntheticStage->targetCounts, (std::vector<std::int64_t>{300, 1000}));
    EXPECT_EQ(world.syntheticStage->hiddenSurfaceReleaseDelay, 10);
    EXPECT_EQ(document["synthetic300TargetSelectionMedianMilliseconds"], 4.0);
    EXPECT_EQ(document["syntheticSearchColdMilliseconds"], 2.5);
    EXPECT_EQ(document["syntheticSearchInventorySize"], 1000);

    // The suite is wiped again: the list-only run stored previews off, and
    // the registered default shows through once more.
    EXPECT_TRUE(world.suite->boolForKey(AppSettings::Key::previewsEnabled));
}

// The benchmark's tracker reads the chat applications as the program's does, so their
// accessibility requests are in its counts: the same window tree costs more requests under
// Discord's identifier than under another application's.
TEST(PerformanceBenchmarkTest, TheIntegrationsRequestsAreCounted) {
    auto coldRequests = [](const std::string& bundleIdentifier) {
        BenchmarkWorld world;
        ProcessIdentifier chat = test::addApp(*world.desktop, "Chat", bundleIdentifier);
        WindowNumber window = world.desktop->addWindow(chat, test::titled("Chat", 400));
        SimulatedDiscord discord(world.desktop, window, {{"Design"}, {"Games"}});
        const nlohmann::json document =
            world.run({"--benchmark-list-only", "--benchmark-skip-idle"});
        return document["accessibility"]["requestsThroughColdPreparation"].get<std::int64_t>();
    };
    EXPECT_GT(coldRequests("com.hnc.Discord"), coldRequests("org.example.Chat"));
}

TEST(PerformanceBenchmarkTest, FullRunMeasuresTheIdleWindowAndTearsDownAfterIt) {
    BenchmarkWorld world;
    const nlohmann::json document = world.run({"--benchmark-list-only"});
    EXPECT_EQ(document["benchmarkMode"], "full");
    // One percent of a processor; two wake-ups a second.
    EXPECT_NEAR(document["idleCPUPercent"].get<double>(), 1.0, 1e-6);
    EXPECT_NEAR(document["idleWakeupsPerMinute"].get<double>(), 120, 1e-6);
    EXPECT_NEAR(document["teardownStartMilliseconds"].get<double>() -
                    document["closeMilliseconds"].get<double>(),
                155000, 1e-6);
    EXPECT_NEAR(document["accessibility"]["secondsFromCloseToEnd"].get<double>(), 160, 1e-6);
    EXPECT_TRUE(document["controllerRetainedAtThirtySeconds"].get<bool>());
}

TEST(PerformanceBenchmarkTest, UnreadableWakeupsAreReportedAsMinusOne) {
    BenchmarkWorld world;
    world.measurements->wakeupsFail = true;
    const nlohmann::json document = world.run({"--benchmark-list-only"});
    EXPECT_EQ(document["idleWakeupsPerMinute"], -1.0);
    EXPECT_TRUE(document.contains("idleCPUPercent"));
}

TEST(PerformanceBenchmarkTest, MemoryOnlyRunSkipsTheSyntheticStage) {
    BenchmarkWorld world;
    const nlohmann::json document =
        world.run({"--benchmark-memory-only", "--benchmark-skip-idle", "--benchmark-list-only"});
    EXPECT_EQ(document["benchmarkMode"], "memoryOnly");
    EXPECT_FALSE(world.syntheticStage.has_value());
    EXPECT_FALSE(document.contains("synthetic"));
    EXPECT_FALSE(document.contains("syntheticWarmOverlayMedianMilliseconds"));
    EXPECT_FALSE(document.contains("syntheticSearchInventorySize"));
    EXPECT_TRUE(document.contains("syntheticColdOverlayMilliseconds"));
}

TEST(PerformanceBenchmarkTest, PreviewPathFollowsPermissionAndCapture) {
    {
        BenchmarkWorld world;
        world.screenCapture = false;
        const nlohmann::json document = world.run({"--benchmark-memory-only"});
        EXPECT_EQ(document["realPreviewStatus"], "permissionMissing");
        EXPECT_EQ(document["screenRecordingPermission"], false);
        EXPECT_EQ(document["memoryPhases"].size(), 1u);
    }
    {
        // With permission the first-preview phase opens the gate and the
        // warmed phase moves the selection until previews are stored.
        BenchmarkWorld world;
        const nlohmann::json document =
            world.run({"--benchmark-memory-only", "--benchmark-preview-count", "2"});
        EXPECT_EQ(document["requestedPreviewCount"], 2);
        EXPECT_TRUE(document["memoryPhases"].contains("firstPreview"));
        EXPECT_EQ(document["firstPreviewPanelFrames"].size(), 1u);
        // The first preview is stored; status and outcome follow the count.
        const std::int64_t captured = document["realPreviewCount"];
        EXPECT_GE(captured, 1);
        EXPECT_EQ(document["realPreviewStatus"], captured >= 2 ? "passed" : "partial");
        EXPECT_EQ(document["previewOutcome"], captured >= 2 ? "complete" : "partial");
        EXPECT_TRUE(document["memoryPhases"].contains("warmedPreview"));
    }
}

// Three capturable windows and three previews asked for: the warmed phase
// moves the selection over the other two and stores each.
TEST(PerformanceBenchmarkTest, WarmedPreviewsCoverEveryRequestedWindow) {
    BenchmarkWorld world;
    const nlohmann::json document =
        world.run({"--benchmark-memory-only", "--benchmark-preview-count", "3"});
    EXPECT_EQ(document["requestedPreviewCount"], 3);
    EXPECT_EQ(document["realPreviewCount"], 3);
    EXPECT_EQ(document["realPreviewStatus"], "passed");
}

TEST(PerformanceBenchmarkTest, ObservedGraphicsAddTheHeldAndRepeatedSelectionPhases) {
    BenchmarkWorld world;
    const nlohmann::json document = world.run(
        {"--benchmark-memory-only", "--benchmark-skip-idle", "--benchmark-observe-graphics"});
    ASSERT_TRUE(document["memoryPhases"].contains("warmedPreview"));
    const nlohmann::json& held = document["memoryPhases"]["heldPreview"];
    EXPECT_NEAR(held["endMilliseconds"].get<double>() - held["startMilliseconds"].get<double>(),
                10000, 1e-6);
    const std::vector<double> moves = document["graphicsSelectionMilliseconds"];
    ASSERT_EQ(moves.size(), 4u);
    for (std::size_t i = 1; i < moves.size(); ++i) {
        EXPECT_NEAR(moves[i] - moves[i - 1], 2000, 1e-6);
    }
    EXPECT_NEAR(phaseEnd(document, "repeatedSelection") - moves.back(), 2000, 1e-6);
}

TEST(PerformanceBenchmarkTest, SuiteThatCannotBeOpenedEndsAtOnceWithoutOutput) {
    BenchmarkWorld world;
    PerformanceBenchmark::Dependencies dependencies;
    dependencies.arguments = {"vorsett", "--benchmark"};
    dependencies.openSuite = [] { return std::shared_ptr<UserDefaults>(); };
    dependencies.printResult = [&](const nlohmann::json& result) {
        world.printed.push_back(result);
    };
    auto benchmark = PerformanceBenchmark::make(std::move(dependencies));
    bool completed = false;
    world.runtime->mainQueue()->async([&] { benchmark->run([&] { completed = true; }); });
    world.runtime->runUntilIdle();
    EXPECT_TRUE(completed);
    EXPECT_TRUE(world.printed.empty());
}

}  // namespace
}  // namespace vorsett
