#include "platform/x11/X11WindowServer.h"

#include <gtest/gtest.h>

#include <xcb/randr.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/x11/X11Connection.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

class X11WindowServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
        connection = X11Connection::open(desktop->display());
        ASSERT_TRUE(connection);
        server = std::make_unique<X11WindowServer>(connection);
    }

    std::vector<std::string> titlesFrontToBack(WindowListOptions options = {}) {
        std::vector<std::string> titles;
        std::vector<PropertyDictionary> list = server->windowList(options).value();
        for (const PropertyDictionary& entry : list) {
            titles.push_back(entry.string(WindowInfoKey::name).value_or("?"));
        }
        return titles;
    }

    const PropertyDictionary* entryOf(const std::vector<PropertyDictionary>& list,
                                      unsigned long window) {
        auto found = std::find_if(list.begin(), list.end(), [&](const PropertyDictionary& e) {
            return e.integer(WindowInfoKey::number) == static_cast<std::int64_t>(window);
        });
        return found == list.end() ? nullptr : &*found;
    }

    // Waits for the window manager to carry out what a tool asked of it.
    bool eventually(const std::function<bool()>& condition) {
        return XvfbDesktop::waitFor(condition);
    }

    std::unique_ptr<XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> connection;
    std::unique_ptr<X11WindowServer> server;
};

TEST_F(X11WindowServerTest, DescribesClientWindowsFrontToBackWithTheirOwners) {
    unsigned long one = desktop->startXterm("one");
    pid_t onePid = desktop->pidOfLastClient();
    unsigned long two = desktop->startXterm("two");
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    ASSERT_TRUE(eventually([&] {
        return titlesFrontToBack() == std::vector<std::string>{"two", "one"};
    }));

    // Raising the older window puts it in front.
    desktop->activate(one);
    ASSERT_TRUE(eventually([&] {
        return titlesFrontToBack() == std::vector<std::string>{"one", "two"};
    }));

    std::vector<PropertyDictionary> list = server->windowList({}).value();
    const PropertyDictionary* entry = entryOf(list, one);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->integer(WindowInfoKey::ownerPID), onePid);
    EXPECT_EQ(entry->string(WindowInfoKey::ownerName), "XTerm");
    EXPECT_EQ(entry->integer(WindowInfoKey::layer), 0);
    EXPECT_EQ(entry->boolean(WindowInfoKey::isOnscreen), true);
    std::optional<Rect> bounds = rectFromDictionary(*entry->dictionary(WindowInfoKey::bounds));
    ASSERT_TRUE(bounds);
    // The frame includes the window manager's decorations, so it is larger
    // than the client area the server reports for the window itself.
    auto geometry = connection->windowFrame(one);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(*bounds, *geometry);
    EXPECT_GT(bounds->size.width, 100);
    EXPECT_GT(bounds->size.height, 50);
}

TEST_F(X11WindowServerTest, FollowsTitleChanges) {
    unsigned long window = desktop->startXterm("before");
    ASSERT_NE(window, 0u);
    desktop->run({"xdotool", "set_window", "--name", "after ✓", std::to_string(window)});
    EXPECT_TRUE(
        eventually([&] { return titlesFrontToBack() == std::vector<std::string>{"after ✓"}; }));

    // A client's ill-formed bytes reach us as valid text.
    desktop->run({"xdotool", "set_window", "--name", "bad \xFF end", std::to_string(window)});
    EXPECT_TRUE(eventually(
        [&] { return titlesFrontToBack() == std::vector<std::string>{"bad \uFFFD end"}; }));
}

// A client that empties its EWMH name and keeps a legacy one is listed by the
// legacy name, as the window manager titles it.
TEST_F(X11WindowServerTest, AnEmptyEwmhNameLeavesTheLegacyName) {
    const xcb_window_t window = desktop->startXterm("before");
    ASSERT_NE(window, 0u);
    const std::string legacy = "Legacy when NET is empty";
    xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(legacy.size()),
                        legacy.data());
    xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, window,
                        connection->atom("_NET_WM_NAME"), connection->atom("UTF8_STRING"), 8, 0,
                        "");
    connection->sync();
    EXPECT_EQ(connection->windowTitle(window), legacy);
    EXPECT_EQ(titlesFrontToBack(), std::vector<std::string>{legacy});
}

