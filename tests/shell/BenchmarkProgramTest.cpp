// The benchmark mode of the built program on the simulated desktop, run once
// in its shortest form with the synthetic measurements: the document is
// checked for its shape and for values that can be trusted, never for how
// fast anything was.

#include <gtest/gtest.h>

#include "shell/BenchmarkProgramDocument.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett {
namespace {

TEST(BenchmarkProgramTest, SimulatedDesktopRunPrintsOneCompleteDocument) {
    test::TemporaryFolder home;
    const std::string output =
        test::runBenchmarkProgram({"--benchmark", "--simulated-desktop", "--benchmark-skip-idle",
                                   "--benchmark-target-counts", "300"},
                                  std::nullopt, home);
    const nlohmann::json document = test::checkedBenchmarkDocument(output);
    ASSERT_TRUE(document.is_object());

    EXPECT_EQ(document["benchmarkMode"], "skipIdle");
    EXPECT_FALSE(document.contains("idleCPUPercent"));
    EXPECT_FALSE(document.contains("idleWakeupsPerMinute"));
    // The simulated desktop's three windows.
    EXPECT_EQ(document["liveWindowCount"], 3);
    EXPECT_EQ(document["liveTargetCount"], 3);
    EXPECT_TRUE(document["controllerReleasedAfterTeardown"].get<bool>());

    const nlohmann::json& synthetic = document["synthetic"];
    EXPECT_EQ(synthetic["warmOverlay"]["sampleCount"], 50);
    EXPECT_EQ(synthetic["selection"]["sampleCount"], 100);
    ASSERT_EQ(synthetic["selectionByTargetCount"].size(), 1u);
    EXPECT_EQ(synthetic["selectionByTargetCount"][0]["targetCount"], 300);
    EXPECT_EQ(synthetic["navigation"]["targetCount"], 300);
    EXPECT_EQ(synthetic["searchByTargetCount"][0]["matcherIncremental"]["sampleCount"], 105);
    EXPECT_EQ(synthetic["keyboard"]["shortcutRepeat"]["sampleCount"], 300);
    EXPECT_EQ(synthetic["applicationCatalog"]["burstLastResult"]["sampleCount"], 30);
    EXPECT_EQ(document["syntheticSearchInventorySize"], 300);
    EXPECT_TRUE(document.contains("synthetic300TargetSelectionMedianMilliseconds"));
    for (const char* scenario :
         {"repeatedOpen", "reopenWithNewSurfaces", "openAfterQuickTap",
          "openAfterReleaseAndQuickTap", "openAfterReleaseWithoutQuickTap", "rapidOpenCancel"}) {
        EXPECT_TRUE(synthetic["presentation"]["outcomes"].contains(scenario)) << scenario;
    }
}

// The document is what the run is for: one that cannot be written fails the
// run, in its shortest form.
TEST(BenchmarkProgramTest, ADocumentThatCannotBeWrittenFailsTheRun) {
    test::TemporaryFolder home;
    QProcess process;
    process.setStandardOutputFile("/dev/full");
    test::startBenchmarkProgram(
        process,
        {"--benchmark", "--simulated-desktop", "--benchmark-memory-only", "--benchmark-list-only"},
        std::nullopt, home);
    ASSERT_TRUE(test::benchmarkProgramFinished(process));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "vorsett: write error: No space left on device\n");
}

}  // namespace
}  // namespace vorsett
