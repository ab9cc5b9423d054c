#pragma once

// The real program on a private desktop session, started once the clients a
// case switches among are up, with the probes the cases drive it by: Alt+Tab
// typed, a row searched for and chosen, the overlay's rows read on the bus.
// And the browser as a user has it, for the cases about its tabs and windows.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/UserDefaults.h"
#include "platform/x11/X11Connection.h"
#include "settings/AppSettings.h"
#include "shell/ProgramDesktopProbes.h"
#include "support/TemporaryFolder.h"
#include "support/X11WindowProbes.h"
#include "support/desktop/Browser.h"
#include "support/desktop/ChildProcess.h"
#include "support/desktop/DesktopSession.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett::test {

class X11ProgramChatTest : public ::testing::Test {
  protected:
    static constexpr int generousMilliseconds = 60000;
    // How long a browser may take to load a page and publish it when eight such
    // tests share two cores: a ceiling against a hang, never a measure.
    static constexpr std::chrono::seconds pageLoadCeiling{300};

    static bool anyContains(const std::vector<std::string>& names, const std::string& part) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return name.find(part) != std::string::npos;
        });
    }

    void SetUp() override {
        std::string whyNot;
        session = test::DesktopSession::start({}, whyNot);
        ASSERT_TRUE(session) << whyNot;
        server = X11Connection::open(session->display());
        ASSERT_TRUE(server);
        prepareClients();
        if (HasFatalFailure()) {
            return;
        }
        ::chmod(session->home().c_str(), 0700);
        std::shared_ptr<UserDefaults> defaults = UserDefaults::suite(
            UserDefaults::standardDomainName, session->home() / "config" / "vorsett");
        defaults->set(AppSettings::Key::completedWelcome, true);
        defaults->set(AppSettings::Key::splitsSlackByWorkspace, true);
        defaults->set(AppSettings::Key::splitsDiscordByServer, true);
        startProgram();
        ASSERT_TRUE(program.waitForStarted(generousMilliseconds));
        ASSERT_TRUE(test::XvfbDesktop::waitFor(
            [&] { return program.state() != QProcess::Running || altTabIsHeldByAnotherClient(); }));
        ASSERT_EQ(program.state(), QProcess::Running) << errorOutput();
    }

    // Starts the clients a case switches among, before the program starts.
    virtual void prepareClients() = 0;

    void TearDown() override {
        test::terminateAsASessionDoes(program, generousMilliseconds);
        server.reset();
        session.reset();
    }

    void startProgram() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("VORSETT_REPLACING_INSTANCE");
        for (const auto& [name, value] : session->programEnvironment()) {
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        }
        environment.insert("VORSETT_LOG", "info");
        // The overlay's rows are read on the bus too.
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        program.setProcessEnvironment(environment);
        // The log goes to a file: nothing reads a pipe while the test waits, and a full pipe
        // would stop whichever of the program's threads logs next.
        program.setStandardErrorFile(QString::fromStdString(logPath().string()));
        program.start(QStringLiteral(VORSETT_PROGRAM), {});
    }

    std::filesystem::path logPath() const { return session->home() / "vorsett.log"; }

    std::string errorOutput() const {
        std::ifstream log(logPath());
        return std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }

    bool altTabIsHeldByAnotherClient() { return test::altTabIsHeldByAnotherClient(*server); }

    bool type(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return session->desktop().run(command) == 0;
    }

    std::optional<xcb_window_t> mappedOverlay() {
        return test::mappedOverlay(*server, static_cast<std::uint32_t>(program.processId()));
    }

    xcb_window_t windowOf(pid_t pid) {
        for (xcb_window_t window : server->clientListStacking()) {
            if (server->windowPID(window) == static_cast<std::uint32_t>(pid)) {
                return window;
            }
        }
        return XCB_WINDOW_NONE;
    }

    // Opens the overlay until its rows, read on the bus, name every one of
    // `names` (the program reads the clients after it starts, which a busy
    // machine can make slower than the test), then searches for `choice` and
    // chooses it.
    // With `row`, Return waits until a row of the results begins with it: a
    // search typed faster than a busy program takes it in would otherwise
    // choose nothing.
    ::testing::AssertionResult chooseRow(const std::vector<std::string>& names,
                                         const std::string& choice, const std::string& row = "") {
        ::testing::AssertionResult searched = search(names, choice);
        if (!searched) {
            return searched;
        }
        if (!row.empty()) {
            ::testing::AssertionResult found = listsRowBeginningWith(row);
            if (!found) {
                return found;
            }
        }
        if (!type({"key", "Return"})) {
            return ::testing::AssertionFailure() << "Return could not be typed";
        }
        return searched;
    }

    // Waits until a row of the open overlay begins with `row`.
    ::testing::AssertionResult listsRowBeginningWith(const std::string& row) {
        if (!test::XvfbDesktop::waitFor([&] {
                lastRows = overlayRows();
                return std::any_of(
                    lastRows.begin(), lastRows.end(),
                    [&](const std::string& listed) { return listed.starts_with(row); });
            })) {
            return ::testing::AssertionFailure()
                   << "no row begins with " << row << ": " << ::testing::PrintToString(lastRows);
        }
        return ::testing::AssertionSuccess();
    }

    // The same up to the search typed, with the overlay left open.
    ::testing::AssertionResult search(const std::vector<std::string>& names,
                                      const std::string& choice) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!type({"keydown", "alt", "key", "Tab"})) {
                return ::testing::AssertionFailure() << "xdotool could not type Alt+Tab";
            }
            if (!test::XvfbDesktop::waitFor([&] { return mappedOverlay().has_value(); })) {
                return ::testing::AssertionFailure() << "no overlay was mapped\n" << errorOutput();
            }
            std::vector<std::string> rows;
            const bool listed = test::ChildProcess::waitFor(
                [&] {
                    rows = overlayRows();
                    return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
                        return anyContains(rows, name);
                    });
                },
                std::chrono::seconds(5));
            if (listed) {
                lastRows = rows;
                const xcb_window_t overlay = mappedOverlay().value_or(XCB_WINDOW_NONE);
                if (!type({"key", "s"}) || !test::XvfbDesktop::waitFor([&] {
                        return test::holdsInputFocus(*server, overlay);
                    }) ||
                    !type({"keyup", "alt"}) || !type({"type", choice})) {
                    return ::testing::AssertionFailure() << "the search could not be typed";
                }
                return ::testing::AssertionSuccess();
            }
            lastRows = rows;
            // Escape while Alt is still down: releasing it first would switch to the row
            // selected.
            if (!type({"key", "Escape", "keyup", "alt"})) {
                return ::testing::AssertionFailure() << "xdotool could not close the overlay";
            }
            test::XvfbDesktop::waitFor([&] { return !mappedOverlay(); });
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        std::string shown;
        for (const std::string& row : lastRows) {
            shown += "\n  " + row;
        }
        return ::testing::AssertionFailure()
               << "the rows never listed them; last seen:" << shown << "\n"
               << errorOutput();
    }

    void moveToDesktop(xcb_window_t window, std::uint32_t number) {
        ASSERT_EQ(session->desktop().run({"xdotool", "set_desktop_for_window",
                                          std::to_string(window), std::to_string(number)}),
                  0);
        ASSERT_TRUE(test::XvfbDesktop::waitFor(
            [&] { return server->windowDesktop(window) == std::optional(number); }));
    }

    void showDesktop(std::uint32_t number) {
        ASSERT_EQ(session->desktop().run({"xdotool", "set_desktop", std::to_string(number)}), 0);
        ASSERT_TRUE(test::XvfbDesktop::waitFor(
            [&] { return server->currentDesktop() == std::optional(number); }));
    }

    // The overlay's rows as they read on the bus now.
    std::vector<std::string> overlayRows() {
        return session->bus()->accessibleNames(static_cast<pid_t>(program.processId()),
                                               ATSPI_ROLE_TABLE_ROW);
    }

    std::unique_ptr<test::DesktopSession> session;
    std::shared_ptr<X11Connection> server;
    QProcess program;
    std::vector<std::string> lastRows;
};

