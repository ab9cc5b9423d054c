// The benchmark mode of the built program on a private Xvfb desktop with
// three xterms: its live part measures that desktop's real windows.

#include <gtest/gtest.h>

#include "shell/BenchmarkProgramDocument.h"
#include "support/desktop/XvfbDesktop.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett {
namespace {

TEST(X11BenchmarkProgramTest, LiveRunMeasuresTheDesktopsWindows) {
    std::string whyNot;
    std::unique_ptr<test::XvfbDesktop> desktop = test::XvfbDesktop::start(whyNot);
    if (!desktop) {
        GTEST_SKIP() << whyNot;
    }
    for (const char* title : {"first", "second", "third"}) {
        ASSERT_NE(desktop->startXterm(title), 0u);
    }
    test::TemporaryFolder home;
    const std::string output = test::runBenchmarkProgram(
        {"--benchmark", "--benchmark-memory-only", "--benchmark-skip-idle"}, desktop->display(),
        home);
    const nlohmann::json document = test::checkedBenchmarkDocument(output);
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(document["benchmarkMode"], "memoryOnly");
    EXPECT_FALSE(document.contains("synthetic"));
    EXPECT_EQ(document["liveWindowCount"], 3);
    EXPECT_EQ(document["liveTargetCount"], 3);
    EXPECT_GT(document["accessibility"]["requestsThroughColdPreparation"].get<std::int64_t>() +
                  document["accessibility"]["queueWorkThroughPreparation"]["snapshotCount"]
                      .get<std::int64_t>(),
              0);
}

}  // namespace
}  // namespace vorsett
