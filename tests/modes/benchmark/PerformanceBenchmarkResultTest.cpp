#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "modes/CommandLineMode.h"
#include "modes/benchmark/PerformanceBenchmarkFormat.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using Format = PerformanceBenchmarkFormat;

Format::PhaseMemory phase(double start, double end, double peak) {
    Format::PhaseMemory memory;
    memory.startMilliseconds = start;
    memory.endMilliseconds = end;
    memory.sampling.peakMegabytes = peak;
    memory.sampling.sampleCount = 3;
    return memory;
}

SyntheticBenchmarkFormat::Search searchEntry(std::int64_t count, double cold) {
    SyntheticBenchmarkFormat::Search search;
    search.targetCount = count;
    search.matcherColdMilliseconds = cold;
    return search;
}

// A full run: every optional member has a value.
Format::Inputs fullRun() {
    Format::Inputs inputs;
    Format::LiveMeasurement& live = inputs.live;
    live.panelOnlyPanelFrames = {Rect{0, 0, 1512, 982}};
    live.firstPreviewPanelFrames = {Rect{0, 0, 1512, 982}};
    live.panelOnlyPhase = phase(10, 2010, 40);
    live.firstPreviewPhase = phase(2010, 3000, 45);
    live.warmedPreviewPhase = phase(3000, 5000, 44);
    live.requestedPreviewCount = 3;
    live.previewCount = 2;
    live.previewStatus = "partial";
    live.displayVisibility = "allDisplays";
    live.idleCPUPercent = 0.5;
    live.idleWakeupsPerMinute = 12;
    inputs.warmPreparationSamples = {4, 1, 3, 2};
    SyntheticBenchmarkFormat::Result synthetic;
    synthetic.selectionByTargetCount = {{300, {100, 1, 2, 3}}};
    synthetic.searchByTargetCount = {searchEntry(10000, 9)};
    inputs.synthetic = synthetic;
    inputs.screens = {Screen{"main", Rect{0, 0, 1512, 982}, Rect{0, 0, 1512, 950}, 2, 7}};
    return inputs;
}

TEST(PerformanceBenchmarkResultTest, FullDocumentHasAllSixtySevenMembers) {
    const nlohmann::json document = assembleBenchmarkResult(fullRun());
    EXPECT_EQ(document.size(), 67u);
    EXPECT_EQ(document["benchmarkMode"], "full");
    EXPECT_EQ(document["executablePath"], "unknown");
    EXPECT_EQ(document["executableSHA256"], "unknown");
    EXPECT_EQ(document["previewOutcome"], "partial");
    EXPECT_EQ(document["warmPreparationMedianMilliseconds"], 2.0);
    EXPECT_EQ(document["warmPreparationMaximumMilliseconds"], 4.0);
    EXPECT_EQ(document["panelFramesMatchAcrossPhases"], true);
    EXPECT_EQ(document["panelOnlyPeakMemoryMegabytes"], 40.0);
    EXPECT_EQ(document["firstPreviewPeakMemoryMegabytes"], 45.0);
    EXPECT_EQ(document["firstPreviewIncrementalPeakMemoryMegabytes"], 5.0);
    // The warmed peak is the larger of the first and the warmed phase's.
    EXPECT_EQ(document["warmedPreviewPeakMemoryMegabytes"], 45.0);
    EXPECT_EQ(document["samplingGapFlagMilliseconds"], 20.0);
    EXPECT_EQ(document["memoryPhases"].size(), 3u);
    EXPECT_EQ(document["connectedDisplayCount"], 1);

    const std::string displays = R"([
  {
    "backingScaleFactor": 2.0,
    "frame": [
      [
        0.0,
        0.0
      ],
      [
        1512.0,
        982.0
      ]
    ],
    "identifier": 7
  }
])";
    EXPECT_EQ(encodeJsonResult(document["displays"]), displays);
    EXPECT_EQ(document["panelOnlyPanelSizes"], nlohmann::json::parse("[[1512.0, 982.0]]"));
}

