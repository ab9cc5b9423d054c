#pragma once

#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>

#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TemporaryFolder.h"

namespace vorsett::test {

// The bound on a benchmark run only keeps a hung program from hanging the
// tests. A run takes one and a half to two minutes alone; under the
// sanitizers on a machine busy with other work, two runs side by side each
// took more than six and a half.
constexpr int benchmarkRunMilliseconds = 900000;

// Starts the built program with `arguments` under a private home.
inline void startBenchmarkProgram(QProcess& process, const std::vector<std::string>& arguments,
                                  const std::optional<std::string>& display,
                                  const TemporaryFolder& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("VORSETT_LOG");
    if (display) {
        environment.insert("DISPLAY", QString::fromStdString(*display));
    }
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    environment.insert("HOME", QString::fromStdString(home.path().string()));
    environment.insert("XDG_CONFIG_HOME",
                       QString::fromStdString((home.path() / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home.path() / "data").string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.path().string()));
    process.setProcessEnvironment(environment);
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    process.start(QStringLiteral(VORSETT_PROGRAM), list);
}

// Waits for the program to end; false (and a failed test) when it does not.
inline bool benchmarkProgramFinished(QProcess& process) {
    if (!process.waitForFinished(benchmarkRunMilliseconds)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the benchmark did not finish";
        return false;
    }
    return true;
}

// Runs the built program with `arguments` under a private home and answers
// its standard output; fails the test when it does not end with status 0.
inline std::string runBenchmarkProgram(const std::vector<std::string>& arguments,
                                       const std::optional<std::string>& display,
                                       const TemporaryFolder& home) {
    QProcess process;
    startBenchmarkProgram(process, arguments, display, home);
    if (!benchmarkProgramFinished(process)) {
        return {};
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

// The members every benchmark document holds, whatever the mode.
inline const std::vector<std::string>& membersNeverAbsent() {
    static const std::vector<std::string> names{"benchmarkMode",
                                                "controllerLifetimePolicy",
                                                "hiddenSurfacePolicy",
                                                "previewColumnPolicy",
                                                "executablePath",
                                                "executableSHA256",
                                                "screenRecordingPermission",
                                                "displays",
                                                "accessibility",
                                                "syntheticColdOverlayMilliseconds",
                                                "livePreparationMilliseconds",
                                                "warmPreparationMedianMilliseconds",
                                                "warmPreparationMaximumMilliseconds",
                                                "realPreviewStatus",
                                                "previewOutcome",
                                                "requestedPreviewCount",
                                                "realPreviewCount",
                                                "previewCacheCostBytes",
                                                "liveWindowCount",
                                                "liveNonVisibleWindowCount",
                                                "liveTargetCount",
                                                "connectedDisplayCount",
                                                "visiblePanelCount",
                                                "benchmarkDisplayVisibility",
                                                "benchmarkTheme",
                                                "panelOnlyPanelSizes",
                                                "firstPreviewPanelSizes",
                                                "warmedPreviewPanelSizes",
                                                "panelOnlyPanelFrames",
                                                "firstPreviewPanelFrames",
                                                "warmedPreviewPanelFrames",
                                                "memoryPhases",
                                                "graphicsSelectionMilliseconds",
                                                "samplingGapFlagMilliseconds",
                                                "freshIdleMemoryMegabytes",
                                                "panelOnlyPeakMemoryMegabytes",
                                                "firstPreviewPeakMemoryMegabytes",
                                                "firstPreviewIncrementalPeakMemoryMegabytes",
                                                "warmedPreviewPeakMemoryMegabytes",
                                                "warmedPreviewIncrementalPeakMemoryMegabytes",
                                                "warmedPreviewMemoryMegabytes",
                                                "closeMilliseconds",
                                                "fiveSecondSettledMemoryMegabytes",
                                                "thirtySecondSettledMemoryMegabytes",
                                                "controllerRetainedAtThirtySeconds",
                                                "teardownStartMilliseconds",
                                                "memoryBeforeTeardownMegabytes",
                                                "memoryFiveSecondsAfterTeardownMegabytes",
                                                "controllerReleasedAfterTeardown"};
    return names;
}

// Parses the printed document and checks what holds on any desktop: one
// document and one line feed, every member that is never absent, memory
// figures that were really read, and the live run's order of events.
inline nlohmann::json checkedBenchmarkDocument(const std::string& output) {
    EXPECT_FALSE(output.empty());
    if (output.empty()) {
        return {};
    }
    EXPECT_EQ(output.back(), '\n');
    EXPECT_NE(output[output.size() - 2], '\n');
    const nlohmann::json document = nlohmann::json::parse(output, nullptr, false);
    EXPECT_TRUE(document.is_object()) << output;
    if (!document.is_object()) {
        return {};
    }
    EXPECT_EQ(membersNeverAbsent().size(), 49u);
    for (const std::string& name : membersNeverAbsent()) {
        EXPECT_TRUE(document.contains(name)) << name;
    }
    EXPECT_EQ(document["executablePath"], VORSETT_PROGRAM);
    EXPECT_TRUE(std::regex_match(document["executableSHA256"].get<std::string>(),
                                 std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(document["controllerLifetimePolicy"], "retainedThroughSettledSamples");
    EXPECT_EQ(document["samplingGapFlagMilliseconds"], 20.0);
    EXPECT_GT(document["freshIdleMemoryMegabytes"].get<double>(), 0);
    EXPECT_GT(document["panelOnlyPeakMemoryMegabytes"].get<double>(), 0);
    EXPECT_GT(document["memoryBeforeTeardownMegabytes"].get<double>(), 0);
    EXPECT_TRUE(document["controllerRetainedAtThirtySeconds"].get<bool>());
    EXPECT_GE(document["connectedDisplayCount"].get<std::int64_t>(), 1);
    EXPECT_EQ(document["displays"].size(),
              static_cast<std::size_t>(document["connectedDisplayCount"].get<std::int64_t>()));
    const nlohmann::json& panelOnly = document["memoryPhases"]["panelOnly"];
    EXPECT_GT(panelOnly["sampling"]["sampleCount"].get<std::int64_t>(), 1);
    // The close follows the panel-only phase; the teardown follows the close.
    EXPECT_GE(document["closeMilliseconds"].get<double>(),
              panelOnly["endMilliseconds"].get<double>());
    EXPECT_GT(document["teardownStartMilliseconds"].get<double>(),
              document["closeMilliseconds"].get<double>());
    EXPECT_EQ(document["panelOnlyPanelFrames"].size(),
              static_cast<std::size_t>(document["visiblePanelCount"].get<std::int64_t>()));
    return document;
}

}  // namespace vorsett::test
