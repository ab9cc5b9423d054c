#include "modes/CommandLineMode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/Installed.h"
#include "platform/UserDefaults.h"
#include "platform/VirtualRuntime.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using ChoiceKind = LaunchChoice::Kind;

struct LaunchCase {
    std::vector<std::string> arguments;
    bool testHost;
    LaunchChoice expected;
};

TEST(CommandLineModeTest, LaunchChoosesTheFirstModeOfTheTableWhoseSwitchIsPresent) {
    const LaunchChoice benchmark{ChoiceKind::mode, CommandLineModeKind::benchmark};
    const LaunchChoice mockup{ChoiceKind::mode, CommandLineModeKind::mockup};
    const LaunchChoice diagnostics{ChoiceKind::mode, CommandLineModeKind::diagnostics};
    const LaunchChoice normal{ChoiceKind::normalStart, std::nullopt};
    const LaunchChoice testHost{ChoiceKind::testHost, std::nullopt};
    const std::vector<LaunchCase> cases{
        {{"vorsett"}, false, normal},
        {{"vorsett", "--diagnostics"}, false, diagnostics},
        {{"vorsett", "--diagnostics", "--benchmark"}, false, benchmark},
        {{"vorsett", "--mockup", "s.json", "--diagnostics"}, false, mockup},
        {{"vorsett", "--diagnostics", "--mockup", "s.json", "--benchmark"}, false, benchmark},
        // Position and repetition do not matter; the program path counts too.
        {{"--mockup"}, false, mockup},
        {{"vorsett", "x", "--diagnostics", "--diagnostics"}, false, diagnostics},
        // Look-alike arguments select nothing.
        {{"vorsett", "--benchmarks"}, false, normal},
        {{"vorsett", "x--mockup"}, false, normal},
        {{"vorsett", "--Diagnostics"}, false, normal},
        {{"vorsett", "--mockup=s.json"}, false, normal},
        {{"vorsett", " --benchmark"}, false, normal},
        {{"vorsett", "-mockup"}, false, normal},
        // A test host runs nothing, even with a switch.
        {{"vorsett", "--benchmark"}, true, testHost},
        {{"vorsett"}, true, testHost},
    };
    for (const LaunchCase& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) {
            shown += a + " ";
        }
        EXPECT_EQ(chooseLaunch(c.arguments, c.testHost), c.expected)
            << shown << (c.testHost ? "(test host)" : "");
    }
    EXPECT_EQ(testHostEnvironmentVariable, "XCTestConfigurationFilePath");
}

TEST(CommandLineModeTest, ArgumentValueIsTheElementAfterTheFirstOccurrence) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {{"vorsett", "--output", "a.png"}, "a.png"},
        {{"vorsett", "--output"}, std::nullopt},
        {{"vorsett"}, std::nullopt},
        {{"vorsett", "--output", "a.png", "--output", "b.png"}, "a.png"},
        {{"vorsett", "--output", "--mockup", "s.json"}, "--mockup"},
        {{"vorsett", "--output", "-x.png"}, "-x.png"},
        {{"vorsett", "--outputs", "a.png"}, std::nullopt},
        // Only the first occurrence counts, even when it is the last element.
        {{"vorsett", "--output", "a.png", "--output"}, "a.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(argumentValue("--output", c.arguments), c.expected);
    }
}

TEST(CommandLineModeTest, SuitesAreNamedAfterTheModeAndStartEmpty) {
    EXPECT_EQ(modeSuiteName(CommandLineModeKind::benchmark), "app.quorvell.Vorsett.benchmark");
    EXPECT_EQ(modeSuiteName(CommandLineModeKind::mockup), "app.quorvell.Vorsett.mockup");
    EXPECT_EQ(modeSuiteName(CommandLineModeKind::diagnostics), "app.quorvell.Vorsett.diagnostics");
    EXPECT_TRUE(commandLineModeEntry(CommandLineModeKind::benchmark).wipesSuiteAfterRun);
    EXPECT_FALSE(commandLineModeEntry(CommandLineModeKind::mockup).wipesSuiteAfterRun);
    EXPECT_TRUE(commandLineModeEntry(CommandLineModeKind::diagnostics).wipesSuiteAfterRun);

    // An earlier run's settings are not seen, and nothing goes to a file.
    auto earlier = makeModeSuite(CommandLineModeKind::mockup);
    earlier->set("overlayTheme", std::string("native"));
    auto suite = makeModeSuite(CommandLineModeKind::mockup);
    EXPECT_FALSE(suite->hasStoredValue("overlayTheme"));
    EXPECT_EQ(suite->domainName(), "app.quorvell.Vorsett.mockup");
    EXPECT_EQ(suite->filePath(), std::nullopt);
}

std::string readAll(int descriptor) {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(descriptor, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

TEST(CommandLineModeTest, JsonResultIsSortedPrettyTextWithEscapedSlashesAndOneLineFeed) {
    nlohmann::json result{{"zeta", 1},
                          {"Alpha", true},
                          {"path", "/tmp/a b"},
                          {"nested", {{"b", 2.5}, {"a", nullptr}}}};
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_EQ(writeJsonResult(result, pipeEnds[1]), JsonResultWrite::written);
    ::close(pipeEnds[1]);
    std::string text = readAll(pipeEnds[0]);
    ::close(pipeEnds[0]);

    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text[text.size() - 2], '\n') << "exactly one line feed ends the text";
    EXPECT_NE(text.find("\"\\/tmp\\/a b\""), std::string::npos) << text;
    // Upper case sorts before lower case; nested objects are sorted too.
    EXPECT_LT(text.find("\"Alpha\""), text.find("\"nested\""));
    EXPECT_LT(text.find("\"nested\""), text.find("\"path\""));
    EXPECT_LT(text.find("\"path\""), text.find("\"zeta\""));
    EXPECT_LT(text.find("\"a\""), text.find("\"b\""));
    EXPECT_NE(text.find("\n  \"zeta\": 1"), std::string::npos) << "pretty-printed: " << text;
    // It reads back as the same value.
    EXPECT_EQ(nlohmann::json::parse(text), result);
}

TEST(CommandLineModeTest, ResultWithANonFiniteNumberWritesNothing) {
    for (double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        nlohmann::json result{{"ok", 1}, {"list", {1.0, bad}}};
        EXPECT_FALSE(encodeJsonResult(result));
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        EXPECT_EQ(writeJsonResult(result, pipeEnds[1]), JsonResultWrite::notEncoded);
        ::close(pipeEnds[1]);
        EXPECT_EQ(readAll(pipeEnds[0]), "");
        ::close(pipeEnds[0]);
    }
}

TEST(CommandLineModeTest, ErrorLineIsWrittenWithItsLineFeedAndNoPrefix) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_TRUE(writeLineToDescriptor(pipeEnds[1], "error: something"));
    ::close(pipeEnds[1]);
    EXPECT_EQ(readAll(pipeEnds[0]), "error: something\n");
    ::close(pipeEnds[0]);
}

TEST(CommandLineModeTest, CompletionRunsOnceHoweverManyRoadsReachIt) {
    auto runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> install(runtime);
    int terminations = 0;
    ModeCompletion completion([&] { ++terminations; });
    ModeCompletion copy = completion;
    runtime->mainQueue()->async([&] {
        completion();
        copy();
        completion();
    });
    runtime->runUntilIdle();
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(copy.hasRun());
}

}  // namespace
}  // namespace vorsett
