#include "platform/x11/X11Workspace.h"

#include <gtest/gtest.h>

#include "platform/x11/XvfbDesktop.h"
#include "support/RuntimeHarness.h"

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
    desktop->startXterm("second");
    pid_t secondPid = desktop->pidOfLastClient();
    ASSERT_NE(first, 0u);

    EXPECT_EQ(runningPids(), (std::vector<ProcessIdentifier>{firstPid, secondPid}));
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
    EXPECT_FALSE(workspace->runningApplication(secondPid)->isActive);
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

TEST_F(X11WorkspaceTest, AnUnhandledURLIsNotOpenedAndSaysWhy) {
    const WorkspaceOpenResult result = workspace->openURL("vorsett-no-such-scheme:nothing");
    ASSERT_FALSE(result.succeeded());
    EXPECT_FALSE(result.error->description.empty());
}

}  // namespace
}  // namespace vorsett
