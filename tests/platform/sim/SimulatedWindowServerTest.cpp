#include "platform/sim/SimulatedDesktopFixture.h"

namespace vorsett {
namespace {

class SimulatedWindowServerTest : public SimulatedDesktopTest {
  protected:
    static const PropertyDictionary* entryFor(const std::vector<PropertyDictionary>& list,
                                              WindowNumber number) {
        for (const auto& entry : list) {
            if (entry.integer(WindowInfoKey::number) == std::int64_t{number}) {
                return &entry;
            }
        }
        return nullptr;
    }

    static std::vector<WindowNumber> numbers(const std::vector<PropertyDictionary>& list) {
        std::vector<WindowNumber> result;
        for (const auto& entry : list) {
            result.push_back(static_cast<WindowNumber>(*entry.integer(WindowInfoKey::number)));
        }
        return result;
    }
};

TEST_F(SimulatedWindowServerTest, EntriesCarryTheKeysOfTheRealList) {
    DesktopBuilder builder;
    builder.app("com.apple.Safari", "Safari")
        .window("Start Page", Rect{10, 30, 900, 700})
        .window("Downloads", Rect{50, 60, 400, 300})
        .minimized();
    auto desktop = build(builder);
    auto list = *desktop->windowServer()->windowList(WindowListOptions{WindowListOptions::all});
    ProcessIdentifier pid = *desktop->processNamed("com.apple.Safari");

    const PropertyDictionary* start = entryFor(list, *desktop->windowTitled("Start Page"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->integer(WindowInfoKey::ownerPID), pid);
    EXPECT_EQ(rectFromDictionary(*start->dictionary(WindowInfoKey::bounds)),
              (Rect{10, 30, 900, 700}));
    EXPECT_EQ(start->string(WindowInfoKey::ownerName), "Safari");
    EXPECT_EQ(start->string(WindowInfoKey::name), "Start Page");
    EXPECT_EQ(start->integer(WindowInfoKey::layer), 0);
    EXPECT_EQ(start->boolean(WindowInfoKey::isOnscreen), true);

    // An off-screen window has no on-screen entry at all.
    const PropertyDictionary* downloads = entryFor(list, *desktop->windowTitled("Downloads"));
    ASSERT_NE(downloads, nullptr);
    EXPECT_FALSE(downloads->contains(WindowInfoKey::isOnscreen));

    auto onScreen = *desktop->windowServer()->windowList(WindowListOptions{
        WindowListOptions::onScreenOnly | WindowListOptions::excludeDesktopElements});
    EXPECT_EQ(numbers(onScreen), std::vector<WindowNumber>{*desktop->windowTitled("Start Page")});

    // Without screen-recording permission the list shows no titles.
    desktop->setScreenCaptureGranted(false);
    auto untitled = *desktop->windowServer()->windowList(WindowListOptions{});
    EXPECT_FALSE(
        entryFor(untitled, *desktop->windowTitled("Start Page"))->contains(WindowInfoKey::name));

    desktop->setWindowListAvailable(false);
    EXPECT_FALSE(desktop->windowServer()->windowList(WindowListOptions{}).has_value());
}

TEST_F(SimulatedWindowServerTest, ListIsFrontToBackWithHigherLayersFirst) {
    DesktopBuilder builder;
    builder.app("com.example.A", "A")
        .window("a1")
        .window("a2")
        .app("com.example.Menu", "Menu")
        .policy(ActivationPolicy::accessory)
        .window("status")
        .layer(25)
        .app("com.example.B", "B")
        .window("b1");
    auto desktop = build(builder);
    auto list = *desktop->windowServer()->windowList(WindowListOptions{});
    auto title = [&](const char* t) { return *desktop->windowTitled(t); };
    EXPECT_EQ(numbers(list),
              (std::vector<WindowNumber>{title("status"), title("a1"), title("a2"), title("b1")}));
    desktop->focus(title("b1"));
    list = *desktop->windowServer()->windowList(WindowListOptions{});
    EXPECT_EQ(numbers(list),
              (std::vector<WindowNumber>{title("status"), title("b1"), title("a1"), title("a2")}));
}

TEST_F(SimulatedWindowServerTest, NativeTabsAreSeveralEntriesWithOneFrameAndOneOnScreen) {
    DesktopBuilder builder;
    builder.app("com.apple.Terminal", "Terminal")
        .window("zsh", Rect{0, 25, 800, 600})
        .tabs({"one", "two", "three"}, 1);
    auto desktop = build(builder);
    ProcessIdentifier pid = *desktop->processNamed("com.apple.Terminal");
    auto list = *desktop->windowServer()->windowList(WindowListOptions{});
    ASSERT_EQ(list.size(), 3u);
    int onScreen = 0;
    for (const auto& entry : list) {
        EXPECT_EQ(entry.integer(WindowInfoKey::ownerPID), pid);
        EXPECT_EQ(rectFromDictionary(*entry.dictionary(WindowInfoKey::bounds)),
                  (Rect{0, 25, 800, 600}));
        if (entry.boolean(WindowInfoKey::isOnscreen).value_or(false)) {
            ++onScreen;
            EXPECT_EQ(entry.string(WindowInfoKey::name), "two");
        }
    }
    EXPECT_EQ(onScreen, 1);

    // Moving the tabbed window moves every tab; closing tabs down to one
    // leaves a plain window.
    desktop->moveWindow(*desktop->windowTitled("two"), Point{100, 100});
    EXPECT_EQ(desktop->frame(*desktop->windowTitled("three")).origin, (Point{100, 100}));
    desktop->closeWindow(*desktop->windowTitled("two"));
    desktop->closeWindow(*desktop->windowTitled("one"));
    EXPECT_TRUE(desktop->isOnScreen(*desktop->windowTitled("three")));
    EXPECT_TRUE(desktop->tabElements(*desktop->windowTitled("three")).empty());
}

TEST_F(SimulatedWindowServerTest, StageManagerScreenTimeAndHelpersLookAsOnTheRealSystem) {
    DesktopBuilder builder;
    builder.app("com.example.Editor", "Editor")
        .window("strip", Rect{200, 100, 1000, 800})
        .stageManagerThumbnail()
        .app("com.example.Game", "Game")
        .window("blocked", Rect{300, 200, 640, 480})
        .screenTimeBlocked()
        .app("com.hnc.Discord", "Discord")
        .window("Discord")
        .helper("com.hnc.Discord.helper", "Discord Helper")
        .window("Call overlay", Rect{0, 0, 300, 200});
    auto desktop = build(builder);
    auto list = *desktop->windowServer()->windowList(WindowListOptions{});

    // The strip shows a small picture; accessibility keeps the real frame.
    WindowNumber strip = *desktop->windowTitled("strip");
    Rect thumbnail = *rectFromDictionary(*entryFor(list, strip)->dictionary(WindowInfoKey::bounds));
    EXPECT_LT(thumbnail.width() * thumbnail.height(), 0.8 * 1000 * 800);
    EXPECT_EQ(entryFor(list, strip)->boolean(WindowInfoKey::isOnscreen), true);
    auto size = read(*desktop, desktop->windowElement(strip), "AXSize");
    EXPECT_EQ(*size.value->get<Size>(), (Size{1000, 800}));

    // The overlay is a newer window of "ScreenTimeViewService" over all of
    // the blocked window but its title bar, whose title disappears.
    WindowNumber blocked = *desktop->windowTitled("blocked");
    const PropertyDictionary* overlay = nullptr;
    for (const auto& entry : list) {
        if (entry.string(WindowInfoKey::ownerName) == "ScreenTimeViewService") {
            overlay = &entry;
        }
    }
    ASSERT_NE(overlay, nullptr);
    const PropertyDictionary* covered = entryFor(list, blocked);
    EXPECT_EQ(covered->string(WindowInfoKey::name), "");
    EXPECT_EQ(covered->boolean(WindowInfoKey::isOnscreen), true);
    EXPECT_GT(*overlay->integer(WindowInfoKey::number), std::int64_t{blocked});
    Rect over = *rectFromDictionary(*overlay->dictionary(WindowInfoKey::bounds));
    Rect under = *rectFromDictionary(*covered->dictionary(WindowInfoKey::bounds));
    EXPECT_EQ(over.minX(), under.minX());
    EXPECT_EQ(over.width(), under.width());
    EXPECT_EQ(over.maxY(), under.maxY());
    EXPECT_GE(over.minY() - under.minY(), 0);
    EXPECT_LE(over.minY() - under.minY(), 60);
    desktop->unblockScreenTime(blocked);
    EXPECT_EQ(entryFor(*desktop->windowServer()->windowList(WindowListOptions{}), blocked)
                  ->string(WindowInfoKey::name),
              "blocked");

    // The helper is an accessory living inside its application's bundle.
    auto helper =
        desktop->workspace()->runningApplication(*desktop->processNamed("com.hnc.Discord.helper"));
    auto discord =
        desktop->workspace()->runningApplication(*desktop->processNamed("com.hnc.Discord"));
    EXPECT_EQ(helper->activationPolicy, ActivationPolicy::accessory);
    EXPECT_EQ(helper->bundleLocation->rfind(*discord->bundleLocation + "/", 0), 0u);
    EXPECT_EQ(
        entryFor(list, *desktop->windowTitled("Call overlay"))->integer(WindowInfoKey::ownerPID),
        helper->processIdentifier);
}

TEST_F(SimulatedWindowServerTest, SessionDictionaryDisplaysAndOneWindowDescription) {
    DesktopBuilder builder;
    builder.app("com.example.A", "A").window("a");
    auto desktop = build(builder);
    auto server = desktop->windowServer();
    auto session = *server->sessionDictionary();
    EXPECT_EQ(session.boolean(SessionKey::onConsole), true);
    EXPECT_FALSE(session.contains(SessionKey::screenIsLocked));
    desktop->setSessionOnConsole(false);
    EXPECT_EQ(server->sessionDictionary()->boolean(SessionKey::onConsole), false);
    desktop->setSessionDictionaryAvailable(false);
    EXPECT_FALSE(server->sessionDictionary().has_value());

    ASSERT_EQ(server->displays().size(), 1u);
    EXPECT_TRUE(server->displays()[0].isMain);

    WindowNumber a = *desktop->windowTitled("a");
    auto description = *server->windowDescriptions({a, 99999});
    ASSERT_EQ(description.size(), 1u);
    EXPECT_EQ(description[0].boolean(WindowInfoKey::isOnscreen), true);
    desktop->hide(*desktop->processNamed("com.example.A"));
    EXPECT_FALSE((*server->windowDescriptions({a}))[0].contains(WindowInfoKey::isOnscreen));

    EXPECT_TRUE(server->preflightScreenCaptureAccess());
    desktop->setScreenCaptureGranted(false);
    desktop->setScreenCaptureGrantedOnRequest(false);
    EXPECT_FALSE(server->requestScreenCaptureAccess());
    EXPECT_EQ(desktop->screenCaptureRequestCount(), 1);
}

TEST_F(SimulatedWindowServerTest, OtherSpacesAreOffScreenAndOptionallyHiddenFromAccessibility) {
    DesktopBuilder builder;
    builder.app("com.example.A", "A").window("here").window("there").space(2);
    auto desktop = build(builder);
    ProcessIdentifier pid = *desktop->processNamed("com.example.A");
    WindowNumber there = *desktop->windowTitled("there");
    EXPECT_FALSE(desktop->isOnScreen(there));
    AXElement application = desktop->applicationElement(pid);
    EXPECT_EQ(elementList(read(*desktop, application, "AXWindows")).size(), 2u);
    desktop->setAccessibilityListsOtherSpaces(false);
    EXPECT_EQ(elementList(read(*desktop, application, "AXWindows")).size(), 1u);
    desktop->switchToSpace(2);
    EXPECT_TRUE(desktop->isOnScreen(there));
    EXPECT_FALSE(desktop->isOnScreen(*desktop->windowTitled("here")));
}

}  // namespace
}  // namespace vorsett
