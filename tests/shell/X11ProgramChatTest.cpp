// The real program on a private desktop with a browser and chat clients'
// stand-ins: the browser's tabs are listed by their pages' titles and a tab
// chosen is the one shown; with the clients split by workspace and by server,
// Alt-Tab lists each as a row of its own, and choosing one makes the client
// show it.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/X11ProgramChatFixture.h"
#include "support/TemporaryFolder.h"
#include "support/desktop/ChatClients.h"
#include "support/desktop/ChildProcess.h"
#include "support/desktop/LoopbackHttpsServer.h"

namespace vorsett {
namespace {

using test::X11ProgramBrowserTabsTest;
using test::X11ProgramChatTest;

TEST_F(X11ProgramBrowserTabsTest, ATabChosenBySearchIsShownAndItsWindowComesToTheFront) {
    // The window's row counts its tabs once the program has read them.
    ASSERT_TRUE(chooseRow({"Alpha Notes - Chromium", "3 tabs"}, "charlie dash",
                          "Charlie Dashboard, Window 1"));
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return shownTitle() == "Charlie Dashboard - Chromium" &&
               server->activeWindow() == std::optional<xcb_window_t>(windowOf(browser));
    })) << shownTitle()
        << "\n"
        << errorOutput();
}

// The browser names a tab by its page's title followed by notes of its own,
// such as the memory the page takes; the row shows the title as the browser's
// tab strip does.
TEST_F(X11ProgramBrowserTabsTest, EachTabIsListedByItsPagesTitleAlone) {
    const std::string note = " - Memory usage - ";
    ASSERT_TRUE(test::ChildProcess::waitFor([&] { return anyContains(publishedTabs(), note); },
                                            pageLoadCeiling))
        << ::testing::PrintToString(publishedTabs());
    ASSERT_TRUE(search({"Alpha Notes - Chromium", "3 tabs"}, "notes"));
    std::vector<std::string> listed;
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        listed = overlayRows();
        return std::any_of(listed.begin(), listed.end(), [](const std::string& row) {
            return row.starts_with("Alpha Notes, Window 1");
        });
    })) << ::testing::PrintToString(listed);
    EXPECT_FALSE(anyContains(listed, "Memory usage")) << ::testing::PrintToString(listed);
    type({"key", "Escape"});
}
class X11ProgramWorkspacesTest : public X11ProgramChatTest {
  protected:
    void prepareClients() override {
        std::string whyNot;
        slack = test::ChatClients::startWorkspaceMenu(*session->bus(), session->display(), "slack",
                                                      {"Acme", "Beta"}, whyNot);
        ASSERT_NE(slack, 0) << whyNot;
        ASSERT_TRUE(test::XvfbDesktop::waitFor([&] { return windowOf(slack) != 0; }));
        ASSERT_TRUE(session->desktop().activate(windowOf(slack)));
    }

    // The client's window title as it publishes it on the bus.
    std::string publishedTitle() {
        std::vector<std::string> frames = session->bus()->accessibleNames(slack, ATSPI_ROLE_FRAME);
        return frames.empty() ? std::string() : frames.front();
    }

    pid_t slack = 0;
};

TEST_F(X11ProgramWorkspacesTest, AltTabListsEachWorkspaceAndChoosingOneShowsIt) {
    // The client publishes its tree a while after its window shows.
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        return publishedTitle() == "general - Acme - Slack";
    })) << publishedTitle();
    // The row of the workspace shown carries its channel; the other one, never seen, only its
    // name.
    ASSERT_TRUE(chooseRow({"Acme - general, Slack", "Beta, Slack"}, "beta"));
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return publishedTitle() == "general - Beta - Slack";
    })) << publishedTitle()
        << "\n"
        << errorOutput();
    // The window manager gives the focus back once the overlay is gone, which
    // can come after the client has already shown the workspace.
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return server->activeWindow() == std::optional<xcb_window_t>(windowOf(slack));
    })) << errorOutput();
}

