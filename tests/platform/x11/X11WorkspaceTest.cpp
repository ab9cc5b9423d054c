#include "platform/x11/X11Workspace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/RuntimeHarness.h"
#include "support/TemporaryFolder.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

class X11WorkspaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
        connection = X11Connection::open(desktop->display());
        ASSERT_TRUE(connection);
        // The system's own entries: xterm is installed with a desktop entry
        // that names its window class.
        events = X11EventHub::start(desktop->display());
        ASSERT_TRUE(events);
        workspace = std::make_unique<X11Workspace>(
            connection, [this]() -> Runtime& { return *harness.runtime; },
            DesktopApplicationIndex::load({"/usr/share/applications"}, ""), events);
    }

    std::vector<ProcessIdentifier> runningPids() {
        std::vector<ProcessIdentifier> pids;
        for (const RunningApplication& application : workspace->runningApplications()) {
            pids.push_back(application.processIdentifier);
        }
        return pids;
    }

    test::ThreadHarness harness;
    std::unique_ptr<XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11EventHub> events;
    std::unique_ptr<X11Workspace> workspace;
};

TEST_F(X11WorkspaceTest, ProcessesWithWindowsAreRunningApplicationsInLaunchOrder) {
    unsigned long first = desktop->startXterm("first");
    pid_t firstPid = desktop->pidOfLastClient();
    ASSERT_NE(first, 0u) << "the first xterm's window did not appear";
    unsigned long second = desktop->startXterm("second");
    pid_t secondPid = desktop->pidOfLastClient();
    ASSERT_NE(second, 0u) << "the second xterm's window did not appear";

    // The workspace follows the server's events: it lists both once it has heard of them.
    EXPECT_TRUE(XvfbDesktop::waitFor([&] {
        return runningPids() == std::vector<ProcessIdentifier>{firstPid, secondPid};
    })) << ::testing::PrintToString(runningPids())
        << " for " << firstPid << ", " << secondPid;
    std::optional<RunningApplication> application = workspace->runningApplication(firstPid);
    ASSERT_TRUE(application);
    EXPECT_EQ(application->bundleIdentifier, "debian-xterm");
    EXPECT_EQ(application->localizedName, "XTerm");
    EXPECT_EQ(application->bundleLocation, "/usr/share/applications/debian-xterm.desktop");
    EXPECT_EQ(application->executableLocation, "/usr/bin/xterm");

    desktop->activate(first);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        auto front = workspace->frontmostApplication();
        return front && front->processIdentifier == firstPid;
    }));
    std::optional<RunningApplication> other = workspace->runningApplication(secondPid);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->isActive);
}

TEST_F(X11WorkspaceTest, PostsLaunchActivationAndTerminationNotices) {
    std::vector<std::string> seen;
    auto record = [&](const Notification& notification) {
        seen.push_back(notification.name + " " +
                       std::to_string(notification.application
                                          ? notification.application->processIdentifier
                                          : -1));
    };
    NotificationCenter& center = workspace->workspaceNotificationCenter();
    for (const char* name : {WorkspaceNotification::didLaunchApplication,
                             WorkspaceNotification::didActivateApplication,
                             WorkspaceNotification::didDeactivateApplication,
                             WorkspaceNotification::didTerminateApplication}) {
        center.addObserver(name, record);
    }

    desktop->startXterm("one");
    pid_t one = desktop->pidOfLastClient();
    auto contains = [&](const std::string& line) {
        return std::find(seen.begin(), seen.end(), line) != seen.end();
    };
    std::string launched =
        std::string(WorkspaceNotification::didLaunchApplication) + " " + std::to_string(one);
    std::string activated =
        std::string(WorkspaceNotification::didActivateApplication) + " " + std::to_string(one);
    ASSERT_TRUE(harness.letRun([&] { return contains(launched) && contains(activated); }, 20));

    desktop->kill(one);
    std::string terminated =
        std::string(WorkspaceNotification::didTerminateApplication) + " " + std::to_string(one);
    ASSERT_TRUE(harness.letRun([&] { return contains(terminated); }, 20));
    // Launch is told before activation, termination last.
    auto position = [&](const std::string& line) {
        return std::find(seen.begin(), seen.end(), line) - seen.begin();
    };
    EXPECT_LT(position(launched), position(activated));
    EXPECT_LT(position(activated), position(terminated));
}

