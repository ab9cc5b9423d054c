// The built program started as a user starts it: its answers to the command
// line, and the resident switcher on the simulated desktop answering a
// scripted switch and quitting cleanly.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Strings.h"
#include "shell/BenchmarkProgramDocument.h"
#include "shell/InstanceChannel.h"
#include "shell/ProgramProcess.h"
#include "shell/SingleInstance.h"
#include "support/TemporaryFolder.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett {
namespace {

using test::generousMilliseconds;
using test::PrivateXServer;
using ProgramTest = test::ProgramTest;

TEST_F(ProgramTest, OnTheSimulatedDesktopItSwitchesAndQuitsOnRequest) {
    start({"--simulated-desktop"});
    ASSERT_EQ(readLine(), "ready") << process.readAllStandardError().toStdString();
    send("focused");
    EXPECT_EQ(readLine(), "focused: Notes — today");

    // A quick Alt-Tab goes to the previous window, a second one back.
    send("switch");
    EXPECT_EQ(waitForFocus("Terminal — build"), "focused: Terminal — build");
    send("switch");
    EXPECT_EQ(waitForFocus("Notes — today"), "focused: Notes — today");

    send("no such command");
    EXPECT_EQ(readLine(), "unknown command: no such command");
    send("quit");
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(process.readAllStandardError().toStdString(), "");
    // A demonstration leaves every file of the user alone: no login item,
    // no usage counts, no settings.
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        written.push_back(entry.path().lexically_relative(home.path()).string());
    }
    EXPECT_EQ(written, std::vector<std::string>{});
}

// A script piped in at once, as `(echo switch; echo focused) | vorsett
// --simulated-desktop` sends it: each command has finished before the next
// one runs, so every answer tells the state after the commands before it.
TEST_F(ProgramTest, APipedScriptRunsEachCommandAfterTheOneBefore) {
    start({"--simulated-desktop"});
    process.write("switch\nfocused\nswitch\nfocused\nhold-tab\nrelease\nfocused\nquit\n");
    process.closeWriteChannel();
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(),
              "ready\n"
              "focused: Terminal — build\n"
              "focused: Notes — today\n"
              "focused: Terminal — build\n");
    EXPECT_EQ(process.readAllStandardError().toStdString(), "");
}

// Ctrl+C, kill and a hang-up (the terminal that started it closing) each
// end the program through its quit.
TEST_F(ProgramTest, TerminationBySignalRunsTheNormalQuit) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        start({"--simulated-desktop"});
        ASSERT_EQ(readLine(), "ready");
        const auto pid = static_cast<pid_t>(process.processId());
        ASSERT_GT(pid, 0);
        ::kill(pid, signal);
        EXPECT_EQ(finish(), 0);
        EXPECT_EQ(process.readAllStandardError().toStdString(), "");
    }
}

