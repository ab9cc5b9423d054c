#include <unordered_set>

#include "platform/sim/SimulatedDesktopFixture.h"

namespace vorsett {
namespace {

class SimulatedAccessibilityTest : public SimulatedDesktopTest {};

TEST_F(SimulatedAccessibilityTest, SameElementReadTwiceGivesEqualHandlesWithEqualHashes) {
    DesktopBuilder builder;
    builder.app("com.apple.Terminal", "Terminal")
        .window("one", Rect{0, 25, 800, 600})
        .window("two", Rect{40, 60, 800, 600});
    auto desktop = build(builder);
    auto ax = desktop->accessibility();
    ProcessIdentifier pid = *desktop->processNamed("com.apple.Terminal");

    AXElement application = ax->applicationElement(pid);
    EXPECT_EQ(application, ax->applicationElement(pid));
    EXPECT_EQ(application.hashValue(), ax->applicationElement(pid).hashValue());

    auto first = elementList(read(*desktop, application, "AXWindows"));
    auto second = elementList(read(*desktop, application, "AXWindows"));
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(first[i], second[i]);
        EXPECT_EQ(first[i].hashValue(), second[i].hashValue());
    }
    EXPECT_NE(first[0], first[1]);

    // The same window reached by other paths is the same element.
    auto focused = read(*desktop, application, "AXFocusedWindow");
    ASSERT_TRUE(focused.value && focused.value->holds<AXElement>());
    EXPECT_EQ(*focused.value->get<AXElement>(), first[0]);
    auto parent = read(*desktop, first[1], "AXParent");
    ASSERT_TRUE(parent.value);
    EXPECT_EQ(*parent.value->get<AXElement>(), application);