// The owner of a window is the client the server says made it: a window
// that claims a terminal's process is not the terminal's, and a window that
// claims nothing still has an owner.
TEST_F(X11WorkspaceTest, TheServerNamesAWindowsOwnerNotTheWindowsClaim) {
    unsigned long terminal = desktop->startXterm("terminal");
    const pid_t terminalPid = desktop->pidOfLastClient();
    ASSERT_NE(terminal, 0u);
    xcb_connection_t* raw = connection->raw();
    auto makeWindow = [&](std::optional<std::uint32_t> claimedPid) {
        const xcb_window_t window = xcb_generate_id(raw);
        xcb_create_window(raw, XCB_COPY_FROM_PARENT, window, connection->root(), 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (claimedPid) {
            xcb_change_property(raw, XCB_PROP_MODE_REPLACE, window, connection->atom("_NET_WM_PID"),
                                XCB_ATOM_CARDINAL, 32, 1, &*claimedPid);
        }
        xcb_map_window(raw, window);
        connection->sync();
        return window;
    };
    const xcb_window_t impostor = makeWindow(static_cast<std::uint32_t>(terminalPid));
    const xcb_window_t unclaimed = makeWindow(std::nullopt);
    const auto ownPid = static_cast<std::uint32_t>(getpid());
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        std::vector<xcb_window_t> clients = connection->clientListStacking();
        return std::count(clients.begin(), clients.end(), impostor) == 1 &&
               std::count(clients.begin(), clients.end(), unclaimed) == 1;
    }));

    EXPECT_EQ(connection->windowPID(impostor), ownPid);
    EXPECT_EQ(connection->windowPID(unclaimed), ownPid);
    EXPECT_EQ(connection->windowPID(terminal), static_cast<std::uint32_t>(terminalPid));
    EXPECT_TRUE(XvfbDesktop::waitFor([&] {
        return workspace->runningApplication(static_cast<ProcessIdentifier>(ownPid)).has_value();
    }));

    // The impostor is in front, yet activating the terminal reaches the
    // terminal's own window.
    // The window manager restacks after it lists a new client, so the last
    // one mapped is waited for on top rather than taken to be there already.
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        std::vector<xcb_window_t> clients = connection->clientListStacking();
        return !clients.empty() && clients.back() == unclaimed;
    }));
    EXPECT_TRUE(workspace->activateApplication(terminalPid));
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return connection->activeWindow() == terminal; }));

    // A window that is gone has no owner, though its client lives on.
    xcb_destroy_window(raw, unclaimed);
    connection->sync();
    EXPECT_EQ(connection->windowPID(unclaimed), std::nullopt);
}

// The chat applications are filed under the identifiers the integrations key their tables
// by, told by the class their windows carry, though the program behind them (here an xterm,
// which has a desktop entry of its own) says otherwise.
TEST_F(X11WorkspaceTest, ChatApplicationsAreFiledByTheirWindowClass) {
    struct Case {
        std::vector<std::string> options;
        std::string bundleIdentifier;
    };
    const std::vector<Case> cases{
        {{"-name", "discord", "-class", "discord"}, "com.hnc.Discord"},
        {{"-class", "Slack"}, "com.tinyspeck.slackmacgap"},
        {{"-name", "slack"}, "com.tinyspeck.slackmacgap"},
        // Case matters: this is no client of the table's.
        {{"-name", "DISCORD", "-class", "DISCORD"}, "debian-xterm"},
    };
    for (const Case& item : cases) {
        ASSERT_NE(desktop->startXterm("chat", item.options), 0u);
        std::optional<RunningApplication> application;
        ASSERT_TRUE(XvfbDesktop::waitFor([&] {
            application = workspace->runningApplication(desktop->pidOfLastClient());
            return application.has_value();
        }));
        EXPECT_EQ(application->bundleIdentifier, item.bundleIdentifier) << item.options.back();
    }
}

// An application whose entry is installed after it started is named by
// that entry once the workspace is given the entries again.
TEST_F(X11WorkspaceTest, ARunningApplicationIsDescribedAgainByEntriesInstalledWhileItRuns) {
    ASSERT_NE(desktop->startXterm("notebook", {"-class", "FixtureNotebook"}), 0u);
    const pid_t pid = desktop->pidOfLastClient();
    std::optional<RunningApplication> application;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        application = workspace->runningApplication(pid);
        return application.has_value();
    }));
    EXPECT_EQ(application->bundleIdentifier, "debian-xterm");

    test::TemporaryFolder folder;
    const std::filesystem::path entry = folder.write("fixture-notebook.desktop",
                                                     "[Desktop Entry]\n"
                                                     "Type=Application\n"
                                                     "Name=Fixture Notebook\n"
                                                     "Exec=fixture-notebook\n"
                                                     "StartupWMClass=FixtureNotebook\n");
    workspace->setInstalledApplications(
        DesktopApplicationIndex::load({folder.path().string(), "/usr/share/applications"}, ""));
    application = workspace->runningApplication(pid);
    ASSERT_TRUE(application);
    EXPECT_EQ(application->bundleIdentifier, "fixture-notebook");
    EXPECT_EQ(application->localizedName, "Fixture Notebook");
    EXPECT_EQ(application->bundleLocation, entry.string());
}

TEST_F(X11WorkspaceTest, AnUnhandledURLIsNotOpenedAndSaysWhy) {
    const WorkspaceOpenResult result = workspace->openURL("vorsett-no-such-scheme:nothing");
    ASSERT_FALSE(result.succeeded());
    EXPECT_FALSE(result.error->description.empty());
}