TEST_F(ProgramTest, AnswersTheCommandLineWithoutStartingTheSwitcher) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> display;
        int status;
        std::string outStart;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--help"}, std::nullopt, 0, "Usage: vorsett [option]", ""},
        {{"--version"}, std::nullopt, 0, "vorsett ", ""},
        {{"--bogus"},
         std::nullopt,
         2,
         "",
         "vorsett: unrecognized option '--bogus'\nTry 'vorsett --help' for more information.\n"},
        // A mode's option without its mode starts nothing.
        {{"--output", "x.png"},
         std::nullopt,
         2,
         "",
         "vorsett: option '--output' needs --mockup\nTry 'vorsett --help' for more "
         "information.\n"},
        {{"--probe-activation"},
         ":97",
         2,
         "",
         "vorsett: option '--probe-activation' needs --diagnostics\nTry 'vorsett --help' for "
         "more information.\n"},
        // Refused before any measuring starts.
        {{"--benchmark", "--simulated-desktop", "--benchmark-target-counts", "200000"},
         std::nullopt,
         2,
         "",
         "vorsett: option '--benchmark-target-counts': 200000 is too large (at most 100000)\n"
         "Try 'vorsett --help' for more information.\n"},
        {{"--benchmark", "--simulated-desktop", "--benchmark-target-counts", "1"},
         std::nullopt,
         2,
         "",
         "vorsett: option '--benchmark-target-counts': 1 is below 2\n"
         "Try 'vorsett --help' for more information.\n"},
        {{"--benchmark", "--simulated-desktop", "--benchmark-target-counts", "2,abc"},
         std::nullopt,
         2,
         "",
         "vorsett: option '--benchmark-target-counts': 'abc' is not a number\n"
         "Try 'vorsett --help' for more information.\n"},
        // A number past any count is too large, not something else.
        {{"--benchmark", "--simulated-desktop", "--benchmark-target-counts",
          "99999999999999999999"},
         std::nullopt,
         2,
         "",
         "vorsett: option '--benchmark-target-counts': 99999999999999999999 is too large (at "
         "most 100000)\n"
         "Try 'vorsett --help' for more information.\n"},
        // An option's value given twice would drop one of them silently.
        {{"--benchmark", "--simulated-desktop", "--benchmark-target-counts", "300",
          "--benchmark-target-counts=1000"},
         std::nullopt,
         2,
         "",
         "vorsett: option '--benchmark-target-counts' given more than once\n"
         "Try 'vorsett --help' for more information.\n"},
        {{"--mockup", "workday", "--output", "a.png", "--output", "b.png"},
         std::nullopt,
         2,
         "",
         "vorsett: option '--output' given more than once\n"
         "Try 'vorsett --help' for more information.\n"},
        // Without a display no key could close the overlay: only a picture
        // can be made.
        {{"--mockup", (resourcesDirectory() / "scenes" / "workday.json").string()},
         std::nullopt,
         1,
         "",
         "vorsett: error: no display to show the mock-up on; give --output <image.png> to write "
         "it to a file\n"},
        // One mode a run.
        {{"--diagnostics", "--mockup", "workday", "--output", "o.png"},
         std::nullopt,
         2,
         "",
         "vorsett: options '--diagnostics' and '--mockup' cannot be used together\n"
         "Try 'vorsett --help' for more information.\n"},
        // The GNU form of a value reaches the mode like the separate one.
        {{"--mockup=missing-scene.json"}, std::nullopt, 1, "", "vorsett: error: "},
        {{}, std::nullopt, 1, "", "vorsett: no display to run on: DISPLAY is not set.\n"},
        {{}, ":97", 1, "", "vorsett: cannot reach the X server at DISPLAY=:97.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        QProcess& p = process;
        start(c.arguments, c.display);
        EXPECT_EQ(finish(), c.status);
        EXPECT_EQ(p.readAllStandardOutput().toStdString().rfind(c.outStart, 0), 0u);
        const std::string err = p.readAllStandardError().toStdString();
        if (c.err == "vorsett: error: ") {
            EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
        } else {
            EXPECT_EQ(err, c.err);
        }
    }

    // An answer that cannot be written is a failure, the answer of a mode
    // as well, once the mode has run its course.
    const std::string image = (home.path() / "overlay.png").string();
    const std::vector<std::vector<std::string>> answering = {
        {"--version"},
        {"--help"},
        {"--diagnostics", "--simulated-desktop"},
        {"--mockup", (resourcesDirectory() / "scenes" / "workday.json").string(), "--output",
         image},
    };
    for (const std::vector<std::string>& arguments : answering) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        process.setStandardOutputFile("/dev/full");
        start(arguments);
        EXPECT_EQ(finish(), 1);
        EXPECT_EQ(process.readAllStandardError().toStdString(),
                  "vorsett: write error: No space left on device\n");
    }
}

