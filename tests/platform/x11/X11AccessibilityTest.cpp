#include "platform/x11/X11Accessibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "inventory/AccessibilityReaders.h"
#include "platform/Installed.h"
#include "platform/x11/X11AccessibilityObserver.h"
#include "platform/x11/X11EventHub.h"
#include "platform/x11/X11WindowServer.h"
#include "support/RuntimeHarness.h"
#include "support/desktop/ChildProcess.h"
#include "support/desktop/FixtureApplication.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

class X11AccessibilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
        connection = X11Connection::open(desktop->display());
        events = X11EventHub::start(desktop->display());
        ASSERT_TRUE(connection && events);
        accessibility = std::make_unique<X11Accessibility>(
            connection, [this]() -> Runtime& { return *harness.runtime; }, events);
    }

    std::optional<AXValue> read(const AXElement& element, const std::string& attribute) {
        return accessibility->copyAttributeValue(element, attribute).value;
    }
    bool flag(const AXElement& element, const std::string& attribute) {
        std::optional<AXValue> value = read(element, attribute);
        return value && value->get<AXNumber>() && value->get<AXNumber>()->boolValue();
    }

    test::ThreadHarness harness;
    std::unique_ptr<XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11EventHub> events;
    std::unique_ptr<X11Accessibility> accessibility;
};

TEST_F(X11AccessibilityTest, AnApplicationIsItsProcessAndItsWindowsAreItsChildren) {
    unsigned long other = desktop->startXterm("other");
    unsigned long window = desktop->startXterm("mine");
    pid_t pid = desktop->pidOfLastClient();
    ASSERT_NE(window, 0u);
    ASSERT_NE(other, 0u);
    desktop->activate(window);

    AXElement application = accessibility->applicationElement(pid);
    EXPECT_EQ(application, accessibility->applicationElement(pid));
    EXPECT_EQ(read(application, "AXRole"), AXValue("AXApplication"));
    EXPECT_EQ(read(application, "AXTitle"), AXValue("XTerm"));
    AXElement element = X11Accessibility::windowElement(pid, window);
    EXPECT_EQ(read(application, "AXWindows"), AXValue(AXArray{element}));
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return flag(application, "AXFrontmost"); }));
    EXPECT_EQ(read(application, "AXFocusedWindow"), AXValue(element));

    EXPECT_EQ(read(element, "AXRole"), AXValue("AXWindow"));
    EXPECT_EQ(read(element, "AXSubrole"), AXValue("AXStandardWindow"));
    EXPECT_EQ(read(element, "AXTitle"), AXValue("mine"));
    EXPECT_TRUE(flag(element, "AXMain"));
    EXPECT_FALSE(flag(element, "AXMinimized"));
    EXPECT_EQ(read(element, "AXParent"), AXValue(application));
    EXPECT_EQ(read(element, "AXChildren"), AXValue(AXArray{}));
    EXPECT_EQ(accessibility->copyAttributeValue(element, "AXTabs").error,
              AXError::attributeUnsupported);

    // The frame agrees with the window list's.
    X11WindowServer server(connection);
    PropertyDictionary entry = server.windowDescriptions({WindowNumber(window)})->at(0);
    Rect listed = *rectFromDictionary(*entry.dictionary(WindowInfoKey::bounds));
    EXPECT_EQ(read(element, "AXPosition"), AXValue(listed.origin));
    EXPECT_EQ(read(element, "AXSize"), AXValue(listed.size));

    WindowNumber number = 0;
    EXPECT_EQ(X11Accessibility::privateFunctions().accessibilityWindow(element, &number),
              AXError::success);
    EXPECT_EQ(number, window);
    EXPECT_EQ(X11Accessibility::privateFunctions().accessibilityWindow(application, &number),
              AXError::illegalArgument);

    // An element of a window that is gone is invalid.
    desktop->kill(pid);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        return accessibility->copyAttributeValue(element, "AXTitle").error ==
               AXError::invalidUIElement;
    }));
    EXPECT_EQ(accessibility->performAction(element, "AXRaise"), AXError::invalidUIElement);
}