// The browser as a user has it: a window of three tabs, the first shown, and
// a terminal in front of it.
class X11ProgramBrowserTabsTest : public X11ProgramChatTest {
  protected:
    void prepareClients() override {
        std::vector<std::string> addresses;
        for (const char* title : {"Alpha Notes", "Bravo Report", "Charlie Dashboard"}) {
            addresses.push_back("file://" + pages
                                                .write(std::string(title) + ".html",
                                                       std::string("<!doctype html><title>") +
                                                           title + "</title><h1>" + title + "</h1>")
                                                .string());
        }
        std::string whyNot;
        browser = test::Browser::start(*session->bus(), session->display(), profile.path(),
                                       addresses, whyNot);
        ASSERT_NE(browser, 0) << whyNot;
        ASSERT_TRUE(test::ChildProcess::waitFor(
            [&] {
                return shownTitle() == "Alpha Notes - Chromium" &&
                       publishedTabs().size() == addresses.size();
            },
            pageLoadCeiling))
            << shownTitle() << "\n"
            << ::testing::PrintToString(publishedTabs());
        terminal = session->desktop().startXterm("elsewhere");
        ASSERT_TRUE(session->desktop().activate(terminal));
    }

    // The browser's window title, which names the tab it shows.
    std::string shownTitle() {
        return server->windowTitle(windowOf(browser)).value_or("(no title)");
    }

    // The names the browser gives its tabs on the bus.
    std::vector<std::string> publishedTabs() {
        return session->bus()->accessibleNames(browser, ATSPI_ROLE_PAGE_TAB);
    }

    test::TemporaryFolder pages;
    test::TemporaryFolder profile;
    pid_t browser = 0;
    xcb_window_t terminal = XCB_WINDOW_NONE;
};

}  // namespace vorsett::test
