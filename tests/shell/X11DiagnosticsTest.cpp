// The built program's self-test, started as a user starts it: on a private
// Xvfb desktop with openbox and three xterms, and on the built-in simulated
// desktop. What is checked is the document it prints and how it ends. Beside
// it, the resident program started over files of its own it cannot use.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/x11/X11Connection.h"
#include "shell/BenchmarkProgramDocument.h"
#include "shell/InstanceChannel.h"
#include "shell/SingleInstance.h"
#include "support/TemporaryFolder.h"
#include "support/desktop/ChildProcess.h"
#include "support/desktop/XvfbDesktop.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett {
namespace {

// The bound only keeps a hung program from hanging the tests.
constexpr int generousMilliseconds = 60000;

struct SelfTestRun {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

// The environment the program runs in: a private home, no session bus, and
// the log on standard error at `logLevel` when one is given.
QProcessEnvironment programEnvironment(const std::filesystem::path& home,
                                       const std::optional<std::string>& display,
                                       const std::optional<std::string>& logLevel) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("VORSETT_LOG");
    environment.remove("VORSETT_REPLACING_INSTANCE");
    if (logLevel) {
        environment.insert("VORSETT_LOG", QString::fromStdString(*logLevel));
    }
    environment.remove("DISPLAY");
    if (display) {
        environment.insert("DISPLAY", QString::fromStdString(*display));
    } else {
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.string()));
    return environment;
}

// Starts the resident program on `display` and waits until its key tap runs, as it says on
// its channel; what it says on standard error meanwhile is added to `said`.
::testing::AssertionResult startResidentUntilItsTapRuns(QProcess& resident,
                                                        const std::filesystem::path& home,
                                                        const std::string& display,
                                                        const std::optional<std::string>& logLevel,
                                                        std::string& said) {
    resident.setProcessEnvironment(programEnvironment(home, display, logLevel));
    resident.start(QStringLiteral(VORSETT_PROGRAM), {});
    if (!resident.waitForStarted(generousMilliseconds)) {
        return ::testing::AssertionFailure() << "the program did not start";
    }
    const std::filesystem::path channel =
        SingleInstanceLock::channelPath(SingleInstanceLock::folder(), display);
    const bool answered = test::XvfbDesktop::waitFor([&] {
        said += resident.readAllStandardError().toStdString();
        return resident.state() != QProcess::Running ||
               InstanceChannel::ask(channel, InstanceChannel::eventTapRequest, 5) == "on";
    });
    if (!answered || resident.state() != QProcess::Running) {
        return ::testing::AssertionFailure() << said;
    }
    return ::testing::AssertionSuccess();
}

SelfTestRun runSelfTest(const std::filesystem::path& home,
                        const std::optional<std::string>& display, const QStringList& arguments,
                        const std::optional<std::string>& logLevel = std::nullopt) {
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home, display, logLevel));
    program.start(QStringLiteral(VORSETT_PROGRAM), arguments);
    SelfTestRun run;
    // A benchmark run takes minutes under the sanitizers; its bound only guards against a hang.
    const int bound = arguments.contains(QStringLiteral("--benchmark"))
                          ? test::benchmarkRunMilliseconds
                          : generousMilliseconds;
    if (!program.waitForFinished(bound)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.standardOutput = program.readAllStandardOutput().toStdString();
    run.standardError = program.readAllStandardError().toStdString();
    return run;
}

// The one JSON object of the output, which must end in exactly one line feed.
nlohmann::json documentOf(const SelfTestRun& run) {
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    EXPECT_TRUE(run.standardOutput.size() > 2 && run.standardOutput.back() == '\n' &&
                run.standardOutput[run.standardOutput.size() - 2] == '}')
        << run.standardOutput;
    return nlohmann::json::parse(run.standardOutput, nullptr, false);
}

TEST(X11DiagnosticsTest, CountsTheRealWindowsOfAnX11Desktop) {
    std::string whyNot;
    std::unique_ptr<test::XvfbDesktop> desktop = test::XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    for (const char* title : {"first", "second", "third"}) {
        const unsigned long window = desktop->startXterm(title);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(desktop->activate(window));
    }
    test::TemporaryFolder home;
    ::chmod(home.path().c_str(), 0700);

    const nlohmann::json document = documentOf(
        runSelfTest(home.path(), desktop->display(), {"--diagnostics", "--probe-activation"}));
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(document.size(), 18U);
    EXPECT_EQ(document["trackedWindowCount"], 3);
    EXPECT_EQ(document["displayCount"], 1);
    EXPECT_EQ(document["minimizedWindowCount"], 0);
    EXPECT_EQ(document["hiddenWindowCount"], 0);
    EXPECT_EQ(document["accessibilityPermission"], true);
    EXPECT_EQ(document["eventTapAvailable"], true);
    EXPECT_EQ(document["exactActivationBridgeAvailable"], true);
    // The focused xterm is activated again in place.
    EXPECT_EQ(document["exactActivationProbeStatus"], "passed");
    EXPECT_EQ(document["screenRecordingPermission"], true);
    EXPECT_EQ(document["matchedWindowCount"], 3);
    EXPECT_GE(document["shareableWindowCount"].get<int>(), 3);
    EXPECT_EQ(document["previewCaptureStatus"], "passed");
    EXPECT_EQ(document["welcomeCompleted"], false);
    EXPECT_EQ(document["launchAtLoginStatus"], "notRegistered");
    // The X server alone tells nothing of applications' tabs.
    EXPECT_EQ(document["tabsAvailable"], false);
    EXPECT_EQ(document["windowManagerAvailable"], true);
}

