#include <utility>

#include "platform/sim/SimulatedDesktopFixture.h"

namespace vorsett {
namespace {

// Records what an observer delivers, as the owner a registration names.
struct Recorder {
    std::vector<std::pair<std::string, AXElement>> received;
    int callsWithoutOwner = 0;
};

class SimulatedNotificationsTest : public SimulatedDesktopTest {
  protected:
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Deliveries whose owner was gone; the registration held it weakly.
    std::shared_ptr<int> ownerless = std::make_shared<int>(0);

    std::shared_ptr<AXObserver> observe(SimulatedDesktop& desktop, ProcessIdentifier pid) {
        AXObserverResult result = desktop.accessibility()->createObserver(
            pid,
            [ownerless = ownerless](AXObserver&, const AXElement& element, const std::string& name,
                                    const std::weak_ptr<void>& context) {
                auto owner = std::static_pointer_cast<Recorder>(context.lock());
                if (!owner) {
                    ++*ownerless;
                    return;
                }
                owner->received.emplace_back(name, element);
            });
        EXPECT_EQ(result.error, AXError::success);
        result.observer->attachToMainRunLoop();
        return result.observer;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const auto& [name, element] : recorder->received) {
            list.push_back(name);
        }
        return list;
    }
};

TEST_F(SimulatedNotificationsTest, ObserversHearOnlyTheNamesRegisteredOnTheMainQueue) {
    DesktopBuilder builder;
    builder.app("com.example.App", "App").window("one").window("two");
    auto desktop = build(builder);
    ProcessIdentifier pid = *desktop->processNamed("com.example.App");
    WindowNumber one = *desktop->windowTitled("one");
    WindowNumber two = *desktop->windowTitled("two");
    auto observer = observe(*desktop, pid);
    ASSERT_EQ(observer->addNotification(desktop->windowElement(one), "AXWindowMoved", recorder),
              AXError::success);

    desktop->moveWindow(one, Point{300, 300});
    desktop->resizeWindow(one, Size{10, 10});
    desktop->moveWindow(two, Point{5, 5});
    // Nothing arrives before the main queue runs.
    EXPECT_TRUE(recorder->received.empty());
    runtime->runUntilIdle();
    ASSERT_EQ(names(), std::vector<std::string>{"AXWindowMoved"});
    EXPECT_EQ(recorder->received[0].second, desktop->windowElement(one));

    // Removed, detached or ownerless registrations deliver nothing.
    recorder->received.clear();
    desktop->moveWindow(one, Point{1, 1});
    ASSERT_EQ(observer->removeNotification(desktop->windowElement(one), "AXWindowMoved"),
              AXError::success);
    runtime->runUntilIdle();
    EXPECT_TRUE(recorder->received.empty());

    ASSERT_EQ(observer->addNotification(desktop->windowElement(one), "AXWindowMoved", recorder),
              AXError::success);
    observer->detachFromMainRunLoop();
    desktop->moveWindow(one, Point{2, 2});
    runtime->runUntilIdle();
    EXPECT_TRUE(recorder->received.empty());

    observer->attachToMainRunLoop();
    std::weak_ptr<Recorder> gone = recorder;
    auto kept = recorder;
    recorder.reset();
    kept.reset();
    EXPECT_TRUE(gone.expired());
    desktop->moveWindow(one, Point{3, 3});
    runtime->runUntilIdle();
    EXPECT_EQ(*ownerless, 1);
}

TEST_F(SimulatedNotificationsTest, RegistrationOutcomes) {
    DesktopBuilder builder;
    builder.app("com.example.App", "App").window("w").app("com.example.Other", "Other").window("x");
    auto desktop = build(builder);
    ProcessIdentifier pid = *desktop->processNamed("com.example.App");
    ProcessIdentifier other = *desktop->processNamed("com.example.Other");
    auto observer = observe(*desktop, pid);
    AXElement application = desktop->applicationElement(pid);
    AXElement window = desktop->windowElement(*desktop->windowTitled("w"));

    EXPECT_EQ(observer->addNotification(application, "AXWindowCreated", recorder),
              AXError::success);
    EXPECT_EQ(observer->addNotification(application, "AXWindowCreated", recorder),
              AXError::notificationAlreadyRegistered);
    EXPECT_EQ(observer->addNotification(window, "AXWindowCreated", recorder),
              AXError::notificationUnsupported);
    EXPECT_EQ(observer->addNotification(application, "AXNoSuchThing", recorder),
              AXError::notificationUnsupported);
    EXPECT_EQ(
        observer->addNotification(desktop->applicationElement(other), "AXWindowCreated", recorder),
        AXError::illegalArgument);
    EXPECT_EQ(observer->removeNotification(window, "AXWindowMoved"),
              AXError::notificationNotRegistered);

    desktop->setNotificationUnsupported(pid, "AXMainWindowChanged");
    EXPECT_EQ(observer->addNotification(application, "AXMainWindowChanged", recorder),
              AXError::notificationUnsupported);
    desktop->failRegistrations(pid, AXError::cannotComplete);
    EXPECT_EQ(observer->addNotification(window, "AXWindowMoved", recorder),
              AXError::cannotComplete);
    desktop->failRegistrations(pid, AXError::success);
    desktop->setUnresponsive(pid, true);
    desktop->accessibility()->setMessagingTimeout(window, 0.005f);
    double before = runtime->uptime();
    EXPECT_EQ(observer->addNotification(window, "AXWindowMoved", recorder),
              AXError::cannotComplete);
    EXPECT_NEAR(runtime->uptime() - before, 0.005, 1e-6);

    desktop->setObserverCreationFails(other, true);
    EXPECT_EQ(desktop->accessibility()->createObserver(other, [](auto&&...) {}).error,
              AXError::cannotComplete);
    EXPECT_EQ(desktop->accessibility()->createObserver(4242, [](auto&&...) {}).error,
              AXError::illegalArgument);
}

TEST_F(SimulatedNotificationsTest, WorldChangesPostTheAccessibilityNotificationsOfTheRealSystem) {
    struct Case {
        const char* name;
        std::function<void(SimulatedDesktop&, WindowNumber front, WindowNumber back)> change;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"focus another window",
         [](auto& d, auto, auto back) { d.focus(back); },
         {"AXFocusedWindowChanged", "AXMainWindowChanged"}},
        {"minimize the focused window",
         [](auto& d, auto front, auto) { d.minimize(front); },
         {"AXWindowMiniaturized", "AXFocusedWindowChanged", "AXMainWindowChanged"}},
        {"close the focused window",
         [](auto& d, auto front, auto) { d.closeWindow(front); },
         {"AXUIElementDestroyed", "AXFocusedWindowChanged", "AXMainWindowChanged"}},
        {"open a window",
         [](auto& d, auto, auto) {
             WindowSpec spec;
             spec.title = "new";
             d.openWindow(*d.frontmostProcess(), spec);
         },
         {"AXWindowCreated", "AXFocusedWindowChanged", "AXMainWindowChanged"}},
        {"move and resize",
         [](auto& d, auto front, auto) {
             d.setFrame(front, Rect{1, 2, 3, 4});
         },
         {"AXWindowMoved", "AXWindowResized"}},
        {"retitle",
         [](auto& d, auto front, auto) { d.setTitle(front, "renamed"); },
         {"AXTitleChanged"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->received.clear();
        DesktopBuilder builder;
        builder.app("com.example.App", "App").window("front").window("back");
        auto desktop = build(builder);
        ProcessIdentifier pid = *desktop->processNamed("com.example.App");
        WindowNumber front = *desktop->windowTitled("front");
        WindowNumber back = *desktop->windowTitled("back");
        auto observer = observe(*desktop, pid);
        for (const char* name :
             {"AXFocusedWindowChanged", "AXMainWindowChanged", "AXWindowCreated"}) {
            ASSERT_EQ(observer->addNotification(desktop->applicationElement(pid), name, recorder),
                      AXError::success);
        }
        for (WindowNumber window : {front, back}) {
            for (const char* name :
                 {"AXWindowMoved", "AXWindowResized", "AXWindowMiniaturized",
                  "AXWindowDeminiaturized", "AXUIElementDestroyed", "AXTitleChanged"}) {
                ASSERT_EQ(observer->addNotification(desktop->windowElement(window), name, recorder),
                          AXError::success);
            }
        }
        c.change(*desktop, front, back);
        runtime->runUntilIdle();
        EXPECT_EQ(names(), c.expected);
    }
}

TEST_F(SimulatedNotificationsTest, FocusNotificationsNameTheNewlyFocusedWindow) {
    DesktopBuilder builder;
    builder.app("com.example.App", "App").window("front").window("back");
    auto desktop = build(builder);
    ProcessIdentifier pid = *desktop->processNamed("com.example.App");
    auto observer = observe(*desktop, pid);
    ASSERT_EQ(observer->addNotification(desktop->applicationElement(pid), "AXFocusedWindowChanged",
                                        recorder),
              AXError::success);
    WindowNumber back = *desktop->windowTitled("back");
    desktop->focus(back);
    runtime->runUntilIdle();
    ASSERT_EQ(recorder->received.size(), 1u);
    EXPECT_EQ(recorder->received[0].second, desktop->windowElement(back));
    EXPECT_EQ(desktop->focusedWindow(pid), back);
}

TEST_F(SimulatedNotificationsTest, WorkspaceAndSessionNotifications) {
    DesktopBuilder builder;
    builder.app("com.example.One", "One").window("a").app("com.example.Two", "Two").window("b");
    auto desktop = build(builder);
    ProcessIdentifier one = *desktop->processNamed("com.example.One");
    ProcessIdentifier two = *desktop->processNamed("com.example.Two");
    auto workspace = desktop->workspace();
    std::vector<Notification> received;
    auto listen = [&](NotificationCenter& center, const char* name) {
        return center.addObserver(name, [&](const Notification& n) { received.push_back(n); });
    };
    auto& ws = workspace->workspaceNotificationCenter();
    listen(ws, WorkspaceNotification::didActivateApplication);
    listen(ws, WorkspaceNotification::didDeactivateApplication);
    listen(ws, WorkspaceNotification::didTerminateApplication);
    listen(ws, WorkspaceNotification::didHideApplication);
    listen(ws, WorkspaceNotification::screensDidSleep);
    NotificationToken launch = listen(ws, WorkspaceNotification::didLaunchApplication);
    listen(workspace->distributedNotificationCenter(), DistributedNotification::screenIsLocked);

    EXPECT_EQ(workspace->frontmostApplication()->processIdentifier, one);
    desktop->focus(*desktop->windowTitled("b"));
    runtime->runUntilIdle();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].name, WorkspaceNotification::didDeactivateApplication);
    EXPECT_EQ(received[0].application->processIdentifier, one);
    EXPECT_EQ(received[1].name, WorkspaceNotification::didActivateApplication);
    EXPECT_EQ(received[1].application->processIdentifier, two);
    EXPECT_TRUE(received[1].application->isActive);

