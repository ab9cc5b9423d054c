#pragma once

// The built program started as a user starts it, with a private home, for
// the tests that drive the real executable; and a private X server for them.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TemporaryFolder.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett::test {

// The bounds on the waits only keep a hung program from hanging the tests.
inline constexpr int generousMilliseconds = 60000;

struct ProgramTest : ::testing::Test {
    test::TemporaryFolder home;
    QProcess process;

    // Starts the program with a private home, as on a machine without a
    // display server; `display` sets DISPLAY.
    void start(const std::vector<std::string>& arguments,
               std::optional<std::string> display = std::nullopt) {
        start(process, arguments, display);
    }

    // Variables a start sets apart from the private home's (a value) or
    // goes without (nothing).
    using Variables = std::vector<std::pair<QString, std::optional<QString>>>;

    void start(QProcess& target, const std::vector<std::string>& arguments,
               std::optional<std::string> display, bool replacing = false,
               const Variables& variables = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("VORSETT_LOG");
        if (display) {
            environment.insert("DISPLAY", QString::fromStdString(*display));
        }
        environment.remove("VORSETT_REPLACING_INSTANCE");
        if (replacing) {
            environment.insert("VORSETT_REPLACING_INSTANCE", "1");
        }
        // No session bus: the program needs none, and looking for one can
        // start a launcher.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        environment.insert("HOME", QString::fromStdString(home.path().string()));
        environment.insert("XDG_CONFIG_HOME",
                           QString::fromStdString((home.path() / "config").string()));
        environment.insert("XDG_DATA_HOME",
                           QString::fromStdString((home.path() / "data").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.path().string()));
        for (const auto& [name, value] : variables) {
            if (value) {
                environment.insert(name, *value);
            } else {
                environment.remove(name);
            }
        }
        target.setProcessEnvironment(environment);
        QStringList list;
        for (const std::string& argument : arguments) {
            list << QString::fromStdString(argument);
        }
        target.start(QStringLiteral(VORSETT_PROGRAM), list);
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

    static int finish(QProcess& target, int bound = generousMilliseconds) {
        if (!target.waitForFinished(bound)) {
            target.kill();
            target.waitForFinished();
            return -1;
        }
        return target.exitStatus() == QProcess::NormalExit ? target.exitCode() : -2;
    }
    int finish(int bound = generousMilliseconds) { return finish(process, bound); }
};

// A private X server for the single-instance tests; no window manager is
// needed for the lock and the shortcut grab.
class PrivateXServer {
  public:
    // The server chooses a free display and writes its number once it
    // accepts connections. The program is often its only client: without
    // -noreset the server would reset each time the last one leaves (the
    // program's look whether a server is there, or an instance that quits),
    // and a client that came during the reset would be turned away.
    bool start() {
        server_.start("Xvfb", {"-displayfd", "1", "-noreset", "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"});
        if (!server_.waitForStarted(generousMilliseconds)) {
            return false;
        }
        while (!server_.canReadLine()) {
            if (!server_.waitForReadyRead(generousMilliseconds)) {
                return false;
            }
        }
        display_ = ":" + server_.readLine().trimmed().toStdString();
        return display_.size() > 1;
    }
    // Stops the server as `kill -STOP` does: it still takes connections (the
    // system queues them), and answers none. `false` lets it go on.
    bool pause(bool paused) {
        const auto pid = static_cast<pid_t>(server_.processId());
        paused_ = paused && pid > 0 && ::kill(pid, SIGSTOP) == 0;
        return pid > 0 && (paused ? paused_ : ::kill(pid, SIGCONT) == 0);
    }
    ~PrivateXServer() {
        if (paused_) {
            pause(false);
        }
        server_.terminate();
        if (!server_.waitForFinished(generousMilliseconds)) {
            server_.kill();
            server_.waitForFinished();
        }
    }
    const std::string& display() const { return display_; }

  private:
    QProcess server_;
    std::string display_;
    bool paused_ = false;
};

}  // namespace vorsett::test
