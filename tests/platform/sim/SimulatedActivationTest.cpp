#include <algorithm>

#include "platform/sim/SimulatedDesktopFixture.h"

namespace vorsett {
namespace {

class SimulatedActivationTest : public SimulatedDesktopTest {
  protected:
    std::shared_ptr<SimulatedDesktop> desktop;
    ProcessIdentifier notes = 0;
    WindowNumber one = 0;
    WindowNumber two = 0;

    void SetUp() override {
        DesktopBuilder builder;
        builder.app("com.example.Notes", "Notes")
            .window("One", Rect{0, 0, 400, 300})
            .window("Two", Rect{50, 50, 400, 300})
            .app("com.example.Mail", "Mail")
            .window("Inbox");
        desktop = build(builder);
        notes = *desktop->processNamed("com.example.Notes");
        one = *desktop->windowTitled("One");
        two = *desktop->windowTitled("Two");
    }

    AXElement focusedElement() {
        auto result = read(*desktop, desktop->applicationElement(notes), "AXFocusedWindow");
        return result.value && result.value->get<AXElement>() ? *result.value->get<AXElement>()
                                                              : AXElement();
    }
};

TEST_F(SimulatedActivationTest, FocusRequestedFromOutsideArrivesAfterTheProcessDelay) {
    desktop->setFocusDelay(notes, 0.05);
    ASSERT_EQ(desktop->accessibility()->performAction(desktop->windowElement(two), "AXRaise"),
              AXError::success);
    EXPECT_EQ(desktop->stackingOrder().front(), two) << "raising is not delayed";
    EXPECT_EQ(focusedElement(), desktop->windowElement(one));

    runtime->advance(0.049);
    EXPECT_EQ(focusedElement(), desktop->windowElement(one));
    runtime->advance(0.001);
    EXPECT_EQ(focusedElement(), desktop->windowElement(two));
    EXPECT_EQ(desktop->focusedWindow(notes), std::optional(two));
}

TEST_F(SimulatedActivationTest, FocusThatNeverArrivesLeavesTheFocusedWindowAlone) {
    desktop->setFocusNeverArrives(notes);
    auto& ax = *desktop->accessibility();
    EXPECT_EQ(ax.setAttributeValue(desktop->applicationElement(notes), "AXFocusedWindow",
                                   AXValue(desktop->windowElement(two))),
              AXError::success);
    ax.performAction(desktop->windowElement(two), "AXRaise");
    runtime->advance(1.0);
    EXPECT_EQ(desktop->focusedWindow(notes), std::optional(one));

    desktop->focus(two);
    EXPECT_EQ(desktop->focusedWindow(notes), std::optional(two)) << "the user still can";
}

TEST_F(SimulatedActivationTest, TheFocusedWindowCanBeSetOnlyToOneOfTheApplicationsWindows) {
    auto& ax = *desktop->accessibility();
    AXElement application = desktop->applicationElement(notes);
    EXPECT_EQ(
        ax.setAttributeValue(application, "AXFocusedWindow",
                             AXValue(desktop->windowElement(*desktop->windowTitled("Inbox")))),
        AXError::illegalArgument);
    EXPECT_EQ(
        ax.setAttributeValue(application, "AXFocusedWindow", AXValue(desktop->windowElement(two))),
        AXError::success);
    EXPECT_EQ(desktop->focusedWindow(notes), std::optional(two));
}

TEST_F(SimulatedActivationTest, TheWindowMenuListsTheWindowsAndItsItemsBringThemForward) {
    desktop->minimize(two);
    desktop->moveToSpace(two, 3);
    desktop->addWindowMenu(notes);

    AXElement menuBar =
        *read(*desktop, desktop->applicationElement(notes), "AXMenuBar").value->get<AXElement>();
    std::vector<std::string> menus;
    for (const AXElement& item : elementList(read(*desktop, menuBar, "AXChildren"))) {
        menus.push_back(text(read(*desktop, item, "AXTitle")));
    }
    EXPECT_EQ(menus, (std::vector<std::string>{"Apple", "File", "Window", "Help"}));

    AXElement windowBarItem = elementList(read(*desktop, menuBar, "AXChildren"))[2];
    AXElement windowMenu = elementList(read(*desktop, windowBarItem, "AXChildren")).front();
    std::vector<std::string> items;
    AXElement itemForTwo;
    for (const AXElement& item : elementList(read(*desktop, windowMenu, "AXChildren"))) {
        std::string title = text(read(*desktop, item, "AXTitle"));
        items.push_back(title + "|" + text(read(*desktop, item, "AXIdentifier")));
        if (title == "Two") {
            itemForTwo = item;
        }
    }
    EXPECT_EQ(items,
              (std::vector<std::string>{"Minimize|performMiniaturize:", "Zoom|performZoom:",
                                        "One|makeKeyAndOrderFront:", "Two|makeKeyAndOrderFront:"}));

    ASSERT_EQ(desktop->accessibility()->performAction(itemForTwo, "AXPress"), AXError::success);
    EXPECT_FALSE(desktop->isMinimized(two));
    EXPECT_EQ(desktop->activeSpace(), 3);
    EXPECT_EQ(desktop->stackingOrder().front(), two);
    EXPECT_EQ(desktop->focusedWindow(notes), std::optional(two));
}

TEST_F(SimulatedActivationTest, ThePrivateCallsFollowTheWindowToItsSpaceAndReportedNumbers) {
    desktop->moveToSpace(two, 2);
    PrivateFunctionTable functions = desktop->privateFunctions()->resolve();
    ProcessSerialNumber psn;
    ASSERT_EQ(functions.getProcess(notes, &psn), 0);
    ASSERT_EQ(functions.setFrontProcess(psn, two, 0x200), 0);
    EXPECT_EQ(desktop->activeSpace(), 2);
    EXPECT_TRUE(desktop->isOnScreen(two));

    WindowNumber number = 0;
    desktop->setReportedWindowNumber(two, one);
    ASSERT_EQ(functions.accessibilityWindow(desktop->windowElement(two), &number),
              AXError::success);
    EXPECT_EQ(number, one);
    desktop->setReportedWindowNumber(two, 0);
    functions.accessibilityWindow(desktop->windowElement(two), &number);
    EXPECT_EQ(number, two);
}

TEST_F(SimulatedActivationTest, TheWorkspaceUnhidesAndActivatesRunningApplicationsOnly) {
    auto workspace = desktop->workspace();
    ProcessIdentifier mail = *desktop->processNamed("com.example.Mail");
    desktop->hide(mail);
    runtime->runUntilIdle();
    std::vector<std::string> posted;
    for (const char* name : {WorkspaceNotification::didUnhideApplication,
                             WorkspaceNotification::didActivateApplication,
                             WorkspaceNotification::didDeactivateApplication}) {
        workspace->workspaceNotificationCenter().addObserver(
            name, [&posted](const Notification& notification) {
                posted.push_back(notification.name + ":" +
                                 notification.application->bundleIdentifier.value_or(""));
            });
    }
    EXPECT_TRUE(workspace->unhideApplication(mail));
    EXPECT_FALSE(workspace->runningApplication(mail)->isHidden);
    EXPECT_TRUE(workspace->activateApplication(mail));
    EXPECT_EQ(desktop->frontmostProcess(), std::optional(mail));
    runtime->runUntilIdle();
    EXPECT_EQ(posted, (std::vector<std::string>{
                          "NSWorkspaceDidUnhideApplicationNotification:com.example.Mail",
                          "NSWorkspaceDidDeactivateApplicationNotification:com.example.Notes",
                          "NSWorkspaceDidActivateApplicationNotification:com.example.Mail"}));

    desktop->terminate(mail);
    EXPECT_FALSE(workspace->unhideApplication(mail));
    EXPECT_FALSE(workspace->activateApplication(mail));
    EXPECT_FALSE(workspace->activateApplication(4242));
}

}  // namespace
}  // namespace vorsett