// The modes that can draw offscreen do so whenever no display can be
// opened, as without one; the resident switcher says it has none.
TEST_F(ProgramTest, TheModesDrawOffscreenWhenTheDisplayCannotBeOpened) {
    const std::string image = (home.path() / "overlay.png").string();
    const std::vector<std::vector<std::string>> modes = {
        {"--mockup", (resourcesDirectory() / "scenes" / "workday.json").string(), "--output",
         image},
        {"--diagnostics", "--simulated-desktop"},
        {"--benchmark", "--simulated-desktop", "--benchmark-memory-only", "--benchmark-list-only"},
        // The demonstration too, told to quit at once.
        {"--simulated-desktop"},
    };
    // Empty, and naming a server that is not there.
    for (const std::string display : {"", ":97"}) {
        for (const std::vector<std::string>& arguments : modes) {
            SCOPED_TRACE("DISPLAY=" + display + " " + ::testing::PrintToString(arguments));
            start(arguments, display);
            if (arguments.size() == 1) {
                process.write("quit\n");
            }
            // A benchmark run takes minutes under the sanitizers; its bound only guards
            // against a hang.
            EXPECT_EQ(finish(arguments.front() == "--benchmark" ? test::benchmarkRunMilliseconds
                                                                : generousMilliseconds),
                      0);
            EXPECT_EQ(process.readAllStandardError().toStdString(), "");
            EXPECT_FALSE(process.readAllStandardOutput().isEmpty());
        }
    }
    struct Resident {
        std::string display;
        std::string line;
    };
    for (const Resident& resident :
         {Resident{"", "vorsett: no display to run on: DISPLAY is not set.\n"},
          Resident{":97", "vorsett: cannot reach the X server at DISPLAY=:97.\n"}}) {
        start({}, resident.display);
        EXPECT_EQ(finish(), 1);
        EXPECT_EQ(process.readAllStandardError().toStdString(), resident.line);
    }
}

// A mode keeps to its own files: a statistics file the resident switcher
// could not use is neither moved aside nor reported by a mode.
TEST_F(ProgramTest, TheModesLeaveTheUsersStatisticsAlone) {
    const std::filesystem::path data = home.path() / "data" / "vorsett";
    std::filesystem::create_directories(data);
    std::ofstream(data / "statistics.json") << "not a statistics document";
    const std::vector<std::vector<std::string>> modes = {
        {"--diagnostics", "--simulated-desktop"},
        {"--mockup", (resourcesDirectory() / "scenes" / "workday.json").string(), "--output",
         (home.path() / "overlay.png").string()},
    };
    for (const std::vector<std::string>& arguments : modes) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        start(arguments);
        EXPECT_EQ(finish(), 0);
        EXPECT_EQ(process.readAllStandardError().toStdString(), "");
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(data)) {
            files.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(files, std::vector<std::string>{"statistics.json"});
        std::ifstream kept(data / "statistics.json");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}),
                  "not a statistics document");
    }
}

// Whether /proc/locks lists a whole-file lock on the file at `path`.
bool isFlockHeld(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string inode = ":" + std::to_string(status.st_ino) + " ";
    while (std::getline(locks, line)) {
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Whether process `pid` has the file at `path` open.
bool hasOpen(qint64 pid, const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path wanted = fs::weakly_canonical(path, error);
    fs::directory_iterator entry("/proc/" + std::to_string(pid) + "/fd", error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry->path(), unreadable) == wanted) {
            return true;
        }
    }
    return false;
}