TEST_F(X11AccessibilityTest, MinimizesRestoresRaisesAndFocuses) {
    unsigned long first = desktop->startXterm("first");
    pid_t firstPid = desktop->pidOfLastClient();
    unsigned long second = desktop->startXterm("second");
    ASSERT_NE(second, 0u);
    AXElement element = X11Accessibility::windowElement(firstPid, first);

    EXPECT_EQ(accessibility->setAttributeValue(element, "AXMinimized", AXValue::boolean(true)),
              AXError::success);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return flag(element, "AXMinimized"); }));

    EXPECT_EQ(accessibility->setAttributeValue(element, "AXMinimized", AXValue::boolean(false)),
              AXError::success);
    ASSERT_TRUE(XvfbDesktop::waitFor(
        [&] { return !flag(element, "AXMinimized") && flag(element, "AXFocused"); }));

    // Focus goes to the other process's window through its application.
    AXElement secondApplication = accessibility->applicationElement(desktop->pidOfLastClient());
    EXPECT_EQ(
        accessibility->setAttributeValue(secondApplication, "AXFrontmost", AXValue::boolean(true)),
        AXError::success);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return flag(secondApplication, "AXFrontmost"); }));
    EXPECT_FALSE(flag(element, "AXFocused"));

    // Raising brings the window to the front of the stacking order without
    // taking focus.
    EXPECT_EQ(accessibility->copyActionNames(element).names, std::vector<std::string>{"AXRaise"});
    EXPECT_EQ(accessibility->performAction(element, "AXRaise"), AXError::success);
    ASSERT_TRUE(
        XvfbDesktop::waitFor([&] { return connection->clientListStacking().back() == first; }));
    EXPECT_EQ(accessibility->performAction(element, "AXPress"), AXError::actionUnsupported);
}

// A dialog the user may minimise is a window to switch to; one modal for its
// parent window stays with it. Whether it may be minimised is the window
// manager's word, read through the window's minimize button.
TEST_F(X11AccessibilityTest, ADialogIsAWindowOfItsOwnWhenTheWindowManagerLetsItBeMinimised) {
    std::string whyNot;
    test::FixtureApplication::Options options;
    options.display = desktop->display();
    std::unique_ptr<test::FixtureApplication> fixture =
        test::FixtureApplication::start(options, whyNot);
    ASSERT_TRUE(fixture) << whyNot;
    ASSERT_TRUE(fixture->command("dialog Fixture Preferences"));
    ASSERT_TRUE(fixture->command("modal Fixture Confirm"));
    auto windowTitled = [&](const std::string& title) {
        for (xcb_window_t window : connection->clientListStacking()) {
            if (connection->windowTitle(window) == title) {
                return window;
            }
        }
        return xcb_window_t{XCB_WINDOW_NONE};
    };
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        return windowTitled("Fixture Preferences") != XCB_WINDOW_NONE &&
               windowTitled("Fixture Confirm") != XCB_WINDOW_NONE;
    }));
    const AXElement preferences =
        X11Accessibility::windowElement(fixture->pid(), windowTitled("Fixture Preferences"));
    const AXElement confirm =
        X11Accessibility::windowElement(fixture->pid(), windowTitled("Fixture Confirm"));
    EXPECT_EQ(read(preferences, "AXSubrole"), AXValue("AXDialog"));
    EXPECT_EQ(read(confirm, "AXSubrole"), AXValue("AXDialog"));

    std::optional<AXValue> button = read(preferences, "AXMinimizeButton");
    ASSERT_TRUE(button && button->get<AXElement>());
    const AXElement minimize = *button->get<AXElement>();
    EXPECT_EQ(read(minimize, "AXSubrole"), AXValue("AXMinimizeButton"));
    EXPECT_EQ(read(minimize, "AXParent"), AXValue(preferences));
    EXPECT_FALSE(X11Accessibility::windowOf(minimize));
    EXPECT_EQ(accessibility->setAttributeValue(minimize, "AXMinimized", AXValue::boolean(true)),
              AXError::attributeUnsupported);

    auto port = std::make_shared<X11Accessibility>(
        connection, [this]() -> Runtime& { return *harness.runtime; }, events);
    ScopedInstall<Accessibility> installed(port);
    // The window manager says what it allows once it has taken the window in.
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return isStandardAccessibilityWindow(preferences); }));
    EXPECT_TRUE(flag(minimize, "AXEnabled"));
    EXPECT_FALSE(isStandardAccessibilityWindow(confirm));
}

