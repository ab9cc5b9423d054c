// The built program started as a user starts it: its answers to the command
// line, and the resident switcher on the simulated desktop answering a
// scripted switch and quitting cleanly.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <string>

#include "support/TemporaryFolder.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett {
namespace {

// The bounds on the waits only keep a hung program from hanging the tests.
constexpr int generousMilliseconds = 60000;

struct ProgramTest : ::testing::Test {
    test::TemporaryFolder home;
    QProcess process;

    // Starts the program with a private home, as on a machine without a
    // display server; `display` sets DISPLAY.
    void start(const std::vector<std::string>& arguments,
               std::optional<std::string> display = std::nullopt) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("VORSETT_LOG");
        if (display) {
            environment.insert("DISPLAY", QString::fromStdString(*display));
        }
        environment.insert("HOME", QString::fromStdString(home.path().string()));
        environment.insert("XDG_CONFIG_HOME",
                           QString::fromStdString((home.path() / "config").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.path().string()));
        process.setProcessEnvironment(environment);
        QStringList list;
        for (const std::string& argument : arguments) {
            list << QString::fromStdString(argument);
        }
        process.start(QStringLiteral(VORSETT_PROGRAM), list);
    }

    // The next line of standard output; empty when none comes.
    std::string readLine() {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(generousMilliseconds)) {
                return {};
            }
        }
        return process.readLine().trimmed().toStdString();
    }

    void send(const std::string& line) {
        process.write(QByteArray::fromStdString(line + "\n"));
        process.waitForBytesWritten(generousMilliseconds);
    }

    // Asks until the focused window is `title` (the switch finishes on its
    // own time); answers the last reply.
    std::string waitForFocus(const std::string& title) {
        std::string reply;
        for (int attempt = 0; attempt < 200; ++attempt) {
            send("focused");
            reply = readLine();
            if (reply == "focused: " + title || reply.empty()) {
                break;
            }
            process.waitForFinished(50);
        }
        return reply;
    }

    int finish() {
        if (!process.waitForFinished(generousMilliseconds)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }
};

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
}

TEST_F(ProgramTest, TerminationBySignalRunsTheNormalQuit) {
    start({"--simulated-desktop"});
    ASSERT_EQ(readLine(), "ready");
    process.terminate();
    EXPECT_EQ(finish(), 0);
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
        {{}, std::nullopt, 1, "", "vorsett: no display to run on: DISPLAY is not set.\n"},
        {{}, ":97", 1, "", "vorsett: cannot reach the X server at DISPLAY=:97.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        QProcess& p = process;
        start(c.arguments, c.display);
        EXPECT_EQ(finish(), c.status);
        EXPECT_EQ(p.readAllStandardOutput().toStdString().rfind(c.outStart, 0), 0u);
        EXPECT_EQ(p.readAllStandardError().toStdString(), c.err);
    }
}

}  // namespace
}  // namespace vorsett