// The browser shows the server list at the chat service's own address, served
// from this process: the browser resolves the service's host to the loopback
// server and accepts its certificate.
class X11ProgramServersTest : public X11ProgramChatTest {
  protected:
    void prepareClients() override {
        // Installed as the client's own package installs it: the browser that stands in for
        // the client is installed too, and the window's class is what tells them apart.
        const std::filesystem::path entries = session->home() / "data" / "applications";
        std::filesystem::create_directories(entries);
        std::ofstream(entries / "discord.desktop") << "[Desktop Entry]\nType=Application\n"
                                                      "Name=Discord\nExec=discord\n"
                                                      "StartupWMClass=discord\n";
        std::string whyNot;
        https = test::LoopbackHttpsServer::start(test::ChatClients::serverListPage(), whyNot);
        ASSERT_TRUE(https) << whyNot;
        discord = test::ChatClients::startBrowserApp(
            *session->bus(), session->display(), "discord", "https://discord.com/channels/100/1",
            profile.path(),
            {"--host-resolver-rules=MAP discord.com 127.0.0.1:" + std::to_string(https->port()) +
                 ", MAP * ~NOTFOUND",
             "--ignore-certificate-errors"},
            whyNot);
        ASSERT_NE(discord, 0) << whyNot;
        ASSERT_TRUE(test::ChildProcess::waitFor(
            [&] {
                return windowOf(discord) != 0 &&
                       server->windowTitle(windowOf(discord)) == "general | Acme - Discord";
            },
            pageLoadCeiling));
        ASSERT_TRUE(session->desktop().activate(windowOf(discord)));
    }

    // Waits until the program has read the page's server list. On a loaded machine its reads
    // can keep running out of their time until it stops asking, which it says; it asks again
    // when the window comes back to the front, so the test brings it there as a user's click
    // would, after another window.
    bool serverListIsRead() {
        const std::string read = "Discord's server list read in pid";
        const std::string spent =
            "is not read again until its window changes or comes to the front";
        std::size_t spentSeen = 0;
        unsigned long other = 0;
        return test::ChildProcess::waitFor(
            [&] {
                const std::string log = errorOutput();
                if (log.find(read) != std::string::npos) {
                    return true;
                }
                std::size_t spentNow = 0;
                for (std::size_t at = log.find(spent); at != std::string::npos;
                     at = log.find(spent, at + 1)) {
                    ++spentNow;
                }
                if (spentNow > spentSeen) {
                    spentSeen = spentNow;
                    if (other == 0) {
                        other = session->desktop().startXterm("elsewhere");
                    }
                    session->desktop().activate(other);
                    test::XvfbDesktop::waitFor([&] {
                        return server->activeWindow() == std::optional<xcb_window_t>(other);
                    });
                    session->desktop().activate(windowOf(discord));
                }
                return false;
            },
            pageLoadCeiling);
    }

    // The titles of the pages the browser publishes on the bus: while it
    // goes from one page to the next it can publish both for a while.
    std::vector<std::string> publishedTitles() {
        return session->bus()->accessibleNames(discord, ATSPI_ROLE_DOCUMENT_WEB);
    }

    test::TemporaryFolder profile;
    std::unique_ptr<test::LoopbackHttpsServer> https;
    pid_t discord = 0;
};

TEST_F(X11ProgramServersTest, AltTabListsEachServerAndChoosingOneShowsIt) {
    ASSERT_TRUE(serverListIsRead()) << errorOutput();
    ASSERT_TRUE(chooseRow({"Acme - general, Discord", "Beta, Discord"}, "beta"));
    const std::string shown = "general | Beta - Discord";
    EXPECT_TRUE(test::ChildProcess::waitFor(
        [&] {
            return server->windowTitle(windowOf(discord)) == shown &&
                   anyContains(publishedTitles(), shown);
        },
        pageLoadCeiling))
        << server->windowTitle(windowOf(discord)).value_or("(no title)") << "\n"
        << ::testing::PrintToString(publishedTitles()) << "\n"
        << errorOutput();
}

}  // namespace
}  // namespace vorsett