TEST_F(X11AccessibilityTest, ObserversHearWhatHappensToTheProcessWindows) {
    unsigned long window = desktop->startXterm("watched");
    pid_t pid = desktop->pidOfLastClient();
    unsigned long other = desktop->startXterm("other");
    ASSERT_NE(other, 0u);
    AXElement application = accessibility->applicationElement(pid);
    AXElement element = X11Accessibility::windowElement(pid, window);

    std::vector<std::string> heard;
    auto owner = std::make_shared<int>(0);
    AXObserverResult created = accessibility->createObserver(
        pid, [&](AXObserver&, const AXElement& subject, const std::string& name,
                 const std::weak_ptr<void>& context) {
            if (context.lock() && subject == element) {
                heard.push_back(name);
            }
        });
    ASSERT_EQ(created.error, AXError::success);
    AXObserver& observer = *created.observer;
    for (const char* name : {"AXTitleChanged", "AXWindowMiniaturized", "AXWindowDeminiaturized",
                             "AXWindowMoved", "AXUIElementDestroyed"}) {
        EXPECT_EQ(observer.addNotification(element, name, owner), AXError::success) << name;
    }
    EXPECT_EQ(observer.addNotification(application, "AXFocusedWindowChanged", owner),
              AXError::success);
    EXPECT_EQ(observer.addNotification(element, "AXTitleChanged", owner),
              AXError::notificationAlreadyRegistered);
    EXPECT_EQ(observer.addNotification(element, "AXValueChanged", owner),
              AXError::notificationUnsupported);
    observer.attachToMainRunLoop();

    auto heardAll = [&](std::vector<std::string> expected) {
        return harness.letRun([&] { return heard == expected; }, 20);
    };
    desktop->run({"xdotool", "set_window", "--name", "renamed", std::to_string(window)});
    ASSERT_TRUE(heardAll({"AXTitleChanged"}));

    accessibility->setAttributeValue(element, "AXMinimized", AXValue::boolean(true));
    ASSERT_TRUE(heardAll({"AXTitleChanged", "AXWindowMiniaturized"}));
    accessibility->setAttributeValue(element, "AXMinimized", AXValue::boolean(false));
    ASSERT_TRUE(heardAll({"AXTitleChanged", "AXWindowMiniaturized", "AXWindowDeminiaturized",
                          "AXFocusedWindowChanged"}))
        << ::testing::PrintToString(heard);

    // Sent to another desktop, a window leaves the screen with its frame where it was,
    // so only its desktop says it moved. (The frame is not compared: the window
    // manager may still be placing the window it just gave back, and under load that
    // lands between two reads.)
    desktop->run({"xdotool", "set_desktop_for_window", std::to_string(window), "1"});
    ASSERT_TRUE(heardAll({"AXTitleChanged", "AXWindowMiniaturized", "AXWindowDeminiaturized",
                          "AXFocusedWindowChanged", "AXWindowMoved"}))
        << ::testing::PrintToString(heard);

    desktop->kill(pid);
    EXPECT_TRUE(heardAll({"AXTitleChanged", "AXWindowMiniaturized", "AXWindowDeminiaturized",
                          "AXFocusedWindowChanged", "AXWindowMoved", "AXUIElementDestroyed"}))
        << ::testing::PrintToString(heard);
}

// A window taken off the client list (withdrawn) still belongs to its
// process: when it is destroyed later, its observers are told.
TEST_F(X11AccessibilityTest, AWithdrawnWindowIsToldDestroyedWhenItGoes) {
    const unsigned long window = desktop->startXterm("withdrawn");
    const pid_t pid = desktop->pidOfLastClient();
    ASSERT_NE(window, 0u);
    const AXElement element = X11Accessibility::windowElement(pid, window);
    std::vector<std::string> heard;
    auto owner = std::make_shared<int>(0);
    AXObserverResult created = accessibility->createObserver(
        pid, [&](AXObserver&, const AXElement& subject, const std::string& name,
                 const std::weak_ptr<void>&) {
            if (subject == element) {
                heard.push_back(name);
            }
        });
    ASSERT_EQ(created.error, AXError::success);
    ASSERT_EQ(created.observer->addNotification(element, "AXUIElementDestroyed", owner),
              AXError::success);
    created.observer->attachToMainRunLoop();

    desktop->run({"xdotool", "windowunmap", std::to_string(window)});
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        const std::vector<xcb_window_t> listed = connection->clientListStacking();
        return std::find(listed.begin(), listed.end(), window) == listed.end();
    }));
    // Events that come between are about other windows.
    desktop->startXterm("after");
    desktop->kill(pid);
    EXPECT_TRUE(harness.letRun(
        [&] { return heard == std::vector<std::string>{"AXUIElementDestroyed"}; }, 20));
}

