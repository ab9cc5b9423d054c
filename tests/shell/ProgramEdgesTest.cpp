// The built program at the edges of how it is started: a display that never
// answers or is not there while the toolkit is told to use it, a display
// name too long for the usual names of the instance's files, an autostart
// entry kept as a link, no HOME, and a demonstration whose input ends.

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "shell/BenchmarkProgramDocument.h"
#include "shell/ProgramProcess.h"
#include "shell/SingleInstance.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;

using test::generousMilliseconds;
using test::PrivateXServer;

struct ProgramEdgesTest : test::ProgramTest {
    // The modes, each told to end by itself, as `finish` waits for them.
    std::vector<std::vector<std::string>> modes() const {
        return {
            {"--mockup", (resourcesDirectory() / "scenes" / "workday.json").string(), "--output",
             (home.path() / "overlay.png").string()},
            {"--diagnostics", "--simulated-desktop"},
            {"--benchmark", "--simulated-desktop", "--benchmark-memory-only",
             "--benchmark-list-only"},
            {"--simulated-desktop"},
        };
    }

    // Runs one of `modes()` to its end: the demonstration is told to quit.
    int finishMode(const std::vector<std::string>& arguments) {
        if (arguments.size() == 1) {
            process.write("quit\n");
        }
        // A benchmark run takes minutes under the sanitizers; its bound only
        // guards against a hang.
        return finish(arguments.front() == "--benchmark" ? test::benchmarkRunMilliseconds
                                                         : generousMilliseconds);
    }

    std::string errorOutput() { return process.readAllStandardError().toStdString(); }
};

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Started with its input at its end (from /dev/null, or a script piped in
// whose last line has no line end), the demonstration runs what it was given
// and ends as its quit does.
TEST_F(ProgramEdgesTest, TheDemonstrationEndsAtTheEndOfItsInput) {
    struct Case {
        std::string input;
        std::string output;
    };
    const std::vector<Case> cases{
        {"", "ready\n"},
        {"switch\nfocused", "ready\nfocused: Terminal — build\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        start({"--simulated-desktop"});
        process.write(QByteArray::fromStdString(c.input));
        process.closeWriteChannel();
        EXPECT_EQ(finish(), 0);
        EXPECT_EQ(process.readAllStandardOutput().toStdString(), c.output);
        EXPECT_EQ(errorOutput(), "");
    }
}

// An X server that takes connections and never answers (here one stopped
// as `kill -STOP` stops it) counts as no display after a few seconds: the
// modes draw offscreen and the resident switcher says why it cannot run.
// Every wait of the test is bounded, so a hang fails it without holding it.
TEST_F(ProgramEdgesTest, AnXServerThatNeverAnswersCountsAsNoDisplay) {
    PrivateXServer server;
    if (!server.start()) {
        GTEST_SKIP() << "no Xvfb to run a private X server";
    }
    ASSERT_TRUE(server.pause(true));
    const std::string display = server.display();
    for (const std::vector<std::string>& arguments : modes()) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        start(arguments, display);
        EXPECT_EQ(finishMode(arguments), 0);
        EXPECT_EQ(errorOutput(), "");
        EXPECT_FALSE(process.readAllStandardOutput().isEmpty());
    }
    const std::string silent = "vorsett: the X server at DISPLAY=" + display +
                               " takes connections but does not answer (is it stopped?).\n";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"--diagnostics"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        start(arguments, display);
        EXPECT_EQ(finish(), 1);
        EXPECT_EQ(errorOutput(), silent);
    }
}