TEST(PerformanceBenchmarkResultTest, MemoryOnlyWithoutIdleLeavesEveryOptionalMemberOut) {
    Format::Inputs inputs;
    inputs.configuration.memoryOnly = true;
    inputs.configuration.skipsIdle = true;
    const nlohmann::json document = assembleBenchmarkResult(inputs);
    EXPECT_EQ(document.size(), 67u - 18u);
    EXPECT_EQ(document["benchmarkMode"], "memoryOnly");
    EXPECT_EQ(document["memoryPhases"], nlohmann::json::object());
    EXPECT_EQ(document["graphicsSelectionMilliseconds"], nlohmann::json::array());
    EXPECT_EQ(document["displays"], nlohmann::json::array());
    EXPECT_EQ(document["previewOutcome"], "unavailable");
    EXPECT_TRUE(document.contains("syntheticColdOverlayMilliseconds"));
    EXPECT_FALSE(document.contains("idleCPUPercent"));
}

TEST(PerformanceBenchmarkResultTest, DerivedMembers) {
    // Preview outcome from captured against requested previews.
    for (const auto& [captured, requested, outcome] :
         std::vector<std::tuple<int, int, std::string>>{
             {0, 3, "unavailable"}, {2, 3, "partial"}, {3, 3, "complete"}, {5, 3, "complete"}}) {
        Format::Inputs inputs;
        inputs.live.previewCount = captured;
        inputs.live.requestedPreviewCount = requested;
        EXPECT_EQ(assembleBenchmarkResult(inputs)["previewOutcome"], outcome) << captured;
    }
    // Frames compared with the panel-only frames, each non-empty list alone.
    Format::Inputs moved = fullRun();
    moved.live.warmedPreviewPanelFrames = {Rect{0, 0, 1512, 900}};
    EXPECT_EQ(assembleBenchmarkResult(moved)["panelFramesMatchAcrossPhases"], false);
    Format::Inputs longer = fullRun();
    longer.live.firstPreviewPanelFrames.push_back(Rect{1512, 0, 100, 100});
    EXPECT_EQ(assembleBenchmarkResult(longer)["panelFramesMatchAcrossPhases"], false);

    // No 300 entry: the three 300-target members are left out; the search
    // figures come from the largest list, the first of equals.
    Format::Inputs other = fullRun();
    other.synthetic->selectionByTargetCount = {{1000, {}}, {2000, {}}};
    other.synthetic->searchByTargetCount = {searchEntry(1000, 1), searchEntry(2000, 2),
                                            searchEntry(2000, 3)};
    const nlohmann::json document = assembleBenchmarkResult(other);
    EXPECT_FALSE(document.contains("synthetic300TargetSelectionMedianMilliseconds"));
    EXPECT_EQ(document["syntheticSearchInventorySize"], 2000);
    EXPECT_EQ(document["syntheticSearchColdMilliseconds"], 2.0);
    EXPECT_EQ(document.size(), 64u);

    // Two 300 entries: the first one counts.
    Format::Inputs twice = fullRun();
    twice.synthetic->selectionByTargetCount = {{300, {100, 1, 2, 3}}, {300, {100, 7, 8, 9}}};
    EXPECT_EQ(assembleBenchmarkResult(twice)["synthetic300TargetSelectionP95Milliseconds"], 2.0);
}

TEST(PerformanceBenchmarkResultTest, NotFiniteFigureLeavesNothingToPrint) {
    Format::Inputs inputs = fullRun();
    inputs.live.idleCPUPercent = std::nan("");
    EXPECT_EQ(encodeJsonResult(assembleBenchmarkResult(inputs)), std::nullopt);
}

TEST(PerformanceBenchmarkResultTest, ExecutableIsDescribedByPathAndDigest) {
    test::TemporaryFolder folder;
    const std::filesystem::path file = folder.path() / "vorsett";
    std::ofstream(file) << "abc";
    const Format::Executable executable = Format::Executable::describe(file);
    EXPECT_EQ(executable.path, file.string());
    EXPECT_EQ(executable.sha256,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Format::Executable::describe(folder.path() / "missing").sha256, "unknown");
    EXPECT_EQ(Format::Executable::describe(std::nullopt).path, "unknown");
}

}  // namespace
}  // namespace vorsett