    received.clear();
    ws.removeObserver(launch);
    ApplicationSpec spec;
    spec.bundleIdentifier = "com.example.Three";
    desktop->launch(spec);
    desktop->terminate(two);
    desktop->sleepDisplays();
    desktop->lockScreen();
    runtime->runUntilIdle();
    std::vector<std::string> names;
    for (const auto& n : received) {
        names.push_back(n.name);
    }
    // The system activates the application of the next window when the
    // frontmost one ends.
    ASSERT_EQ(names, (std::vector<std::string>{WorkspaceNotification::didDeactivateApplication,
                                               WorkspaceNotification::didActivateApplication,
                                               WorkspaceNotification::didTerminateApplication,
                                               WorkspaceNotification::screensDidSleep,
                                               DistributedNotification::screenIsLocked}));
    EXPECT_TRUE(received[2].application->isTerminated);
    EXPECT_EQ(workspace->frontmostApplication()->processIdentifier, one);
    EXPECT_FALSE(workspace->runningApplication(two).has_value());
    EXPECT_TRUE(desktop->windowServer()->displays()[0].isAsleep);
    EXPECT_EQ(desktop->windowServer()->sessionDictionary()->boolean(SessionKey::screenIsLocked),
              true);
}

TEST_F(SimulatedNotificationsTest, AnObserverRemovedAfterThePostIsNotCalled) {
    DesktopBuilder builder;
    builder.app("com.example.One", "One").window("a");
    auto desktop = build(builder);
    auto& center = desktop->workspace()->distributedNotificationCenter();
    int calls = 0;
    NotificationToken token =
        center.addObserver(DistributedNotification::screenIsUnlocked, [&](auto&) { ++calls; });
    desktop->unlockScreen();
    center.removeObserver(token);
    runtime->runUntilIdle();
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace vorsett