    std::unordered_set<AXElement, AXElementHash> set(first.begin(), first.end());
    set.insert(second.begin(), second.end());
    EXPECT_EQ(set.size(), 2u);
}

TEST_F(SimulatedAccessibilityTest, HashesAreTheSameInEveryRun) {
    auto make = [&] {
        DesktopBuilder builder;
        builder.app("com.apple.Safari", "Safari").window("Start Page");
        return build(builder);
    };
    auto a = make();
    auto b = make();
    EXPECT_EQ(a->windowElement(a->stackingOrder().front()).hashValue(),
              b->windowElement(b->stackingOrder().front()).hashValue());
    // Equal hashes do not make elements of two desktops equal.
    EXPECT_NE(a->windowElement(a->stackingOrder().front()),
              b->windowElement(b->stackingOrder().front()));
}

TEST_F(SimulatedAccessibilityTest, RequestsTakeLatencyInVirtualTimeAndTimeOutAsCannotComplete) {
    struct Case {
        const char* name;
        double latency;
        bool unresponsive;
        float timeout;  // 0: system default
        AXError expected;
        double elapsed;
    };
    const Case cases[] = {
        {"answers within its time-out", 0.003, false, 0.005f, AXError::success, 0.003},
        {"slower than its time-out", 0.010, false, 0.005f, AXError::cannotComplete, 0.005},
        {"unresponsive, short time-out", 0, true, 0.05f, AXError::cannotComplete, 0.05},
        {"unresponsive, system default", 0, true, 0.0f, AXError::cannotComplete, 6.0},
        {"slow but within the default", 2.0, false, 0.0f, AXError::success, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopBuilder builder;
        builder.app("com.example.Slow", "Slow").window("w");
        auto desktop = build(builder);
        ProcessIdentifier pid = *desktop->processNamed("com.example.Slow");
        desktop->setLatency(pid, c.latency);
        desktop->setUnresponsive(pid, c.unresponsive);
        AXElement window = desktop->windowElement(desktop->windowsOf(pid).front());
        auto ax = desktop->accessibility();
        ASSERT_EQ(ax->setMessagingTimeout(window, c.timeout), AXError::success);

        double before = runtime->uptime();
        AXAttributeResult result = ax->copyAttributeValue(window, "AXTitle");
        EXPECT_EQ(result.error, c.expected);
        EXPECT_EQ(result.value.has_value(), c.expected == AXError::success);
        EXPECT_NEAR(runtime->uptime() - before, c.elapsed, 1e-6);
    }
}

TEST_F(SimulatedAccessibilityTest, ErrorCodesForMissingValuesUnsupportedAttributesAndDeadElements) {
    DesktopBuilder builder;
    builder.app("com.example.App", "App").window("plain").window("tabbed").explicitTabs({"a", "b"});
    auto desktop = build(builder);
    auto ax = desktop->accessibility();
    ProcessIdentifier pid = *desktop->processNamed("com.example.App");
    auto windows = desktop->windowsOf(pid);
    AXElement plain = desktop->windowElement(*desktop->windowTitled("plain"));
    AXElement tabbed = desktop->windowElement(*desktop->windowTitled("a"));

    EXPECT_EQ(read(*desktop, plain, "AXTabs").error, AXError::attributeUnsupported);
    EXPECT_EQ(elementList(read(*desktop, tabbed, "AXTabs")).size(), 2u);

    desktop->setAttribute(plain, "AXDocument", std::nullopt);
    EXPECT_EQ(read(*desktop, plain, "AXDocument").error, AXError::noValue);

    desktop->failAttribute(plain, "AXTitle", AXError::cannotComplete);
    EXPECT_EQ(read(*desktop, plain, "AXTitle").error, AXError::cannotComplete);
    desktop->clearFailure(plain, "AXTitle");
    EXPECT_EQ(text(read(*desktop, plain, "AXTitle")), "plain");

    desktop->closeWindow(*desktop->windowTitled("plain"));
    EXPECT_EQ(read(*desktop, plain, "AXTitle").error, AXError::invalidUIElement);

    // An application without windows still answers "AXWindows" with a list.
    desktop->terminate(pid);
    EXPECT_EQ(read(*desktop, ax->applicationElement(pid), "AXWindows").error,
              AXError::invalidUIElement);
    ApplicationSpec emptySpec;
    emptySpec.bundleIdentifier = "com.example.Empty";
    ProcessIdentifier empty = desktop->addApplication(emptySpec);
    auto list = read(*desktop, ax->applicationElement(empty), "AXWindows");
    EXPECT_EQ(list.error, AXError::success);
    EXPECT_TRUE(list.value && list.value->get<AXArray>()->empty());

    // Some applications answer success without a value.
    desktop->failAttribute(ax->applicationElement(empty), "AXWindows", AXError::success);
    auto bare = read(*desktop, ax->applicationElement(empty), "AXWindows");
    EXPECT_EQ(bare.error, AXError::success);
    EXPECT_FALSE(bare.value.has_value());

    // Any process number makes an element, the same each time; it answers
    // nothing.
    EXPECT_EQ(ax->applicationElement(4242), ax->applicationElement(4242));
    EXPECT_NE(ax->applicationElement(4242), ax->applicationElement(4243));
    EXPECT_EQ(read(*desktop, ax->applicationElement(4242), "AXWindows").error,
              AXError::invalidUIElement);

    desktop->setAccessibilityTrusted(false);
    EXPECT_EQ(read(*desktop, ax->applicationElement(empty), "AXWindows").error,
              AXError::apiDisabled);
}

TEST_F(SimulatedAccessibilityTest, ServedRequestsMatchTheCountersDelta) {
    DesktopBuilder builder;
    builder.app("com.example.App", "App").window("w");
    auto desktop = build(builder);
    auto ax = desktop->accessibility();
    ProcessIdentifier pid = *desktop->processNamed("com.example.App");
    AXElement window = desktop->windowElement(desktop->windowsOf(pid).front());
    desktop->failAttribute(window, "AXTitle", AXError::cannotComplete);

    std::int64_t counted = accessibilityRequestCount();
    std::int64_t served = desktop->requestsServed();
    // A caller counts each request it sends, whatever the answer.
    auto send = [](auto&& call) {
        countAccessibilityRequest();
        call();
    };
    send([&] { ax->copyAttributeValue(window, "AXTitle"); });
    send([&] { ax->copyAttributeValue(window, "AXRole"); });
    send([&] { ax->copyActionNames(window); });
    send([&] { ax->setAttributeValue(window, "AXPosition", Point{5, 5}); });
    send([&] { ax->performAction(window, "AXRaise"); });
    // Neither creating elements nor setting time-outs is a request.
    ax->applicationElement(pid);
    ax->setMessagingTimeout(window, 0.005f);

    EXPECT_EQ(accessibilityRequestCount() - counted, 5);
    EXPECT_EQ(desktop->requestsServed() - served, 5);
    EXPECT_EQ(desktop->requestsServed(pid), 5);
    EXPECT_EQ(desktop->frame(desktop->windowsOf(pid).front()).origin, (Point{5, 5}));
}

TEST_F(SimulatedAccessibilityTest, StandardWindowAttributesFollowTheModel) {
    DesktopBuilder builder;
    builder.app("com.example.App", "App")
        .window("Document", Rect{10, 20, 300, 200})
        .window("Find")
        .subrole(std::string("AXDialog"))
        .noMinimizeButton()
        .window("Alert")
        .subrole(std::string("AXDialog"))
        .modal()
        .window("Doc with sheet")
        .sheet("Save");
    auto desktop = build(builder);
    AXElement document = desktop->windowElement(*desktop->windowTitled("Document"));
    EXPECT_EQ(text(read(*desktop, document, "AXRole")), "AXWindow");
    EXPECT_EQ(text(read(*desktop, document, "AXSubrole")), "AXStandardWindow");
    EXPECT_EQ(*read(*desktop, document, "AXPosition").value->get<Point>(), (Point{10, 20}));
    EXPECT_EQ(*read(*desktop, document, "AXSize").value->get<Size>(), (Size{300, 200}));
    auto button = read(*desktop, document, "AXMinimizeButton");
    ASSERT_TRUE(button.value);
    EXPECT_TRUE(read(*desktop, *button.value->get<AXElement>(), "AXEnabled")
                    .value->get<AXNumber>()
                    ->boolValue());

    AXElement find = desktop->windowElement(*desktop->windowTitled("Find"));
    EXPECT_EQ(read(*desktop, find, "AXMinimizeButton").error, AXError::noValue);
    AXElement alert = desktop->windowElement(*desktop->windowTitled("Alert"));
    EXPECT_TRUE(read(*desktop, alert, "AXModal").value->get<AXNumber>()->boolValue());

    // The sheet is not among the windows, but holds the focus of its window.
    WindowNumber owner = *desktop->windowTitled("Doc with sheet");
    desktop->focus(owner);
    ProcessIdentifier pid = *desktop->processNamed("com.example.App");
    AXElement application = desktop->applicationElement(pid);
    auto focused = read(*desktop, application, "AXFocusedWindow");
    AXElement sheet = *focused.value->get<AXElement>();
    EXPECT_EQ(text(read(*desktop, sheet, "AXRole")), "AXSheet");
    EXPECT_EQ(*read(*desktop, sheet, "AXParent").value->get<AXElement>(),
              desktop->windowElement(owner));
    EXPECT_EQ(*read(*desktop, application, "AXMainWindow").value->get<AXElement>(),
              desktop->windowElement(owner));
    EXPECT_EQ(elementList(read(*desktop, application, "AXWindows")).size(), 4u);
}

TEST_F(SimulatedAccessibilityTest, NativeTabsShowOneWindowWithATabBarThatSwitchesTabs) {
    DesktopBuilder builder;
    builder.app("com.apple.Terminal", "Terminal")
        .window("zsh", Rect{0, 25, 800, 600})
        .tabs({"~ — zsh", "build — make", "logs — tail"}, 1);
    auto desktop = build(builder);
    ProcessIdentifier pid = *desktop->processNamed("com.apple.Terminal");
    AXElement application = desktop->applicationElement(pid);
    auto windows = elementList(read(*desktop, application, "AXWindows"));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(text(read(*desktop, windows[0], "AXTitle")), "build — make");

    auto children = elementList(read(*desktop, windows[0], "AXChildren"));
    std::vector<AXElement> tabs;
    for (const auto& child : children) {
        if (text(read(*desktop, child, "AXRole")) == "AXTabGroup") {
            tabs = elementList(read(*desktop, child, "AXChildren"));
        }
    }
    ASSERT_EQ(tabs.size(), 3u);
    auto ax = desktop->accessibility();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(text(read(*desktop, tabs[i], "AXRole")), "AXRadioButton");
        EXPECT_EQ(text(read(*desktop, tabs[i], "AXSubrole")), "AXTabButton");
        EXPECT_EQ(read(*desktop, tabs[i], "AXValue").value->get<AXNumber>()->boolValue(), i == 1);
        EXPECT_EQ(ax->copyActionNames(tabs[i]).names, std::vector<std::string>{"AXPress"});
    }

    ASSERT_EQ(ax->performAction(tabs[2], "AXPress"), AXError::success);
    auto after = elementList(read(*desktop, application, "AXWindows"));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], windows[0]);
    EXPECT_EQ(text(read(*desktop, after[0], "AXTitle")), "logs — tail");
    EXPECT_TRUE(read(*desktop, tabs[2], "AXValue").value->get<AXNumber>()->boolValue());
    EXPECT_EQ(*read(*desktop, application, "AXFocusedWindow").value->get<AXElement>(), after[0]);
}