// A window asked about again (the program's sentinel is, every second) is
// described from what the server said until the server tells of a change.
TEST_F(X11WindowServerTest, AWindowAskedAboutAgainAsksNothingUntilItChanges) {
    std::shared_ptr<X11EventHub> events = X11EventHub::start(desktop->display());
    ASSERT_TRUE(events);
    X11WindowServer watching(connection, nullptr, events);
    const unsigned long window = desktop->startXterm("before");
    ASSERT_NE(window, 0u);
    auto describe = [&]() -> std::optional<PropertyDictionary> {
        auto found = watching.windowDescriptions({static_cast<WindowNumber>(window)});
        return found && found->size() == 1 ? std::optional(found->front()) : std::nullopt;
    };
    auto requestsOf = [&](const std::function<void()>& work) {
        const std::uint32_t before = connection->requestSequence();
        work();
        return connection->requestSequence() - before - 1;
    };
    // Once the window manager is done with the new window, asking again
    // costs nothing.
    ASSERT_TRUE(eventually([&] { return requestsOf([&] { describe(); }) == 0; }));
    EXPECT_EQ(requestsOf([&] {
                  for (int round = 0; round < 10; ++round) {
                      EXPECT_EQ(describe()->string(WindowInfoKey::name), "before");
                  }
              }),
              0u);

    desktop->run({"xdotool", "set_window", "--name", "after", std::to_string(window)});
    EXPECT_TRUE(eventually([&] { return describe()->string(WindowInfoKey::name) == "after"; }));
    desktop->run({"xdotool", "windowminimize", std::to_string(window)});
    EXPECT_TRUE(eventually(
        [&] { return !describe()->boolean(WindowInfoKey::isOnscreen).value_or(false); }));
    desktop->kill(desktop->pidOfLastClient());
    EXPECT_TRUE(eventually([&] { return !describe(); }));
    events->stop();
}

// With an event hub the list is described from what the hub heard, so the hub's count of
// changes tells whether a list read again would differ: each change moves it on, and a list
// read after the moved count shows the change. Without a hub there is no count.
TEST_F(X11WindowServerTest, TheChangeCountMovesOnWithWhatTheListShows) {
    EXPECT_FALSE(server->windowListChangeCount().has_value());
    std::shared_ptr<X11EventHub> events = X11EventHub::start(desktop->display());
    ASSERT_TRUE(events);
    X11WindowServer watching(connection, nullptr, events);
    const unsigned long window = desktop->startXterm("before");
    ASSERT_NE(window, 0u);
    auto listAfterCount = [&](std::uint64_t& count) {
        count = watching.windowListChangeCount().value();
        return watching.windowList({}).value();
    };
    struct Step {
        std::vector<std::string> command;
        std::function<bool(const PropertyDictionary&)> shows;
    };
    const std::string number = std::to_string(window);
    const std::vector<Step> steps = {
        {{"xdotool", "set_window", "--name", "after", number},
         [](const PropertyDictionary& e) { return e.string(WindowInfoKey::name) == "after"; }},
        {{"xdotool", "windowmove", number, "321", "123"},
         [](const PropertyDictionary& e) {
             std::optional<Rect> bounds = rectFromDictionary(*e.dictionary(WindowInfoKey::bounds));
             // The frame's corner, a border's width away from where the client was put.
             return bounds && std::abs(bounds->origin.x - 321) < 20 &&
                    std::abs(bounds->origin.y - 123) < 40;
         }},
        {{"xdotool", "windowminimize", number},
         [](const PropertyDictionary& e) {
             return !e.boolean(WindowInfoKey::isOnscreen).value_or(false);
         }},
    };
    for (const Step& step : steps) {
        std::uint64_t before = 0;
        listAfterCount(before);
        desktop->run(step.command);
        EXPECT_TRUE(eventually([&] {
            std::uint64_t now = 0;
            std::vector<PropertyDictionary> list = listAfterCount(now);
            const PropertyDictionary* entry = entryOf(list, window);
            return now != before && entry != nullptr && step.shows(*entry);
        })) << step.command[1];
    }
    events->stop();
}

TEST_F(X11WindowServerTest, HugeTitlesAndClassesAreReadOnlyAsFarAsTheirLimits) {
    xcb_window_t window = desktop->startXterm("huge");
    ASSERT_NE(window, 0u);
    // 4 MiB of two-byte characters, set one byte off so that the limit
    // falls inside a character.
    std::string huge = "x";
    for (int index = 0; index < 2 * 1024 * 1024; ++index) {
        huge += "\xC3\xA9";
    }
    struct Case {
        const char* property;
        const char* type;
    };
    for (const Case& c : {Case{"_NET_WM_NAME", "UTF8_STRING"}, Case{"WM_NAME", "UTF8_STRING"},
                          Case{"WM_NAME", "STRING"}}) {
        if (std::string(c.property) == "WM_NAME") {
            xcb_delete_property(connection->raw(), window, connection->atom("_NET_WM_NAME"));
        }
        xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, window,
                            connection->atom(c.property), connection->atom(c.type), 8,
                            static_cast<std::uint32_t>(huge.size()), huge.data());
        connection->sync();
        std::optional<std::string> title = connection->windowTitle(window);
        ASSERT_TRUE(title) << c.property << " " << c.type;
        EXPECT_LE(title->size(), X11Connection::titleByteLimit) << c.property << " " << c.type;
        EXPECT_GT(title->size(), X11Connection::titleByteLimit - 4) << c.property << " " << c.type;
        EXPECT_EQ(title->find("\xEF\xBF\xBD"), std::string::npos)
            << "a character cut in two: " << c.property << " " << c.type;
    }
    std::string className(8 * 1024 * 1024, 'c');
    std::string classes = "instance" + std::string(1, '\0') + className;
    xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(classes.size()),
                        classes.data());
    connection->sync();
    auto windowClass = connection->windowClass(window);
    ASSERT_TRUE(windowClass);
    EXPECT_EQ(windowClass->first, "instance");
    EXPECT_LE(windowClass->second.size(), X11Connection::classByteLimit);
}