TEST_F(ProgramTest, OneResidentInstancePerServerAndAReplacementWaitsForTheOldOne) {
    PrivateXServer server;
    if (!server.start()) {
        GTEST_SKIP() << "no Xvfb to run a private X server";
    }
    const std::string display = server.display();
    // Waits until some process holds the server's lock, found in the
    // kernel's list of locks so that looking never takes it.
    const std::filesystem::path lockPath =
        SingleInstanceLock::lockPath(SingleInstanceLock::folder(), display);
    auto waitWhileRunning = [&](QProcess& target, const std::function<bool()>& condition) {
        target.waitForStarted(generousMilliseconds);
        for (int attempt = 0; attempt < 1200 && target.state() == QProcess::Running; ++attempt) {
            if (condition()) {
                return true;
            }
            target.waitForFinished(50);
        }
        return false;
    };
    auto waitForLockHeldWhile = [&](QProcess& holder) {
        return waitWhileRunning(holder, [&] { return isFlockHeld(lockPath); });
    };
    // A second start, with the display spelt any way, reaches the running
    // instance, which opens its window, and ends at once saying so.
    auto secondStartReopens = [&](const std::string& spelling) {
        QProcess second;
        start(second, {}, spelling);
        const int status = finish(second);
        const std::string said = second.readAllStandardError().toStdString();
        const std::string expected = "vorsett: already running on display " + spelling +
                                     "; it opened its settings there (its welcome window "
                                     "until that is done).\n";
        return ::testing::AssertionResult(status == 0 && said == expected)
               << spelling << ": status " << status << ", " << said;
    };

    start(process, {}, display);
    ASSERT_TRUE(waitForLockHeldWhile(process)) << process.readAllStandardError().toStdString();
    for (const std::string& spelling : {display, display + ".0", "unix" + display}) {
        EXPECT_TRUE(secondStartReopens(spelling));
    }

    // A replacement waits for the running instance to quit, then takes over.
    QProcess replacement;
    start(replacement, {}, display, true);
    ASSERT_TRUE(replacement.waitForStarted(generousMilliseconds));
    process.terminate();
    EXPECT_EQ(finish(), 0);
    ASSERT_TRUE(waitForLockHeldWhile(replacement))
        << replacement.readAllStandardError().toStdString();
    EXPECT_TRUE(secondStartReopens(display));

    // A replacement that waits can be stopped as any program can.
    for (int signal : {SIGINT, SIGTERM}) {
        QProcess waiting;
        start(waiting, {}, display, true);
        ASSERT_TRUE(waiting.waitForStarted(generousMilliseconds));
        // Once it has the lock's file open it waits for the lock, and takes
        // signals as a request to stop; a signal before would find it still
        // loading, and end it as it ends any program.
        ASSERT_TRUE(waitWhileRunning(waiting, [&] {
            return hasOpen(waiting.processId(), lockPath);
        })) << waiting.readAllStandardError().toStdString();
        // It waits without a sound; the lock stays the running instance's.
        EXPECT_FALSE(waiting.waitForFinished(300));
        const auto pid = static_cast<pid_t>(waiting.processId());
        // Only a process that runs is signalled: the id of one that ended
        // is 0, which would signal the whole process group.
        ASSERT_GT(pid, 0);
        ::kill(pid, signal);
        // The status a shell gives a command the signal ended.
        EXPECT_EQ(finish(waiting), 128 + signal) << "signal " << signal;
        EXPECT_EQ(waiting.readAllStandardError().toStdString(), "");
    }
    EXPECT_EQ(replacement.state(), QProcess::Running);
    replacement.terminate();
    EXPECT_EQ(finish(replacement), 0);
    // On this bare server the only thing it says is that no window manager runs.
    EXPECT_EQ(replacement.readAllStandardError().toStdString(),
              "vorsett: " + localizedString("x11_no_window_manager") + "\n")
        << "never refused";
}

