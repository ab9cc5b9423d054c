#include "inventory/AccessibilityReaders.h"

#include <gtest/gtest.h>

#include "inventory/AccessibilityAttributeReaders.h"
#include "inventory/InventoryTestDesktop.h"

namespace vorsett {
namespace {

ApplicationSpec application(std::string name) {
    ApplicationSpec shape;
    shape.bundleIdentifier = "com.example." + name;
    shape.name = name;
    return shape;
}

WindowSpec windowShape(std::string title, Rect frame = Rect{100, 100, 800, 600}) {
    WindowSpec shape;
    shape.title = std::move(title);
    shape.frame = frame;
    return shape;
}

template <class Change>
WindowSpec windowShapeWith(Change change) {
    WindowSpec shape;
    change(shape);
    return shape;
}

class AccessibilityReadersTest : public ::testing::Test {
  protected:
    test::InventoryTestDesktop world;
    SimulatedDesktop& desktop = *world.desktop;
    ProcessIdentifier app = desktop.addApplication(application("Editor"));

    AXElement window(WindowSpec shape = {}) {
        return desktop.windowElement(desktop.addWindow(app, std::move(shape)));
    }

    // Runs `body` and answers how far the request counter moved, checking that it moved
    // exactly as far as the applications were asked.
    template <class Body>
    int64_t requestsOf(Body&& body) {
        const int64_t counted = accessibilityRequestCount();
        const int64_t served = desktop.requestsServed();
        body();
        const int64_t delta = accessibilityRequestCount() - counted;
        EXPECT_EQ(delta, desktop.requestsServed() - served);
        return delta;
    }
};

TEST_F(AccessibilityReadersTest, TypedReadersDoNotConvert) {
    AXElement element = window(windowShape("Notes", Rect{10, 20, 300, 200}));
    EXPECT_EQ(accessibilityStringAttribute("AXTitle", element), "Notes");
    EXPECT_EQ(accessibilityStringAttribute("AXModal", element), std::nullopt);
    EXPECT_EQ(accessibilityNumberAttribute("AXTitle", element), std::nullopt);
    EXPECT_EQ(accessibilityNumberAttribute("AXModal", element), AXNumber::boolean(false));
    EXPECT_EQ(accessibilityAttribute<Point>("AXPosition", element), (Point{10, 20}));
    EXPECT_EQ(accessibilityAttribute<Size>("AXPosition", element), std::nullopt);
    EXPECT_EQ(accessibilityAttribute<AXGeometryValue>("AXSize", element),
              AXGeometryValue(Size{300, 200}));
    EXPECT_TRUE(accessibilityAttribute<AXElement>("AXMinimizeButton", element));
    EXPECT_EQ(accessibilityAttribute<AXElement>("AXTitle", element), std::nullopt);
}

TEST_F(AccessibilityReadersTest, EveryReadCountsOnceWhateverItsResult) {
    AXElement element = window();
    desktop.failAttribute(element, "AXTitle", AXError::cannotComplete);
    EXPECT_EQ(requestsOf([&] { EXPECT_FALSE(accessibilityStringAttribute("AXTitle", element)); }),
              1);
    EXPECT_EQ(requestsOf([&] { EXPECT_FALSE(accessibilityStringAttribute("AXNoSuch", element)); }),
              1);
    EXPECT_EQ(requestsOf([&] { EXPECT_FALSE(accessibilityNumberAttribute("AXRole", element)); }),
              1);
}

TEST_F(AccessibilityReadersTest, FrameNeedsPositionAndSize) {
    AXElement element = window(windowShape("", Rect{5, 6, 700, 500}));
    EXPECT_EQ(requestsOf([&] {
                  EXPECT_EQ(accessibilityFrame(element), (Rect{5, 6, 700, 500}));
              }),
              2);

    desktop.setAttribute(element, "AXSize", std::nullopt);
    EXPECT_EQ(requestsOf([&] { EXPECT_FALSE(accessibilityFrame(element)); }), 2);

    desktop.failAttribute(element, "AXPosition", AXError::cannotComplete);
    EXPECT_EQ(requestsOf([&] { EXPECT_FALSE(accessibilityFrame(element)); }), 1);

    // Geometry of the wrong kind is read but cannot be unpacked.
    AXElement swapped = window();
    desktop.setAttribute(swapped, "AXPosition", AXValue(Size{1, 2}));
    EXPECT_EQ(requestsOf([&] { EXPECT_FALSE(accessibilityFrame(swapped)); }), 2);
}

TEST_F(AccessibilityReadersTest, ActionNamesSetTheTimeOutAndFallBackToEmpty) {
    AXElement bare = desktop.addCustomElement(window(), "AXGroup");
    AXElement button = desktop.addCustomElement(window(), "AXButton", {}, {"AXPress"});
    EXPECT_EQ(requestsOf([&] { EXPECT_TRUE(accessibilityActionNames(bare).empty()); }), 1);
    EXPECT_EQ(accessibilityActionNames(button), (std::vector<std::string>{"AXPress"}));
    EXPECT_FLOAT_EQ(desktop.messagingTimeout(button), 0.005f);

    desktop.failRequests(app, AXError::cannotComplete);
    EXPECT_EQ(requestsOf([&] { EXPECT_TRUE(accessibilityActionNames(button).empty()); }), 1);
}

TEST_F(AccessibilityReadersTest, WindowQueryResults) {
    AXElement first = window(windowShape("One"));
    AXElement second = window(windowShape("Two"));
    AccessibilityWindowIndexStart found;
    EXPECT_EQ(requestsOf([&] { found = queryAccessibilityWindows(app); }), 1);
    ASSERT_EQ(found.kind, AccessibilityWindowIndexStart::Kind::success);
    EXPECT_EQ(found.windows, (std::vector<AXElement>{first, second}));
    EXPECT_FLOAT_EQ(desktop.messagingTimeout(desktop.applicationElement(app)), 0.05f);

    ProcessIdentifier empty = desktop.addApplication(application("Empty"));
    found = queryAccessibilityWindows(empty);
    EXPECT_EQ(found.kind, AccessibilityWindowIndexStart::Kind::success);
    EXPECT_TRUE(found.windows.empty());

    // Errors pass unchanged; a value that is not a list of windows is an illegal argument.
    desktop.setAttribute(desktop.applicationElement(empty), "AXWindows", std::nullopt);
    found = queryAccessibilityWindows(empty);
    EXPECT_EQ(found.kind, AccessibilityWindowIndexStart::Kind::failure);
    EXPECT_EQ(found.error, AXError::noValue);

    desktop.setAttribute(desktop.applicationElement(empty), "AXWindows", AXValue("text"));
    EXPECT_EQ(queryAccessibilityWindows(empty).error, AXError::illegalArgument);

    desktop.failRequests(app, AXError::apiDisabled);
    EXPECT_EQ(queryAccessibilityWindows(app).error, AXError::apiDisabled);
}

TEST_F(AccessibilityReadersTest, UnresponsiveApplicationTimesOutInVirtualTime) {
    window();
    desktop.setUnresponsive(app, true);
    const double before = world.runtime->uptime();
    AccessibilityWindowIndexStart result = queryAccessibilityWindows(app);
    EXPECT_EQ(result.kind, AccessibilityWindowIndexStart::Kind::failure);
    EXPECT_EQ(result.error, AXError::cannotComplete);
    // The wait is the application element's time-out, spent on the virtual clock.
    EXPECT_NEAR(world.runtime->uptime() - before, 0.05, 1e-6);
}

TEST_F(AccessibilityReadersTest, StandardWindowRules) {
    struct Case {
        const char* name;
        WindowSpec shape;
        bool roleUnreadable;
        bool standard;
        int64_t requests;
    };
    const Case cases[] = {
        {"standard window", {}, false, true, 5},
        {"role unreadable", {}, true, true, 5},
        {"no subrole", windowShapeWith([](WindowSpec& s) { s.subrole.reset(); }), false, true, 5},
        {"floating panel", windowShapeWith([](WindowSpec& s) { s.subrole = "AXFloatingWindow"; }),
         false, false, 5},
        {"sheet", windowShapeWith([](WindowSpec& s) {
             s.role = "AXSheet";
             s.subrole.reset();
         }),
         false, false, 5},
        {"dialog without minimize button", windowShapeWith([](WindowSpec& s) {
             s.subrole = "AXDialog";
             s.hasMinimizeButton = false;
         }),
         false, false, 4},
        {"dialog with minimize button",
         windowShapeWith([](WindowSpec& s) { s.subrole = "AXDialog"; }), false, true, 5},
        {"modal dialog", windowShapeWith([](WindowSpec& s) {
             s.subrole = "AXDialog";
             s.modal = true;
         }),
         false, false, 5},
        {"dialog with disabled button", windowShapeWith([](WindowSpec& s) {
             s.subrole = "AXDialog";
             s.minimizeButtonEnabled = false;
         }),
         false, false, 5},
    };
    for (const Case& c : cases) {
        AXElement element = window(c.shape);
        if (c.roleUnreadable) {
            desktop.failAttribute(element, "AXRole", AXError::cannotComplete);
        }
        bool standard = false;
        EXPECT_EQ(requestsOf([&] { standard = isStandardAccessibilityWindow(element); }),
                  c.requests)
            << c.name;
        EXPECT_EQ(standard, c.standard) << c.name;
    }
}

// An accessibility interface whose every attribute copy succeeds without a value, which
// the simulated desktop never does.
struct ValuelessAccessibility : Accessibility {
    bool isProcessTrusted() override { return true; }
    bool isProcessTrustedWithPrompt(bool) override { return true; }
    AXElement applicationElement(ProcessIdentifier) override { return AXElement(); }
    std::optional<ProcessIdentifier> processIdentifier(const AXElement&) override { return {}; }
    AXError setMessagingTimeout(const AXElement&, float) override { return AXError::success; }
    AXAttributeResult copyAttributeValue(const AXElement&, const std::string&) override {
        return AXAttributeResult{AXError::success, std::nullopt};
    }
    AXError setAttributeValue(const AXElement&, const std::string&, const AXValue&) override {
        return AXError::success;
    }
    AXActionNamesResult copyActionNames(const AXElement&) override {
        return AXActionNamesResult{AXError::success, std::nullopt};
    }
    AXError performAction(const AXElement&, const std::string&) override {
        return AXError::success;
    }
    AXObserverResult createObserver(ProcessIdentifier, AXObserverCallback) override {
        return AXObserverResult{AXError::failure, nullptr};
    }
};

TEST(AccessibilityReadersValuelessTest, SuccessWithoutValueIsNoAnswer) {
    ScopedInstall<Accessibility> install(std::make_shared<ValuelessAccessibility>());
    AccessibilityWindowIndexStart found = queryAccessibilityWindows(7);
    EXPECT_EQ(found.kind, AccessibilityWindowIndexStart::Kind::failure);
    EXPECT_EQ(found.error, AXError::illegalArgument);
    EXPECT_TRUE(accessibilityActionNames(AXElement()).empty());
    EXPECT_FALSE(accessibilityStringAttribute("AXTitle", AXElement()));
}

}  // namespace
}  // namespace vorsett