// A client renaming its window as fast as the server takes it while the main
// queue is busy leaves one title notice waiting there, not one per rename or
// per reading: what the program keeps of a flood is bounded by its windows.
TEST_F(X11AccessibilityTest, AFloodOfRenamesLeavesOneNoticeWaiting) {
    const unsigned long window = desktop->startXterm("flooded");
    const pid_t pid = desktop->pidOfLastClient();
    ASSERT_NE(window, 0u);
    // An observer follows the windows of the window manager's client list and
    // learns of a window that joins it as a new one, as it is then: renames
    // made before it joined are not told. So the flood starts once it has.
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        return events->clients().state()->processOf(static_cast<xcb_window_t>(window)) ==
               std::optional<ProcessIdentifier>(pid);
    }));
    const AXElement element = X11Accessibility::windowElement(pid, window);
    std::vector<std::string> heard;
    auto owner = std::make_shared<int>(0);
    AXObserverResult created = accessibility->createObserver(
        pid, [&](AXObserver&, const AXElement&, const std::string& name,
                 const std::weak_ptr<void>&) { heard.push_back(name); });
    ASSERT_EQ(created.error, AXError::success);
    for (const char* name : {"AXTitleChanged", "AXWindowMiniaturized"}) {
        ASSERT_EQ(created.observer->addNotification(element, name, owner), AXError::success);
    }
    created.observer->attachToMainRunLoop();
    // What the observer posts to the main queue, counted as it is posted.
    auto posted = std::make_shared<std::atomic<int>>(0);
    harness.runtime->setMainWakeHandler([posted] { ++*posted; });

    // The main queue does not run while the client renames its window.
    xcb_connection_t* raw = connection->raw();
    const xcb_atom_t name = connection->atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = connection->atom("UTF8_STRING");
    for (int rename = 0; rename < 20000; ++rename) {
        const std::string title = "title " + std::to_string(rename);
        xcb_change_property(raw, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), name,
                            utf8, 8, static_cast<std::uint32_t>(title.size()), title.data());
    }
    connection->sync();
    // A change of another kind after the flood: its notice is posted after
    // every notice of the renames.
    accessibility->setAttributeValue(element, "AXMinimized", AXValue::boolean(true));
    // The title notice and then the minimizing's are posted before the main
    // queue runs: the flood left no other. The window manager reads every
    // rename before it minimizes the window, which takes a loaded machine
    // (two cores shared by eight such tests and other builds) minutes.
    ASSERT_TRUE(test::ChildProcess::waitFor([&] { return posted->load() >= 2; },
                                            std::chrono::seconds(600)));
    harness.runtime->setMainWakeHandler(nullptr);
    ASSERT_TRUE(harness.letRun([&] {
        return std::find(heard.begin(), heard.end(), "AXWindowMiniaturized") != heard.end();
    }));
    EXPECT_EQ(heard, (std::vector<std::string>{"AXTitleChanged", "AXWindowMiniaturized"}));
}

// A reading tells everything that differs from what was last told, not only
// what the event that woke it was about: a reading woken by a rename can
// already find the window minimized, and the minimize's own event, handled
// after it, then finds nothing new, so only this reading can tell it.
TEST(X11AccessibilityObserverNotices, AReadingTellsEveryChangeItFindsWhateverWokeIt) {
    using Seen = X11AccessibilityObserver::Seen;
    const Seen told{Rect{{10, 20}, {300, 200}}, false, std::string("title 1"), 0u};
    struct Case {
        const char* what;
        Seen now;
        std::vector<std::string> notices;
    };
    const std::vector<Case> cases = {
        {"nothing changed", told, {}},
        {"renamed", Seen{told.frame, false, std::string("title 2"), 0u}, {"AXTitleChanged"}},
        {"renamed and minimized meanwhile",
         Seen{told.frame, true, std::string("title 2"), 0u},
         {"AXTitleChanged", "AXWindowMiniaturized"}},
        {"moved and resized",
         Seen{Rect{{0, 0}, {640, 480}}, false, told.title, 0u},
         {"AXWindowResized", "AXWindowMoved"}},
        {"sent to another desktop", Seen{told.frame, false, told.title, 1u}, {"AXWindowMoved"}},
        {"moved, and to another desktop",
         Seen{Rect{{0, 0}, {300, 200}}, false, told.title, 1u},
         {"AXWindowMoved"}},
        {"frame unreadable", Seen{std::nullopt, false, told.title, told.desktop}, {}},
        // Destroyed before the hub heard of it: every read failed.
        {"gone", Seen{std::nullopt, false, std::nullopt, std::nullopt}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(X11AccessibilityObserver::noticesBetween(told, c.now), c.notices) << c.what;
    }
    Seen minimized = told;
    minimized.minimized = true;
    EXPECT_EQ(X11AccessibilityObserver::noticesBetween(minimized, told),
              std::vector<std::string>{"AXWindowDeminiaturized"});
}

}  // namespace
}  // namespace vorsett