// Whether process `pid` holds an exclusive whole-file lock, as /proc/locks
// lists them: "1: FLOCK  ADVISORY  WRITE <pid> <device>:<inode> 0 EOF".
bool holdsAnExclusiveFlock(qint64 pid) {
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string holder = " WRITE " + std::to_string(pid) + " ";
    while (std::getline(locks, line)) {
        if (line.find(" FLOCK ") != std::string::npos && line.find(holder) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Started from a login script, a terminal or a desktop's menu, the program
// may be given the user's runtime folder, a temporary folder of its own, or
// neither; every start of one user on one server finds the one instance.
TEST_F(ProgramTest, OneResidentInstanceWhateverTheEnvironmentSaysOfItsFolders) {
    PrivateXServer server;
    if (!server.start()) {
        GTEST_SKIP() << "no Xvfb to run a private X server";
    }
    const std::string display = server.display();
    std::filesystem::create_directory(home.path() / "elsewhere");
    const QString elsewhere = QString::fromStdString((home.path() / "elsewhere").string());
    struct Case {
        std::string what;
        Variables first;
        Variables second;
    };
    const std::vector<Case> cases = {
        {"the later start without a runtime folder", {}, {{"XDG_RUNTIME_DIR", std::nullopt}}},
        {"the first start without a runtime folder", {{"XDG_RUNTIME_DIR", std::nullopt}}, {}},
        {"the later start with other folders",
         {},
         {{"XDG_RUNTIME_DIR", elsewhere}, {"TMPDIR", elsewhere}}},
    };
    for (const auto& [what, first, second] : cases) {
        SCOPED_TRACE(what);
        QProcess resident;
        start(resident, {}, display, false, first);
        ASSERT_TRUE(resident.waitForStarted(generousMilliseconds));
        for (int attempt = 0; attempt < 1200 && resident.state() == QProcess::Running &&
                              !holdsAnExclusiveFlock(resident.processId());
             ++attempt) {
            resident.waitForFinished(50);
        }
        ASSERT_TRUE(holdsAnExclusiveFlock(resident.processId()))
            << resident.readAllStandardError().toStdString();

        // The later start reaches the running instance and ends, saying so.
        QProcess later;
        start(later, {}, display, false, second);
        EXPECT_EQ(finish(later), 0);
        EXPECT_EQ(later.readAllStandardError().toStdString(),
                  "vorsett: already running on display " + display +
                      "; it opened its settings there (its welcome window until that is "
                      "done).\n");

        resident.terminate();
        EXPECT_EQ(finish(resident), 0);
    }
}

// An instance that has frozen takes a later start's request and never
// answers; Ctrl+C or kill ends that start's wait at once, without a word,
// with the status of a command the signal ended.
TEST_F(ProgramTest, ASignalEndsTheWaitForAFrozenInstance) {
    PrivateXServer server;
    if (!server.start()) {
        GTEST_SKIP() << "no Xvfb to run a private X server";
    }
    const std::string display = server.display();
    const std::filesystem::path folder = SingleInstanceLock::folder();
    ASSERT_EQ(SingleInstanceLock::preparePrivateFolder(folder), std::nullopt);
    // The frozen instance holds the lock and listens, and does nothing more.
    SingleInstanceLock::Attempt frozen = SingleInstanceLock::acquire(
        SingleInstanceLock::lockPath(folder, display), SingleInstanceLock::Wait::no);
    ASSERT_TRUE(frozen.lock) << frozen.error;
    std::string whyNot;
    std::optional<InstanceChannel> channel =
        InstanceChannel::listen(SingleInstanceLock::channelPath(folder, display), whyNot);
    ASSERT_TRUE(channel) << whyNot;

    for (int signal : {SIGINT, SIGTERM}) {
        QProcess later;
        start(later, {}, display);
        ASSERT_TRUE(later.waitForStarted(generousMilliseconds));
        // Its request comes once it has begun to wait for the answer.
        pollfd request{channel->descriptor(), POLLIN, 0};
        ASSERT_EQ(::poll(&request, 1, generousMilliseconds), 1)
            << later.readAllStandardError().toStdString();
        const int connection = channel->acceptConnection();
        ASSERT_GE(connection, 0);
        const auto pid = static_cast<pid_t>(later.processId());
        ASSERT_GT(pid, 0);
        ::kill(pid, signal);
        // 130 for Ctrl+C, as a shell expects of a command it ended.
        EXPECT_EQ(finish(later), 128 + signal) << "signal " << signal;
        EXPECT_EQ(later.readAllStandardError().toStdString(), "") << "signal " << signal;
        ::close(connection);
    }
}

}  // namespace
}  // namespace vorsett
