#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control/ActivationWorld.h"

namespace vorsett {
namespace {

using Result = WindowActivationResult;

constexpr const char* frontBundle = "com.example.Front";
constexpr const char* notes = "com.example.Notes";
constexpr const char* discord = "com.hnc.Discord";
constexpr const char* slack = "com.tinyspeck.slackmacgap";

// Another application in front, covering the screen, and the application under test
// behind it with two windows.
DesktopBuilder baseDesktop() {
    DesktopBuilder builder;
    builder.app(frontBundle, "Front").window("Front Window", Rect{0, 0, 1400, 1000});
    builder.app(notes, "Notes")
        .window("Notes One", Rect{100, 100, 600, 500})
        .window("Notes Two", Rect{300, 200, 640, 480});
    return builder;
}

// A target inside a host window, as the chat integrations publish it.
WindowModel destinationIn(const WindowModel& host, std::uint64_t identifier,
                          const std::string& title) {
    WindowModel entry = host;
    entry.identity.accessibilityIdentifier = identifier;
    entry.title = title;
    entry.destinationKind = WindowDestinationKind::windowLevelDestination;
    entry.parentIdentity = host.identity;
    entry.containerTitle = host.title;
    return entry;
}

// The desktop's Notes window as a window of two tabs, "Inbox" shown, and the tab
// "Drafts" as the tab target the tracker lists for it.
WindowModel draftsTabOf(test::ActivationWorld& world) {
    DesktopBuilder builder = baseDesktop();
    builder.inWindowTabs({"Inbox", "Drafts"}, 0);
    world.build(builder);
    const WindowNumber hostNumber = world.window("Inbox");
    WindowModel host = world.modelOf(notes, "Inbox");
    WindowModel tab = host;
    tab.identity.accessibilityIdentifier = 2;
    tab.title = "Drafts";
    tab.destinationKind = WindowDestinationKind::nestedTab;
    tab.parentIdentity = host.identity;
    tab.accessibilityActionElement = world.desktop->tabElements(hostNumber).at(1);
    return tab;
}

struct RouteCase {
    const char* name;
    // Shapes the desktop beyond the base one.
    std::function<void(DesktopBuilder&)> shape;
    // Knobs and injected routes, before the activator is made.
    std::function<void(test::ActivationWorld&, WindowActivator::Configuration&)> configure;
    std::function<WindowModel(test::ActivationWorld&)> target;
    Result expected;
    // What the user sees afterwards.
    std::function<void(test::ActivationWorld&)> check;
};

void expectNotesTwoInFront(test::ActivationWorld& world) {
    EXPECT_TRUE(world.isInFront(notes, "Notes Two"));
    EXPECT_EQ(world.desktop->stackingOrder().front(), world.window("Notes Two"));
}

std::vector<RouteCase> routeCases() {
    auto notesTwo = [](test::ActivationWorld& world) { return world.modelOf(notes, "Notes Two"); };
    auto nothing = [](test::ActivationWorld&, WindowActivator::Configuration&) {};
    return {
        {"ordinary window", {}, nothing, notesTwo, Result::activated, expectNotesTwoInFront},
        {"window with a sheet", [](DesktopBuilder& b) { b.sheet("Save changes?"); }, nothing,
         notesTwo, Result::activated,
         [](test::ActivationWorld& world) {
             // The focused element is the sheet, which stays in front of its window.
             EXPECT_TRUE(world.isInFront(notes, "Notes Two"));
             EXPECT_EQ(world.desktop->stackingOrder().front(), world.window("Save changes?"));
         }},
        {"minimized window", [](DesktopBuilder& b) { b.minimized(); }, nothing, notesTwo,
         Result::activated,
         [](test::ActivationWorld& world) {
             EXPECT_FALSE(world.desktop->isMinimized(world.window("Notes Two")));
             expectNotesTwoInFront(world);
         }},
        // Minimized after the inventory last looked: the record does not say so.
        {"window minimized since it was read",
         {},
         [](test::ActivationWorld& world, WindowActivator::Configuration&) {
             world.desktop->minimize(world.window("Notes Two"));
         },
         [](test::ActivationWorld& world) {
             WindowModel model = world.modelOf(notes, "Notes Two");
             model.state = model.state.subtracting(WindowState::minimized());
             return model;
         },
         Result::activated,
         [](test::ActivationWorld& world) {
             EXPECT_FALSE(world.desktop->isMinimized(world.window("Notes Two")));
             expectNotesTwoInFront(world);
         }},
        {"window on another Space", [](DesktopBuilder& b) { b.space(2); }, nothing, notesTwo,
         Result::activated,
         [](test::ActivationWorld& world) {
             EXPECT_EQ(world.desktop->activeSpace(), 2);
             expectNotesTwoInFront(world);
         }},
        {"window of a hidden application", [](DesktopBuilder& b) { b.hidden(); }, nothing, notesTwo,
         Result::activated, expectNotesTwoInFront},
        {"window kept off screen by Screen Time", [](DesktopBuilder& b) { b.screenTimeBlocked(); },
         nothing,
         [](test::ActivationWorld& world) {
             WindowModel model = world.modelOf(notes, "Notes Two");
             model.state.insert(WindowState::screenTime());
             return model;
         },
         Result::activated,
         [](test::ActivationWorld& world) {
             EXPECT_EQ(world.desktop->frontmostProcess(), std::optional(world.pid(notes)));
             EXPECT_TRUE(world.desktop->frontProcessCalls().empty());
             ASSERT_EQ(world.timings.size(), 1u);
             EXPECT_EQ(world.timings[0].confirmation, 0.0) << "nothing to confirm";
         }},
        {"window reached only through the Window menu",
         [](DesktopBuilder& b) {
             b.app("com.example.Legacy", "Legacy")
                 .window("Legacy Window", Rect{200, 150, 500, 400})
                 .onlyInWindowList();
         },
         [](test::ActivationWorld& world, WindowActivator::Configuration&) {
             world.desktop->addWindowMenu(world.pid("com.example.Legacy"));
         },
         [](test::ActivationWorld& world) {
             WindowModel model = world.modelOf("com.example.Legacy", "Legacy Window");
             model.accessibilityElement.reset();
             return model;
         },
         Result::activated,
         [](test::ActivationWorld& world) {
             EXPECT_EQ(world.desktop->frontmostProcess(),
                       std::optional(world.pid("com.example.Legacy")));
             EXPECT_EQ(world.desktop->stackingOrder().front(), world.window("Legacy Window"));
             ASSERT_FALSE(world.desktop->performedActions().empty());
             EXPECT_EQ(world.desktop->performedActions().front().second, "AXPress");
         }},
        {"missing private functions fall back to the public interface",
         {},
         [](test::ActivationWorld& world, WindowActivator::Configuration&) {
             world.desktop->setPrivateFunctionMissing("SkyLight");
         },
         notesTwo,
         Result::activated,
         [](test::ActivationWorld& world) {
             expectNotesTwoInFront(world);
             EXPECT_TRUE(world.desktop->frontProcessCalls().empty());
             EXPECT_TRUE(world.log.contains("Using public activation fallback for window " +
                                            std::to_string(world.window("Notes Two"))));
         }},
        {"terminated application",
         {},
         [](test::ActivationWorld& world, WindowActivator::Configuration&) {
             world.desktop->terminate(world.pid(notes));
         },
         [](test::ActivationWorld& world) {
             WindowModel model;
             model.identity = WindowIdentity{world.pid(notes), 4242, std::nullopt};
             model.title = "Notes Two";
             return model;
         },
         Result::failed,
         {}},
    };
}

TEST(WindowActivationRoutes, EachKindOfWindowIsBroughtToTheFront) {
    for (const RouteCase& route : routeCases()) {
        SCOPED_TRACE(route.name);
        test::ActivationWorld world;
        DesktopBuilder builder = baseDesktop();
        if (route.shape) {
            route.shape(builder);
        }
        world.build(builder);
        WindowModel target = route.target(world);
        WindowActivator::Configuration configuration;
        route.configure(world, configuration);
        world.makeActivator(std::move(configuration));
        EXPECT_EQ(world.activate(target), std::optional(route.expected));
        if (route.check) {
            route.check(world);
        }
    }
}

// ---- Targets inside a window --------------------------------------------------------

struct HostWorld {
    test::ActivationWorld world;
    std::vector<WindowModel> serverCalls;
    int freshPresses = 0;