TEST_F(SimulatedAccessibilityTest, ActionsAndSettableAttributesChangeTheWorld) {
    DesktopBuilder builder;
    builder.app("com.example.App", "App").window("front").window("back");
    auto desktop = build(builder);
    auto ax = desktop->accessibility();
    WindowNumber back = *desktop->windowTitled("back");
    AXElement backElement = desktop->windowElement(back);

    EXPECT_EQ(ax->performAction(backElement, "AXRaise"), AXError::success);
    EXPECT_EQ(desktop->stackingOrder().front(), back);
    EXPECT_EQ(ax->performAction(backElement, "AXZoom"), AXError::actionUnsupported);

    EXPECT_EQ(ax->performAction(desktop->minimizeButtonElement(back), "AXPress"), AXError::success);
    EXPECT_TRUE(desktop->isMinimized(back));
    EXPECT_EQ(ax->setAttributeValue(backElement, "AXMinimized", AXValue::boolean(false)),
              AXError::success);
    EXPECT_FALSE(desktop->isMinimized(back));
    EXPECT_EQ(ax->setAttributeValue(backElement, "AXSize", Point{1, 2}), AXError::illegalArgument);
    EXPECT_EQ(ax->setAttributeValue(backElement, "AXColour", AXValue("red")),
              AXError::attributeUnsupported);
}