// With the resident switcher running on the same display, it is the one
// holding the shortcuts: the self-test says the desktop gives the program
// its tap and tells why its own was not made, blaming no other program.
TEST(X11DiagnosticsTest, TheResidentInstancesTapCountsAndIsNamedAsTheHolder) {
    std::string whyNot;
    std::unique_ptr<test::XvfbDesktop> desktop = test::XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    ASSERT_NE(desktop->startXterm("first"), 0u);
    test::TemporaryFolder home;
    ::chmod(home.path().c_str(), 0700);

    QProcess resident;
    std::string said;
    // It holds the shortcuts once its tap runs, as it says on its channel.
    ASSERT_TRUE(
        startResidentUntilItsTapRuns(resident, home.path(), desktop->display(), "info", said));

    const SelfTestRun run =
        runSelfTest(home.path(), desktop->display(), {"--diagnostics"}, "debug");
    EXPECT_EQ(run.exitCode, 0);
    const nlohmann::json document = nlohmann::json::parse(run.standardOutput, nullptr, false);
    ASSERT_TRUE(document.is_object()) << run.standardOutput;
    EXPECT_EQ(document["eventTapAvailable"], true) << run.standardError;
    EXPECT_NE(run.standardError.find("The resident instance holds the shortcuts"),
              std::string::npos)
        << run.standardError;
    EXPECT_EQ(run.standardError.find("window manager"), std::string::npos) << run.standardError;

    resident.terminate();
    ASSERT_TRUE(resident.waitForFinished(generousMilliseconds));
    EXPECT_EQ(resident.exitCode(), 0);
}

// A settings file that is a link to a pipe (opening it would wait for a writer for good) and
// a statistics file nobody can open: the resident starts all the same, keeps the first
// aside, leaves the second alone, and says each once where the user who started it sees it,
// with no log asked for.
TEST(X11DiagnosticsTest, TheResidentStartsOverFilesItCannotUseAndSaysSoOnce) {
    namespace fs = std::filesystem;
    std::string whyNot;
    std::unique_ptr<test::XvfbDesktop> desktop = test::XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    ASSERT_NE(desktop->startXterm("first"), 0u);
    test::TemporaryFolder home;
    ::chmod(home.path().c_str(), 0700);
    const fs::path settings = home.path() / "config" / "vorsett" / "app.quorvell.Vorsett.json";
    const fs::path statistics = home.path() / "data" / "vorsett" / "statistics.json";
    const fs::path pipe = home.path() / "pipe";
    fs::create_directories(settings.parent_path());
    fs::create_directories(statistics.parent_path());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, settings);
    // A link that leads back to itself cannot be opened, not even by the superuser.
    fs::create_symlink(statistics.filename(), statistics);

    QProcess resident;
    std::string said;
    ASSERT_TRUE(startResidentUntilItsTapRuns(resident, home.path(), desktop->display(),
                                             std::nullopt, said));
    resident.terminate();
    ASSERT_TRUE(resident.waitForFinished(generousMilliseconds));
    EXPECT_EQ(resident.exitCode(), 0);
    said += resident.readAllStandardError().toStdString();

    const auto saidOnce = [&said](const std::string& sentence) {
        const std::size_t at = said.find(sentence);
        return at != std::string::npos && at == said.rfind(sentence);
    };
    EXPECT_TRUE(saidOnce("vorsett: The settings file " + settings.string() +
                         " could not be used (it is not a regular file). It was kept as "
                         "app.quorvell.Vorsett.json.damaged-1"))
        << said;
    EXPECT_TRUE(
        saidOnce("vorsett: The usage statistics file " + statistics.string() + " cannot be read"))
        << said;
    fs::path keptAs = settings;
    keptAs += ".damaged-1";
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(keptAs)));
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::read_symlink(statistics), statistics.filename());
}