    HostWorld() {
        DesktopBuilder builder = baseDesktop();
        builder.app(discord, "Discord").window("Discord", Rect{50, 50, 900, 700});
        builder.app(slack, "Slack").window("Slack", Rect{60, 60, 900, 700});
        world.build(builder);
    }

    WindowModel discordServer() {
        WindowModel entry = destinationIn(world.modelOf(discord, "Discord"), 11, "Design Guild");
        entry.countsAsSeparateWindow = true;
        return entry;
    }

    // A workspace entry whose menu item is pressable or not.
    WindowModel slackWorkspace(bool pressable) {
        AXElement item = world.desktop->addCustomElement(
            world.desktop->applicationElement(world.pid(slack)), "AXMenuItem",
            {{"AXTitle", AXValue("Acme")}},
            pressable ? std::vector<std::string>{"AXPress"} : std::vector<std::string>{});
        WindowModel entry = destinationIn(world.modelOf(slack, "Slack"), 21, "Acme");
        entry.accessibilityActionElement = item;
        entry.activatesThroughMenuItem = true;
        return entry;
    }

    void makeActivator(bool withRoutes) {
        WindowActivator::Configuration configuration;
        if (withRoutes) {
            configuration.activateDiscordServer = [this](const WindowModel& entry,
                                                         const std::function<bool()>& isCurrent) {
                serverCalls.push_back(entry);
                return isCurrent();
            };
            configuration.pressFreshMenuItem = [this](const WindowModel&) {
                ++freshPresses;
                return true;
            };
        }
        world.makeActivator(std::move(configuration));
    }
};

TEST(WindowActivationRoutes, ChatServersGoThroughTheirHostWindowAndTheInjectedRoute) {
    {
        SCOPED_TRACE("the server route switches the server");
        HostWorld host;
        host.makeActivator(true);
        EXPECT_EQ(host.world.activate(host.discordServer()), std::optional(Result::activated));
        ASSERT_EQ(host.serverCalls.size(), 1u);
        EXPECT_EQ(host.serverCalls[0].title, "Design Guild");
        EXPECT_TRUE(host.world.isInFront(discord, "Discord")) << "the host came forward first";
    }
    {
        SCOPED_TRACE("without the route the server is not switched");
        HostWorld host;
        host.makeActivator(false);
        EXPECT_EQ(host.world.activate(host.discordServer()), std::optional(Result::unconfirmed));
        EXPECT_TRUE(host.world.isInFront(discord, "Discord"));
    }
}

TEST(WindowActivationRoutes, WorkspaceItemsArePressedInTheirHostWindow) {
    struct Case {
        const char* name;
        bool pressable;
        bool withRoutes;
        Result expected;
        int freshPresses;
    };
    for (const Case& c : std::vector<Case>{
             {"a pressable item needs no confirmation", true, true, Result::activated, 0},
             {"a stale item is pressed afresh", false, true, Result::activated, 1},
             {"without the fresh press nothing is reached", false, false, Result::failed, 0},
         }) {
        SCOPED_TRACE(c.name);
        HostWorld host;
        WindowModel entry = host.slackWorkspace(c.pressable);
        host.makeActivator(c.withRoutes);
        EXPECT_EQ(host.world.activate(entry), std::optional(c.expected));
        EXPECT_EQ(host.freshPresses, c.freshPresses);
        EXPECT_TRUE(host.world.isInFront(slack, "Slack"));
    }
}

TEST(WindowActivationRoutes, ATabIsConfirmedOnlyWhenItsHostIsFocusedAndItIsSelected) {
    for (bool pressSelects : {true, false}) {
        SCOPED_TRACE(pressSelects ? "the press selects the tab" : "the press is ignored");
        test::ActivationWorld world;
        WindowModel tab = draftsTabOf(world);
        const WindowNumber hostNumber = tab.identity.windowIdentifier;
        const AXElement button = *tab.accessibilityActionElement;
        if (!pressSelects) {
            // An application that takes the press but does not switch the tab.
            world.desktop->setAttribute(button, "AXValue", AXValue::integer(0));
        }
        EXPECT_EQ(world.activate(tab),
                  std::optional(pressSelects ? Result::activated : Result::unconfirmed));
        EXPECT_TRUE(world.isInFront(notes, world.desktop->title(hostNumber)));
    }
}

// A browser answers a tab's press only once it has shown the tab, which can
// be after the activation stopped waiting: the tab's selected state confirms
// the switch all the same.
TEST(WindowActivationRoutes, ATabWhosePressIsAnsweredLateIsConfirmedByItsSelectedState) {
    test::ActivationWorld world;
    WindowModel tab = draftsTabOf(world);
    world.desktop->answerActionLate(*tab.accessibilityActionElement, "AXPress");
    EXPECT_EQ(world.activate(tab), std::optional(Result::activated));
    EXPECT_EQ(world.desktop->title(tab.identity.windowIdentifier), "Drafts");
}

// A busy desktop's window manager focuses the host later than the activation
// looks for it; the tab the user chose is pressed all the same.
TEST(WindowActivationRoutes, ATabIsPressedWhenItsHostComesForwardLate) {
    test::ActivationWorld world;
    WindowModel tab = draftsTabOf(world);
    world.desktop->setFocusDelay(world.pid(notes), 5.0);
    EXPECT_EQ(world.activate(tab), std::optional(Result::unconfirmed));
    // The window's title follows its selected tab.
    EXPECT_EQ(world.desktop->title(tab.identity.windowIdentifier), "Drafts");
}

// Which window a tab is in is asked before it is switched to. An application that does
// not answer in time (a busy machine) has not said that the tab left its window: the
// window comes forward and the tab is pressed. A tab that answers it is in no window is
// not switched to, and nothing is raised for it.
TEST(WindowActivationRoutes, ATabWhoseWindowAnswersLateIsSwitchedToAndOneInNoWindowIsNot) {
    struct Case {
        AXError windowRead;
        Result expected;
        bool switched;
    };
    for (const Case& c : {Case{AXError::cannotComplete, Result::activated, true},
                          Case{AXError::noValue, Result::failed, false}}) {
        SCOPED_TRACE(rawValue(c.windowRead));
        test::ActivationWorld world;
        WindowModel tab = draftsTabOf(world);
        const WindowNumber hostNumber = tab.identity.windowIdentifier;
        world.desktop->failAttribute(*tab.accessibilityActionElement, "AXWindow", c.windowRead);
        EXPECT_EQ(world.activate(tab), std::optional(c.expected));
        EXPECT_EQ(world.desktop->title(hostNumber), c.switched ? "Drafts" : "Inbox");
        EXPECT_EQ(world.isInFront(notes, world.desktop->title(hostNumber)), c.switched);
    }
}

TEST(WindowActivationRoutes, EveryRequestIsCountedAndWaitsAtMostTheActivationTimeout) {
    test::ActivationWorld world;
    DesktopBuilder builder = baseDesktop();
    world.build(builder);
    // The public route makes the most accessibility requests.
    world.desktop->setPrivateFunctionMissing("SkyLight");
    WindowModel target = world.modelOf(notes, "Notes Two");
    world.makeActivator();
    const std::int64_t countedBefore = accessibilityRequestCount();
    const std::int64_t servedBefore = world.desktop->requestsServed();

    EXPECT_EQ(world.activate(target), std::optional(Result::activated));
    const std::int64_t served = world.desktop->requestsServed() - servedBefore;
    EXPECT_GT(served, 0);
    EXPECT_EQ(accessibilityRequestCount() - countedBefore, served);
    for (const AXElement& element :
         {world.desktop->applicationElement(world.pid(notes)), *target.accessibilityElement}) {
        EXPECT_EQ(world.desktop->messagingTimeout(element),
                  MacWindowActivationSystem::accessibilityTimeout);
    }
}

}  // namespace
}  // namespace vorsett
