#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/ActivationWorld.h"
#include "support/ControllerWorld.h"
#include "support/SwitcherPanelControllerTestApi.h"

namespace vorsett {
namespace {

using Result = WindowActivationResult;

constexpr const char* frontApplication = "com.example.Front";
constexpr const char* notesApplication = "com.example.Notes";

// Another application in front; the application under test behind it, its first
// window focused.
DesktopBuilder twoApplications(Rect secondFrame = Rect{300, 200, 640, 480}) {
    DesktopBuilder builder;
    builder.app(frontApplication, "Front").window("Front Window", Rect{0, 0, 1400, 1000});
    builder.app(notesApplication, "Notes")
        .window("Notes One", Rect{100, 100, 600, 500})
        .window("Notes Two", secondFrame);
    return builder;
}

TEST(WindowActivationConfirmation, FocusThatArrivesLateIsConfirmedAtTheQueryAfterIt) {
    struct Case {
        double focusDelay;
        // The pauses made before the query that sees the focus, and those after it
        // until it has kept the focus for the settle (0.1 s).
        double confirmationTime;
    };
    for (const Case& c : std::vector<Case>{{0.01, 0.12}, {0.05, 0.16}}) {
        SCOPED_TRACE(c.focusDelay);
        test::ActivationWorld world;
        DesktopBuilder builder = twoApplications();
        world.build(builder);
        world.desktop->setFocusDelay(world.pid(notesApplication), c.focusDelay);
        EXPECT_EQ(world.activate(world.modelOf(notesApplication, "Notes Two")),
                  std::optional(Result::activated));
        EXPECT_TRUE(world.isInFront(notesApplication, "Notes Two"));
        ASSERT_EQ(world.timings.size(), 1u);
        EXPECT_NEAR(world.timings[0].confirmation, c.confirmationTime, 1e-9);
    }
}

TEST(WindowActivationConfirmation, FocusThatNeverArrivesLeavesAnExistingWindowUnconfirmed) {
    test::ActivationWorld world;
    DesktopBuilder builder = twoApplications();
    world.build(builder);
    world.desktop->setFocusNeverArrives(world.pid(notesApplication));
    EXPECT_EQ(world.activate(world.modelOf(notesApplication, "Notes Two")),
              std::optional(Result::unconfirmed));
    // The window came forward, but its application kept another window focused.
    EXPECT_EQ(world.desktop->stackingOrder().front(), world.window("Notes Two"));
    EXPECT_EQ(world.desktop->focusedWindow(world.pid(notesApplication)), world.window("Notes One"));
    EXPECT_TRUE(world.log.contains(
        "Window activation failed for process " + std::to_string(world.pid(notesApplication)) +
        ", window " + std::to_string(world.window("Notes Two")) + ", accessibility element: true"));
}

TEST(WindowActivationConfirmation, AWindowGoneBeforeTheRequestIsReportedFailed) {
    test::ActivationWorld world;
    DesktopBuilder builder = twoApplications();
    world.build(builder);
    WindowModel model = world.modelOf(notesApplication, "Notes Two");
    world.desktop->closeWindow(world.window("Notes Two"));
    EXPECT_EQ(world.activate(model), std::optional(Result::failed));
}

// The window closes just after the make-key call, as it is raised: no focus query can
// confirm it, and once the public fallback gives up too, the window's absence makes the
// activation a failure, so the switcher forgets the window rather than counting a switch.
TEST(WindowActivationConfirmation, AWindowThatVanishesAfterTheMakeKeyStepFailsAndIsForgotten) {
    test::ControllerWorld world;
    world.addSingleWindowApplications({"C", "B", "A"});
    SwitcherPanelController& controller = world.make();
    const WindowModel target = world.windowTitled("C").value();
    bool closed = false;
    world.desktop->onAction(world.desktop->windowElement(world.numbers["C"]), "AXRaise", [&] {
        if (!closed) {
            closed = true;
            world.desktop->closeWindow(world.numbers["C"]);
        }
    });

    SwitcherPanelControllerTestApi::activateTarget(controller, target, false);
    world.run();

    EXPECT_TRUE(closed);
    EXPECT_FALSE(world.desktop->frontProcessCalls().empty()) << "the make-key call was made";
    EXPECT_TRUE(world.log.contains("Window activation failed for process " +
                                   std::to_string(world.processes["C"]) + ", window " +
                                   std::to_string(world.numbers["C"])))
        << "the public fallback ran out of focus queries";
    EXPECT_TRUE(world.log.contains("Activation failed after"));
    EXPECT_TRUE(world.records.empty()) << "a failed activation is no switch";
    EXPECT_FALSE(world.has("C"));
}

// A window the inventory could not pair with an element is found by its title in the
// application's Window menu; a second window with the same title makes the press too
// risky, and the window stays unconfirmed.
TEST(WindowActivationConfirmation, SameTitleWindowsDefeatTheWindowMenuPress) {
    for (bool twins : {false, true}) {
        SCOPED_TRACE(twins ? "two windows titled alike" : "one window with the title");
        test::ActivationWorld world;
        DesktopBuilder builder;
        builder.app(frontApplication, "Front").window("Front Window", Rect{0, 0, 1400, 1000});
        builder.app(notesApplication, "Notes").window("Other", Rect{700, 100, 300, 200});
        if (twins) {
            builder.window("Report", Rect{40, 300, 500, 400});
        }
        builder.window("Report", Rect{100, 100, 600, 500});
        world.build(builder);
        const WindowNumber report = world.desktop->windowsOf(world.pid(notesApplication)).back();
        world.desktop->addWindowMenu(world.pid(notesApplication));
        world.desktop->setPrivateFunctionMissing("SkyLight");

        WindowModel model;
        model.identity = WindowIdentity{world.pid(notesApplication), report, std::nullopt};
        model.title = "Report";
        model.applicationBundleIdentifier = notesApplication;
        model.frame = world.desktop->frame(report);

        EXPECT_EQ(world.activate(model),
                  std::optional(twins ? Result::unconfirmed : Result::activated));
        const auto actions = world.desktop->performedActions();
        const bool pressed = std::any_of(actions.begin(), actions.end(), [](const auto& action) {
            return action.second == "AXPress";
        });
        EXPECT_EQ(pressed, !twins);
        EXPECT_EQ(
            world.desktop->focusedWindow(world.pid(notesApplication)) == std::optional(report),
            !twins);
    }
}

// When the application does not say which window is focused, a window that nothing
// covers counts as in front; one the window server does not list on screen does not.
TEST(WindowActivationConfirmation, UnreadableFocusFallsBackToTheOnScreenList) {
    for (bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed on screen" : "missing from the on-screen list");
        test::ActivationWorld world;
        DesktopBuilder builder = twoApplications();
        if (!listed) {
            builder.onlyInAccessibility();
        }
        world.build(builder);
        world.desktop->failAttribute(world.desktop->applicationElement(world.pid(notesApplication)),
                                     "AXFocusedWindow", AXError::cannotComplete);
        EXPECT_EQ(world.activate(world.modelOf(notesApplication, "Notes Two")),
                  std::optional(listed ? Result::activated : Result::unconfirmed));
    }
}

// When neither the element nor the window number tells the focused window apart, its
// frame still does, as long as no other window of the application has the same frame.
TEST(WindowActivationConfirmation, AUniqueFrameConfirmsAWindowThatIsOtherwiseUnidentified) {
    for (bool twinFrame : {false, true}) {
        SCOPED_TRACE(twinFrame ? "another window has nearly the same frame" : "unique frame");
        test::ActivationWorld world;
        DesktopBuilder builder;
        builder.app(frontApplication, "Front").window("Front Window", Rect{0, 0, 1400, 1000});
        builder.app(notesApplication, "Notes")
            .window("Notes One", twinFrame ? Rect{301, 199, 641, 480} : Rect{100, 100, 600, 500})
            .window("Notes Two", Rect{300, 200, 640, 480});
        world.build(builder);
        world.desktop->setWindowNumberReadable(world.window("Notes Two"), false);
        WindowModel model = world.modelOf(notesApplication, "Notes Two");
        model.accessibilityElement.reset();
        EXPECT_EQ(world.activate(model),
                  std::optional(twinFrame ? Result::unconfirmed : Result::activated));
        EXPECT_TRUE(world.isInFront(notesApplication, "Notes Two"));
    }
}

TEST(WindowActivationConfirmation, AnElementOfAnotherWindowIsNeverRaisedInItsPlace) {
    test::ActivationWorld world;
    DesktopBuilder builder = twoApplications();
    world.build(builder);
    // The inventory's element went stale and now stands for the other window.
    WindowModel model = world.modelOf(notesApplication, "Notes Two");
    model.accessibilityElement = world.desktop->windowElement(world.window("Notes One"));
    EXPECT_EQ(world.activate(model), std::optional(Result::activated));
    EXPECT_TRUE(world.isInFront(notesApplication, "Notes Two"));
    for (const auto& [element, action] : world.desktop->performedActions()) {
        EXPECT_FALSE(element == *model.accessibilityElement && action == "AXRaise");
    }
}

TEST(WindowActivationConfirmation, AnElementReportingAForeignNumberIsReachedThroughTheMenu) {
    test::ActivationWorld world;
    DesktopBuilder builder = twoApplications();
    world.build(builder);
    world.desktop->setReportedWindowNumber(world.window("Notes Two"), 9999);
    world.desktop->addWindowMenu(world.pid(notesApplication));
    EXPECT_EQ(world.activate(world.modelOf(notesApplication, "Notes Two")),
              std::optional(Result::activated));
    EXPECT_TRUE(world.isInFront(notesApplication, "Notes Two"));
    EXPECT_TRUE(world.desktop->frontProcessCalls().empty())
        << "the menu press was enough; the private calls were not needed";
}

// A window manager that switches desktops focuses that desktop's last window on the
// way, and a client that answers it late takes the focus from the window the switch
// went to. That switch is not confirmed on the passing focus: the window is asked for
// again, and it is what the user has in front at the end.
TEST(WindowActivationConfirmation, AFocusTakenBackAfterASwitchOfSpacesIsAskedForAgain) {
    for (double takenBackAfter : {0.005, 0.015}) {
        SCOPED_TRACE(takenBackAfter);
        test::ActivationWorld world;
        DesktopBuilder builder;
        builder.app(frontApplication, "Front").window("Front Window", Rect{0, 0, 1400, 1000});
        builder.app("com.example.Chat", "Chat").window("Chat Window").space(2);
        builder.app(notesApplication, "Notes").window("Notes Two").space(2);
        world.build(builder);
        world.desktop->setFocusFallback(world.window("Chat Window"), takenBackAfter);

        EXPECT_EQ(world.activate(world.modelOf(notesApplication, "Notes Two")),
                  std::optional(Result::activated));
        EXPECT_EQ(world.desktop->activeSpace(), 2);
        EXPECT_TRUE(world.isInFront(notesApplication, "Notes Two"));
        EXPECT_TRUE(world.log.contains("Focus taken back from window " +
                                       std::to_string(world.window("Notes Two"))));
    }
}

}  // namespace
}  // namespace vorsett