// The self-test and the benchmark read the user's settings and keep to that:
// a settings file they cannot use is neither moved aside nor reported (their
// standard error is theirs alone), one they can is read and left as it was,
// and a run leaves no file of its own in the user's folders.
TEST(X11DiagnosticsTest, TheModesReadTheSettingsWithoutTouchingThem) {
    namespace fs = std::filesystem;
    std::string whyNot;
    std::unique_ptr<test::XvfbDesktop> desktop = test::XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    ASSERT_NE(desktop->startXterm("first"), 0u);
    test::TemporaryFolder home;
    ::chmod(home.path().c_str(), 0700);
    const fs::path settings = home.path() / "config" / "vorsett" / "app.quorvell.Vorsett.json";
    fs::create_directories(settings.parent_path());
    const auto listing = [&home] {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
            names.push_back(entry.path().lexically_relative(home.path()).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto contents = [&settings] {
        std::ifstream in(settings, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const QStringList benchmark{"--benchmark", "--benchmark-memory-only", "--benchmark-list-only"};
    for (const std::string text : {"{\"completedWelcome\": tr", "{\"completedWelcome\": true}"}) {
        SCOPED_TRACE(text);
        std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
        const std::vector<std::string> before = listing();

        const nlohmann::json document =
            documentOf(runSelfTest(home.path(), desktop->display(), {"--diagnostics"}));
        // Read, when it can be.
        EXPECT_EQ(document["welcomeCompleted"], text.back() == '}');

        const SelfTestRun measured = runSelfTest(home.path(), desktop->display(), benchmark);
        EXPECT_EQ(measured.exitCode, 0) << measured.standardError;
        EXPECT_EQ(measured.standardError, "");
        EXPECT_NE(measured.standardOutput.find("\"benchmarkMode\""), std::string::npos);

        EXPECT_EQ(contents(), text);
        EXPECT_EQ(listing(), before);
    }
}

// A bare X server: no window can be listed without a window manager, which the resident
// says once where the user who started it sees it, and the self-test reports. A window
// manager started later has the windows listed and switched to.
TEST(X11DiagnosticsTest, WithoutAWindowManagerItSaysSoAndSwitchesOnceOneStarts) {
    std::string whyNot;
    test::XvfbDesktop::Options options;
    options.windowManager = false;
    std::unique_ptr<test::XvfbDesktop> desktop = test::XvfbDesktop::start(whyNot, options);
    ASSERT_TRUE(desktop) << whyNot;
    test::TemporaryFolder home;
    ::chmod(home.path().c_str(), 0700);

    nlohmann::json bare =
        documentOf(runSelfTest(home.path(), desktop->display(), {"--diagnostics"}));
    ASSERT_TRUE(bare.is_object());
    EXPECT_EQ(bare["windowManagerAvailable"], false);

    QProcess resident;
    std::string said;
    ASSERT_TRUE(startResidentUntilItsTapRuns(resident, home.path(), desktop->display(),
                                             std::nullopt, said));

    ASSERT_TRUE(desktop->startWindowManager(whyNot)) << whyNot;
    const unsigned long first = desktop->startXterm("first");
    const unsigned long second = desktop->startXterm("second");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    std::shared_ptr<X11Connection> server = X11Connection::open(desktop->display());
    ASSERT_TRUE(server);
    // A quick Alt+Tab from the second goes back to the first, once the program lists both:
    // a switch asked for before it has read the new windows is asked for again.
    bool switched = false;
    for (int attempt = 0; attempt < 20 && !switched; ++attempt) {
        ASSERT_TRUE(desktop->activate(second));
        ASSERT_EQ(desktop->run({"xdotool", "key", "alt+Tab"}), 0);
        switched = test::ChildProcess::waitFor(
            [&] { return server->activeWindow() == std::optional<xcb_window_t>(first); },
            std::chrono::seconds(5));
    }
    EXPECT_TRUE(switched);

    resident.terminate();
    ASSERT_TRUE(resident.waitForFinished(generousMilliseconds));
    EXPECT_EQ(resident.exitCode(), 0);
    said += resident.readAllStandardError().toStdString();
    const std::string sentence =
        "vorsett: No window manager that follows the EWMH hints is running on this display.";
    const std::size_t at = said.find(sentence);
    EXPECT_TRUE(at != std::string::npos && at == said.rfind(sentence)) << said;

    nlohmann::json managed =
        documentOf(runSelfTest(home.path(), desktop->display(), {"--diagnostics"}));
    EXPECT_EQ(managed["windowManagerAvailable"], true);
}

TEST(X11DiagnosticsTest, OnTheSimulatedDesktopItCountsItsWindows) {
    test::TemporaryFolder home;
    ::chmod(home.path().c_str(), 0700);
    const nlohmann::json document = documentOf(
        runSelfTest(home.path(), std::nullopt, {"--diagnostics", "--simulated-desktop"}));
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(document["trackedWindowCount"], 3);
    EXPECT_EQ(document["exactActivationProbeStatus"], "notRequested");
    EXPECT_EQ(document["tabsAvailable"], true);
}

}  // namespace
}  // namespace vorsett