// The startup messages the root window receives, as a desktop's launch
// feedback reads them: chunks of 20 bytes put together up to the zero byte.
class StartupMessageListener {
  public:
    explicit StartupMessageListener(const std::string& display)
        : connection_(X11Connection::open(display)) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_->raw(), connection_->root(), XCB_CW_EVENT_MASK,
                                     &mask);
        begin_ = connection_->atom("_NET_STARTUP_INFO_BEGIN");
        more_ = connection_->atom("_NET_STARTUP_INFO");
        connection_->sync();
    }

    // Every message complete so far.
    const std::vector<std::string>& messages() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->raw())) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == begin_) {
                    partial_.clear();
                }
                if (message->type == begin_ || message->type == more_) {
                    const char* bytes = reinterpret_cast<const char*>(message->data.data8);
                    const std::string chunk(bytes, 20);
                    const std::size_t end = chunk.find('\0');
                    partial_ += chunk.substr(0, end);
                    if (end != std::string::npos) {
                        complete_.push_back(partial_);
                        partial_.clear();
                    }
                }
            }
            std::free(event);
        }
        return complete_;
    }

  private:
    std::shared_ptr<X11Connection> connection_;
    xcb_atom_t begin_ = XCB_ATOM_NONE;
    xcb_atom_t more_ = XCB_ATOM_NONE;
    std::string partial_;
    std::vector<std::string> complete_;
};

std::string textOf(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(X11WorkspaceTest, ADesktopEntryStartsWithAnAnnouncedStartupIdentifierOfTheKeysTime) {
    test::TemporaryFolder folder;
    // The started program writes down the identifier it was given.
    const std::filesystem::path script =
        folder.write("probe.sh", "#!/bin/sh\nprintf %s \"$DESKTOP_STARTUP_ID\" > \"$0.started\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::filesystem::path entry = folder.write(
        "probe.desktop", "[Desktop Entry]\nType=Application\nName=Probe \"One\"\nExec=" +
                             script.string() + "\nStartupNotify=true\n");
    StartupMessageListener listener(desktop->display());
    workspace->setUserTimeSource([] { return xcb_timestamp_t{4242}; });

    EXPECT_TRUE(workspace->openApplication(entry.string()).succeeded());
    const std::filesystem::path started = script.string() + ".started";
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return std::filesystem::exists(started); }));
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return !textOf(started).empty(); }));
    const std::string identifier = textOf(started);
    EXPECT_NE(identifier.find("_TIME4242"), std::string::npos) << identifier;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return !listener.messages().empty(); }));
    const std::string announced = listener.messages().front();
    EXPECT_EQ(announced.rfind("new: ID=\"" + identifier + "\"", 0), 0u) << announced;
    EXPECT_NE(announced.find("NAME=\"Probe \\\"One\\\"\""), std::string::npos) << announced;
    EXPECT_NE(announced.find("TIMESTAMP=\"4242\""), std::string::npos) << announced;
}

TEST_F(X11WorkspaceTest, AnEntryThatCannotBeStartedIsNotStartedAndSaysWhy) {
    test::TemporaryFolder folder;
    struct Case {
        const char* name;
        std::string text;
        // The program the reason names, for an entry whose program is missing:
        // the one thing the user can act on.
        const char* namedProgram;
    };
    for (const Case& c : {
             Case{"a program that is not installed",
                  "[Desktop Entry]\nType=Application\nName=Missing\n"
                  "Exec=/nonexistent/vorsett-missing-program --new-window %U\n"
                  "StartupNotify=true\n",
                  "/nonexistent/vorsett-missing-program"},
             Case{"a program not on the path",
                  "[Desktop Entry]\nType=Application\nName=Missing\nExec=vorsett-not-on-path\n",
                  "vorsett-not-on-path"},
             Case{"a missing TryExec",
                  "[Desktop Entry]\nType=Application\nName=Missing\n"
                  "TryExec=vorsett-missing-check\nExec=true\n",
                  "vorsett-missing-check"},
             Case{"not an application", "[Desktop Entry]\nType=Link\nName=Site\nURL=x\n", nullptr},
             Case{"not an entry at all", "not an entry", nullptr},
         }) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path entry = folder.write("entry.desktop", c.text);
        const WorkspaceOpenResult result = workspace->openApplication(entry.string());
        ASSERT_FALSE(result.succeeded());
        EXPECT_FALSE(result.error->description.empty());
        if (c.namedProgram != nullptr) {
            EXPECT_NE(result.error->description.find(std::string("“") + c.namedProgram + "”"),
                      std::string::npos)
                << result.error->description;
        }
    }
    EXPECT_FALSE(workspace->openApplication((folder.path() / "gone.desktop").string()));
}

}  // namespace
}  // namespace vorsett