// QT_QPA_PLATFORM=xcb exported in a profile, with no X server to draw on:
// the modes that can draw offscreen do, saying so; the resident switcher
// says it has no display. A platform this machine cannot start at all is
// said as such, with status 1, instead of the toolkit's abort.
TEST_F(ProgramEdgesTest, AForcedPlatformThatCannotStartNeverAborts) {
    const Variables forcedX11{{"QT_QPA_PLATFORM", QString("xcb")}};
    struct Display {
        std::optional<std::string> value;
        std::string modesSay;
        std::string residentSays;
    };
    const std::vector<Display> displays{
        {std::nullopt,
         "vorsett: QT_QPA_PLATFORM=xcb asks for an X server, but DISPLAY is not set; drawing "
         "offscreen.\n",
         "vorsett: no display to run on: DISPLAY is not set.\n"},
        {":97",
         "vorsett: QT_QPA_PLATFORM=xcb asks for an X server, but none answers at DISPLAY=:97; "
         "drawing offscreen.\n",
         "vorsett: cannot reach the X server at DISPLAY=:97.\n"},
    };
    for (const Display& display : displays) {
        for (const std::vector<std::string>& arguments : modes()) {
            SCOPED_TRACE(display.value.value_or("(unset)") + " " +
                         ::testing::PrintToString(arguments));
            start(process, arguments, display.value, false, forcedX11);
            EXPECT_EQ(finishMode(arguments), 0);
            EXPECT_EQ(errorOutput(), display.modesSay);
        }
        start(process, {}, display.value, false, forcedX11);
        EXPECT_EQ(finish(), 1);
        EXPECT_EQ(errorOutput(), display.residentSays);
    }

    start(process, modes().front(), std::nullopt, false,
          {{"QT_QPA_PLATFORM", QString("no-such-platform")}});
    EXPECT_EQ(finish(), 1);
    const std::string said = errorOutput();
    const std::string line =
        "vorsett: the display platform QT_QPA_PLATFORM=no-such-platform could not start";
    EXPECT_EQ(said.substr(0, line.size()), line) << said;
    EXPECT_EQ(said.find("Reinstalling"), std::string::npos) << said;
    EXPECT_EQ(said.back(), '\n');
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// A display name with a long host name ("unix/<host>:N" reaches the local
// server N) makes names too long for a socket's address; the instance's
// channel still has one, so a later start finds the running instance at
// once instead of waiting for an answer that cannot come.
TEST_F(ProgramEdgesTest, ALongHostNameInDisplayStillFindsTheRunningInstance) {
    PrivateXServer server;
    if (!server.start()) {
        GTEST_SKIP() << "no Xvfb to run a private X server";
    }
    const std::string display = "unix/" + std::string(100, 'h') + server.display();
    const fs::path channel = SingleInstanceLock::channelPath(SingleInstanceLock::folder(), display);
    start(process, {}, display);
    ASSERT_TRUE(process.waitForStarted(generousMilliseconds));
    for (int attempt = 0; attempt < 1200 && process.state() == QProcess::Running &&
                          !fs::is_socket(fs::symlink_status(channel));
         ++attempt) {
        process.waitForFinished(50);
    }
    ASSERT_TRUE(fs::is_socket(fs::symlink_status(channel))) << errorOutput();

    QProcess later;
    start(later, {}, display);
    EXPECT_EQ(finish(later), 0);
    EXPECT_EQ(later.readAllStandardError().toStdString(),
              "vorsett: already running on display " + display +
                  "; it opened its settings there (its welcome window until that is done).\n");

    process.terminate();
    EXPECT_EQ(finish(), 0);
    // On this bare server the only thing it says is that no window manager runs.
    EXPECT_EQ(errorOutput(), "vorsett: " + localizedString("x11_no_window_manager") + "\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(channel))) << "the channel outlived the instance";
}

// An autostart entry kept as a link into a dotfiles folder is updated where
// the link leads, as the settings file is: the link stays a link. Here the
// entry names the program at a place it was moved from, which the program
// puts right as it starts.
TEST_F(ProgramEdgesTest, AnAutostartEntryThatIsALinkIsWrittenThroughIt) {
    PrivateXServer server;
    if (!server.start()) {
        GTEST_SKIP() << "no Xvfb to run a private X server";
    }
    const fs::path config = home.path() / "config";
    std::shared_ptr<UserDefaults> settings =
        UserDefaults::suite(UserDefaults::standardDomainName, config / "vorsett");
    settings->set(AppSettings::Key::completedWelcome, true);
    settings->set(AppSettings::Key::launchAtLogin, true);
    const fs::path kept = home.write("dotfiles/vorsett.desktop",
                                     "[Desktop Entry]\nType=Application\nName=Vorsett\n"
                                     "Exec=/moved/from/here/vorsett\n");
    fs::create_directories(config / "autostart");
    const fs::path entry = config / "autostart" / "vorsett.desktop";
    fs::create_symlink(kept, entry);

    start(process, {}, server.display());
    ASSERT_TRUE(process.waitForStarted(generousMilliseconds));
    const std::string program = VORSETT_PROGRAM;
    for (int attempt = 0; attempt < 1200 && process.state() == QProcess::Running &&
                          contents(entry).find(program) == std::string::npos;
         ++attempt) {
        process.waitForFinished(50);
    }
    ASSERT_TRUE(fs::is_symlink(entry)) << "the link was replaced by a file";
    EXPECT_EQ(fs::read_symlink(entry), kept);
    EXPECT_NE(contents(kept).find("Exec=\"" + program + "\""), std::string::npos)
        << contents(kept) << errorOutput();
    process.terminate();
    EXPECT_EQ(finish(), 0);
}

// Without HOME the program takes the account's home from the password
// database, as the desktop's libraries do, and does not start where the
// account has none (it would otherwise keep its files in a shared folder).
// The test gives the program a password database of its own in a mount
// namespace, which only the superuser may make.
TEST_F(ProgramEdgesTest, WithoutHomeTheAccountsHomeIsUsedAndWithoutOneNothingStarts) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only the superuser can give the program a password database of its own";
    }
    const fs::path account = home.path() / "account";
    fs::create_directories(account / "pictures");
    const std::string user = std::to_string(::getuid());
    const std::string group = std::to_string(::getgid());
    struct Case {
        std::string home;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases{
        {account.string(), 0, "Wrote ~/pictures/overlay.png\n", ""},
        {"", 1, "",
         "vorsett: HOME is not set, and the password database gives user " + user +
             " no home folder; the program keeps its settings in the home folder, so it does "
             "not start.\n"},
    };
    const Variables withoutHome{
        {"HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}};
    constexpr int noNamespace = 97;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        const std::string passwd = home.write("passwd", "someone:x:" + user + ":" + group +
                                                            ":Someone:" + c.home + ":/bin/sh\n")
                                       .string();
        process.setChildProcessModifier([passwd] {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) {
                ::_exit(noNamespace);
            }
        });
        start(process,
              {"--mockup", (resourcesDirectory() / "scenes" / "workday.json").string(), "--output",
               "~/pictures/overlay.png"},
              std::nullopt, false, withoutHome);
        const int status = finish();
        if (status == noNamespace) {
            GTEST_SKIP() << "no mount namespace could be made here";
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(process.readAllStandardOutput().toStdString(), c.out);
        EXPECT_EQ(errorOutput(), c.err);
    }
    EXPECT_FALSE(
        QImage(QString::fromStdString((account / "pictures" / "overlay.png").string()), "PNG")
            .isNull());
}

}  // namespace
}  // namespace vorsett