TEST_F(SimulatedAccessibilityTest, CustomElementsCarryTheTestsAttributesAndActions) {
    DesktopBuilder builder;
    builder.app("com.tinyspeck.slackmacgap", "Slack").window("general - Acme");
    auto desktop = build(builder);
    ProcessIdentifier pid = *desktop->processNamed("com.tinyspeck.slackmacgap");
    AXElement application = desktop->applicationElement(pid);
    AXElement menuBar = desktop->addCustomElement(application, "AXMenuBar");
    AXElement item = desktop->addCustomElement(menuBar, "AXMenuItem",
                                               {{"AXTitle", AXValue("Beta")}}, {"AXPress"});
    WindowNumber window = *desktop->windowTitled("general - Acme");
    desktop->onAction(item, "AXPress", [&] { desktop->setTitle(window, "random - Beta"); });

    auto children = elementList(read(*desktop, menuBar, "AXChildren"));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], item);
    EXPECT_EQ(*read(*desktop, item, "AXParent").value->get<AXElement>(), menuBar);
    EXPECT_EQ(text(read(*desktop, item, "AXTitle")), "Beta");
    EXPECT_EQ(read(*desktop, item, "AXSubrole").error, AXError::attributeUnsupported);
    EXPECT_EQ(elementList(read(*desktop, application, "AXChildren")).back(), menuBar);

    ASSERT_EQ(desktop->accessibility()->performAction(item, "AXPress"), AXError::success);
    EXPECT_EQ(desktop->title(window), "random - Beta");
    ASSERT_EQ(desktop->performedActions().size(), 1u);
    EXPECT_EQ(desktop->performedActions()[0].first, item);
}

}  // namespace
}  // namespace vorsett
