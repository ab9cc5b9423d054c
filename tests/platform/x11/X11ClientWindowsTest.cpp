#include "platform/x11/X11ClientWindows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/DesktopApplicationIndex.h"
#include "platform/x11/X11EventHub.h"
#include "platform/x11/X11Workspace.h"
#include "support/RuntimeHarness.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

// A client of the desktop that makes plain top-level windows and changes
// their facts as an application would.
class Client {
  public:
    explicit Client(const std::string& display) : connection(X11Connection::open(display)) {}

    xcb_window_t open(const std::string& instance, const std::string& className) {
        xcb_connection_t* raw = connection->raw();
        const xcb_window_t window = xcb_generate_id(raw);
        xcb_create_window(raw, XCB_COPY_FROM_PARENT, window, connection->root(), 0, 0, 120, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        setClass(window, instance, className);
        xcb_map_window(raw, window);
        connection->sync();
        return window;
    }

    void setClass(xcb_window_t window, const std::string& instance, const std::string& className) {
        std::string value = instance + '\0' + className + '\0';
        xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(value.size()),
                            value.data());
        connection->sync();
    }

    void claimProcess(xcb_window_t window, std::uint32_t pid) {
        xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, window,
                            connection->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        connection->sync();
    }

    std::shared_ptr<X11Connection> connection;
};

class X11ClientWindowsTest : public ::testing::Test {
  protected:
    void start(XvfbDesktop::Options options = {}) {
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot, options);
        ASSERT_TRUE(desktop) << whyNot;
        hub = X11EventHub::start(desktop->display());
        ASSERT_TRUE(hub);
        client = std::make_unique<Client>(desktop->display());
    }
    void TearDown() override {
        if (hub) {
            hub->stop();
        }
    }

    std::shared_ptr<const X11ClientWindows::State> map() { return hub->clients().state(); }
    bool listed(xcb_window_t window) { return map()->client(window) != nullptr; }

    std::unique_ptr<XvfbDesktop> desktop;
    std::shared_ptr<X11EventHub> hub;
    std::unique_ptr<Client> client;
};

// The map follows what the server tells: a window that is managed joins with
// its process and class, a class change is read again, a window its client
// takes back (unmaps) or destroys leaves, and a process whose client ends
// leaves with all its windows.
TEST_F(X11ClientWindowsTest, FollowsWindowsJoiningChangingAndLeaving) {
    start();
    const auto ownPid = static_cast<ProcessIdentifier>(getpid());
    const xcb_window_t first = client->open("first", "Fixture");
    const xcb_window_t second = client->open("second", "Fixture");
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return listed(first) && listed(second); }));
    EXPECT_EQ(map()->processOf(first), ownPid);
    EXPECT_EQ(map()->client(first)->instance, "first");
    EXPECT_EQ(map()->client(first)->className, "Fixture");
    EXPECT_EQ(map()->windowsOf(ownPid).size(), 2u);
    EXPECT_EQ(map()->oldestWindowOf(ownPid), first);

    client->setClass(first, "renamed", "Other");
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return map()->client(first)->className == "Other"; }));

    xcb_unmap_window(client->connection->raw(), first);
    client->connection->sync();
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return !listed(first); }));
    EXPECT_EQ(map()->windowsOf(ownPid), std::vector<xcb_window_t>{second});
    EXPECT_EQ(map()->oldestWindowOf(ownPid), second);
    xcb_destroy_window(client->connection->raw(), second);
    client->connection->sync();
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return !listed(second); }));
    EXPECT_TRUE(map()->windowsOf(ownPid).empty());

    const xcb_window_t terminal = desktop->startXterm("terminal");
    const pid_t terminalPid = desktop->pidOfLastClient();
    ASSERT_NE(terminal, 0u);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return listed(terminal); }));
    EXPECT_EQ(map()->processOf(terminal), terminalPid);
    ASSERT_TRUE(desktop->activate(terminal));
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return map()->activeProcess() == terminalPid; }));
    desktop->kill(terminalPid);
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return map()->windowsOf(terminalPid).empty(); }));
    EXPECT_EQ(map()->activeProcess(), std::nullopt);
}

// Without the X-Resource extension the window's own claim names its process,
// and a changed claim is followed.
TEST_F(X11ClientWindowsTest, WithoutTheServersWordAChangedProcessClaimIsFollowed) {
    start({.resourceExtension = false});
    const xcb_window_t window = client->open("claims", "Fixture");
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return listed(window); }));
    EXPECT_EQ(map()->processOf(window), std::nullopt);
    client->claimProcess(window, 4242);
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return map()->processOf(window) == 4242; }));
    client->claimProcess(window, 4343);
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return map()->processOf(window) == 4343; }));
    EXPECT_TRUE(map()->windowsOf(4242).empty());
    EXPECT_EQ(map()->windowsOf(4343), std::vector<xcb_window_t>{window});
}

// A walk of the client list costs at least one request per window. Keeping
// the map costs a few requests for the window that joins, however many are
// open, and finding an application asks the server nothing at all.
TEST_F(X11ClientWindowsTest, NoQuestionWalksTheClientList) {
    start();
    constexpr int open = 40;
    std::vector<xcb_window_t> windows;
    for (int index = 0; index < open; ++index) {
        windows.push_back(client->open("many", "Fixture"));
    }
    // The window manager gives each new window the focus: once the last one
    // has it, the burst of changes is over.
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        return std::all_of(windows.begin(), windows.end(),
                           [&](xcb_window_t window) { return listed(window); }) &&
               map()->active() == windows.back();
    }));
    test::ThreadHarness harness;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    X11Workspace workspace(
        connection, [&]() -> Runtime& { return *harness.runtime; },
        DesktopApplicationIndex::load({"/usr/share/applications"}, ""), hub);
    const auto ownPid = static_cast<ProcessIdentifier>(getpid());
    ASSERT_TRUE(workspace.runningApplication(ownPid));

    X11Connection& upkeep = hub->connection();
    const std::uint32_t upkeepBefore = upkeep.requestSequence();
    const xcb_window_t joined = client->open("joined", "Fixture");
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return listed(joined) && map()->active() == joined; }));
    EXPECT_LT(upkeep.requestSequence() - upkeepBefore - 1, static_cast<std::uint32_t>(open));

    const std::uint32_t before = connection->requestSequence();
    const std::uint32_t upkeepAtRest = upkeep.requestSequence();
    for (int round = 0; round < 100; ++round) {
        ASSERT_TRUE(workspace.runningApplication(ownPid));
        workspace.frontmostApplication();
        EXPECT_EQ(workspace.runningApplications().size(), 1u);
    }
    EXPECT_EQ(connection->requestSequence() - before, 1u);
    // The upkeep connection may have heard of a late change meanwhile, but
    // nothing near a request per question.
    EXPECT_LT(upkeep.requestSequence() - upkeepAtRest, 20u);
}

}  // namespace
}  // namespace vorsett