TEST_F(X11WindowServerTest, MinimizedAndOtherDesktopWindowsAreListedButNotOnScreen) {
    unsigned long minimized = desktop->startXterm("minimized");
    unsigned long elsewhere = desktop->startXterm("elsewhere");
    unsigned long here = desktop->startXterm("here");
    ASSERT_NE(here, 0u);
    desktop->run({"xdotool", "windowminimize", "--sync", std::to_string(minimized)});
    desktop->run({"xdotool", "set_desktop_for_window", std::to_string(elsewhere), "1"});

    ASSERT_TRUE(eventually([&] {
        return titlesFrontToBack({WindowListOptions::onScreenOnly}) ==
               std::vector<std::string>{"here"};
    }));
    std::vector<PropertyDictionary> all = server->windowList({}).value();
    ASSERT_NE(entryOf(all, minimized), nullptr);
    ASSERT_NE(entryOf(all, elsewhere), nullptr);
    EXPECT_FALSE(entryOf(all, minimized)->contains(WindowInfoKey::isOnscreen));
    EXPECT_FALSE(entryOf(all, elsewhere)->contains(WindowInfoKey::isOnscreen));
}

TEST_F(X11WindowServerTest, WindowsThatAreGoneAreLeftOut) {
    unsigned long staying = desktop->startXterm("staying");
    unsigned long dying = desktop->startXterm("dying");
    pid_t dyingPid = desktop->pidOfLastClient();
    ASSERT_NE(dying, 0u);
    desktop->kill(dyingPid);

    // Described by number after the window is gone: left out, in the order asked.
    ASSERT_TRUE(eventually([&] {
        return server->windowDescriptions({static_cast<WindowNumber>(dying)}).value().empty();
    }));
    std::vector<PropertyDictionary> described =
        server
            ->windowDescriptions(
                {static_cast<WindowNumber>(dying), 12345, static_cast<WindowNumber>(staying)})
            .value();
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0].integer(WindowInfoKey::number), static_cast<std::int64_t>(staying));
    EXPECT_TRUE(
        eventually([&] { return titlesFrontToBack() == std::vector<std::string>{"staying"}; }));
}

TEST_F(X11WindowServerTest, OneMainDisplayAtTheOrigin) {
    std::vector<Display> displays = server->displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_TRUE(displays[0].isMain);
    EXPECT_EQ(displays[0].bounds, (Rect{0, 0, 1280, 800}));
    EXPECT_EQ(server->sessionDictionary()->boolean(SessionKey::onConsole), true);
    EXPECT_TRUE(server->preflightScreenCaptureAccess());
}

// The session reports what the screen lock knows: here, the screen saver.
TEST_F(X11WindowServerTest, TheSessionIsLockedWhileTheSaverRuns) {
    auto locked = [&] {
        std::optional<PropertyDictionary> session = server->sessionDictionary();
        return session && session->boolean(SessionKey::screenIsLocked) == true;
    };
    EXPECT_FALSE(locked());
    xcb_force_screen_saver(connection->raw(), XCB_SCREEN_SAVER_ACTIVE);
    connection->sync();
    EXPECT_TRUE(locked());
    xcb_force_screen_saver(connection->raw(), XCB_SCREEN_SAVER_RESET);
    connection->sync();
    EXPECT_FALSE(locked());
}

TEST(X11WindowServerWithoutRandRTest, ListsWindowsAndTheRootAsTheOnlyDisplay) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot, {.randr = false});
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    ASSERT_TRUE(connection);
    X11WindowServer server(connection);
    xcb_window_t window = desktop->startXterm("no randr");
    ASSERT_NE(window, 0u);

    EXPECT_EQ(server.displays(), (std::vector<Display>{{1, Rect{0, 0, 1280, 800}, true, false}}));
    // Asking for the monitors left the connection whole.
    std::optional<std::vector<PropertyDictionary>> list = server.windowList({});
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().string(WindowInfoKey::name), "no randr");
    EXPECT_FALSE(connection->failed());

    // A connection broken some other way answers nothing rather than an
    // empty desktop: here, a request of the missing extension breaks it.
    xcb_randr_get_monitors(connection->raw(), connection->root(), 1);
    ASSERT_TRUE(connection->failed());
    EXPECT_EQ(server.windowList({}), std::nullopt);
    EXPECT_EQ(server.windowDescriptions({window}), std::nullopt);
}

}  // namespace
}  // namespace vorsett
