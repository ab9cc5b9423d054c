// The whole switch on a real X11 desktop: keys typed by xdotool reach the
// interceptor through the X server, the overlay is a Qt window the window
// manager shows, previews are captured from the xterms, and the chosen xterm
// becomes the server's active window.

#include <gtest/gtest.h>

#include "support/X11SwitchWorld.h"
#include "support/X11WindowProbes.h"

namespace vorsett::test {
namespace {

// Three xterms used in the order third, second, first, so the tracker lists
// them most recent first as first, second, third. The second one, which a
// switch goes to, is all red, so its preview can be told by its pixels.
class X11SwitchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        ASSERT_TRUE(world.start(whyNot)) << whyNot;
        first = world.startXterm("first");
        second = world.startXterm("second", {"-bg", "#ff0000", "-fg", "#ff0000"});
        third = world.startXterm("third");
        ASSERT_NE(first, 0u);
        ASSERT_NE(second, 0u);
        ASSERT_NE(third, 0u);
        ASSERT_TRUE(world.activateAndTrack(third));
        ASSERT_TRUE(world.activateAndTrack(second));
        ASSERT_TRUE(world.activateAndTrack(first));
        ASSERT_TRUE(world.pumpUntil("the three xterms in recency order", [&] {
            return world.publishedTitles() == std::vector<std::string>{"first", "second", "third"};
        })) << ::testing::PrintToString(world.publishedTitles());
    }

    void TearDown() override { world.stop(); }

    std::optional<xcb_window_t> activeWindow() { return world.ports.activeWindow(); }

    // Where a switch really went: the window manager's active window, the
    // top of its stacking order, and the client holding the server's input
    // focus (the focus may sit on a window inside the client).
    bool isActiveInFrontAndFocused(xcb_window_t window) {
        X11Connection& server = *world.ports.connection;
        std::vector<xcb_window_t> stacking = server.clientListStacking();
        if (activeWindow() != window || stacking.empty() || stacking.back() != window) {
            return false;
        }
        return holdsInputFocus(server, window);
    }

    // Holds Alt and presses Tab, then lets the overlay's delay pass.
    ::testing::AssertionResult holdAltTabUntilTheOverlayShows() {
        if (!world.type({"keydown", "alt", "key", "Tab"})) {
            return ::testing::AssertionFailure() << "xdotool could not type Alt+Tab";
        }
        // Shown means drawn: the server maps the window before Qt has drawn
        // its first frame, and a release before that frame ends the open
        // as closed before presentation.
        return world.pumpUntil("the overlay to be shown", [&] {
            return world.controller->session() != nullptr && world.primaryPanelIsMapped() &&
                   !world.openOutcomes.empty();
        });
    }

    X11SwitchWorld world;
    xcb_window_t first = 0;
    xcb_window_t second = 0;
    xcb_window_t third = 0;
};

TEST_F(X11SwitchTest, HoldingAltTabShowsTheOverlayAndReleasingSwitchesToTheSecondWindow) {
    ASSERT_TRUE(holdAltTabUntilTheOverlayShows());
    EXPECT_EQ(world.rowTitles(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(world.selectedTitle(), "second");

    // Above everything, unknown to the window manager (so in no window
    // list), and the user's window still the active one, with the focus.
    X11Connection& server = *world.ports.connection;
    const xcb_window_t panel = world.primaryPanelWindow();
    EXPECT_EQ(topmostViewableTopLevel(server), panel) << "the overlay is not the topmost window";
    EXPECT_TRUE(isOverrideRedirect(server, panel));
    EXPECT_FALSE(isInClientList(server, panel));
    EXPECT_EQ(activeWindow(), first) << "showing the overlay moved the focus";
    EXPECT_TRUE(holdsInputFocus(server, first));

    // The selected window's preview is captured from the X server.
    const WindowIdentity selected{world.store->orderedWindows()[1].identity};
    ASSERT_EQ(selected.windowIdentifier, second);
    EXPECT_TRUE(world.pumpUntil("a red preview of the second xterm", [&] {
        std::optional<PreviewCache::Entry> entry = world.previewCache->entry(selected);
        if (!entry || !entry->image) {
            return false;
        }
        const Image& image = *entry->image;
        return image.pixel(image.pixelWidth() / 2, image.pixelHeight() / 2) == 0xFFFF0000u;
    }));

    ASSERT_TRUE(world.type({"keyup", "alt"}));
    EXPECT_TRUE(world.pumpUntil("the second xterm to be active, in front and focused",
                                [&] { return isActiveInFrontAndFocused(second); }));
    EXPECT_TRUE(
        world.pumpUntil("the overlay to be hidden", [&] { return !world.primaryPanelIsMapped(); }));
    EXPECT_TRUE(world.pumpUntil("the tracker to list the second xterm first", [&] {
        return world.publishedTitles() == std::vector<std::string>{"second", "first", "third"};
    })) << ::testing::PrintToString(world.publishedTitles());
    ASSERT_TRUE(
        world.pumpUntil("the switch to be recorded", [&] { return !world.records.empty(); }));
    EXPECT_EQ(world.records.size(), 1u);
    EXPECT_EQ(world.records[0].bundleIdentifier, "debian-xterm");
    EXPECT_EQ(world.openOutcomes, std::vector<OverlayOpenOutcome>{OverlayOpenOutcome::presented});
}

TEST_F(X11SwitchTest, AQuickAltTabSwitchesWithoutShowingTheOverlay) {
    ASSERT_TRUE(world.type({"key", "alt+Tab"}));
    // The main queue runs only once the tap saw Alt go up, so the overlay's
    // delay cannot pass first however slow the machine is.
    ASSERT_TRUE(world.tapSaw("flags 0"));
    EXPECT_TRUE(world.pumpUntil("the second xterm to be active, in front and focused",
                                [&] { return isActiveInFrontAndFocused(second); }));
    EXPECT_TRUE(
        world.pumpUntil("the switch to be recorded", [&] { return !world.records.empty(); }));
    EXPECT_TRUE(world.openOutcomes.empty()) << "an overlay was asked for";
    EXPECT_FALSE(world.primaryPanel().isVisible());
    EXPECT_FALSE(world.primaryPanelIsMapped());

    // A second quick tap goes back to the first window.
    ASSERT_TRUE(world.pumpUntil("the tracker to list the second xterm first", [&] {
        return world.publishedTitles() == std::vector<std::string>{"second", "first", "third"};
    })) << ::testing::PrintToString(world.publishedTitles());
    ASSERT_TRUE(world.type({"key", "alt+Tab"}));
    ASSERT_TRUE(world.pumpUntil("the first xterm to be active, in front and focused",
                                [&] { return isActiveInFrontAndFocused(first); }));
    EXPECT_TRUE(world.openOutcomes.empty());
}

TEST_F(X11SwitchTest, EscapeClosesTheOverlayAndLeavesTheActiveWindowAlone) {
    ASSERT_TRUE(holdAltTabUntilTheOverlayShows());
    ASSERT_TRUE(world.type({"key", "Escape"}));
    EXPECT_TRUE(world.pumpUntil("the overlay to close", [&] {
        return world.controller->session() == nullptr && !world.primaryPanelIsMapped();
    }));
    ASSERT_TRUE(world.type({"keyup", "alt"}));
    ASSERT_TRUE(world.tapSaw("flags 0"));
    // Releasing Alt after Escape switches nothing.
    world.pumpFor(0.3);
    EXPECT_EQ(activeWindow(), first);
    EXPECT_TRUE(world.records.empty());
    EXPECT_EQ(world.publishedTitles(), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(X11SwitchTest, SearchingGivesTheOverlayTheFocusSoTypingReachesItsField) {
    ASSERT_TRUE(holdAltTabUntilTheOverlayShows());
    ASSERT_EQ(activeWindow(), first);
    // Alt+S, Alt still held, begins the search: only now does the overlay
    // need the focus, for the typing that follows once Alt is up.
    ASSERT_TRUE(world.type({"key", "s"}));
    X11Connection& server = *world.ports.connection;
    const xcb_window_t panel = world.primaryPanelWindow();
    ASSERT_TRUE(world.pumpUntil("the overlay to take the focus for its search",
                                [&] { return holdsInputFocus(server, panel); }));
    ASSERT_TRUE(world.type({"keyup", "alt"}));
    ASSERT_TRUE(world.tapSaw("flags 0"));
    ASSERT_TRUE(world.type({"type", "thi"}));
    EXPECT_TRUE(world.pumpUntil("the search to list only the third xterm", [&] {
        return world.rowTitles() == std::vector<std::string>{"third"};
    })) << ::testing::PrintToString(world.rowTitles());
    EXPECT_TRUE(world.primaryPanelIsMapped());
    EXPECT_EQ(topmostViewableTopLevel(server), panel);

    // Return switches to the one window the search found.
    ASSERT_TRUE(world.type({"key", "Return"}));
    EXPECT_TRUE(world.pumpUntil("the third xterm to be active, in front and focused",
                                [&] { return isActiveInFrontAndFocused(third); }));
    EXPECT_TRUE(
        world.pumpUntil("the overlay to be hidden", [&] { return !world.primaryPanelIsMapped(); }));
}

TEST_F(X11SwitchTest, EscapeAfterASearchGivesTheFocusBackToTheUsersWindow) {
    ASSERT_TRUE(holdAltTabUntilTheOverlayShows());
    ASSERT_TRUE(world.type({"key", "s"}));
    X11Connection& server = *world.ports.connection;
    const xcb_window_t panel = world.primaryPanelWindow();
    ASSERT_TRUE(world.pumpUntil("the overlay to take the focus for its search",
                                [&] { return holdsInputFocus(server, panel); }));
    ASSERT_TRUE(world.type({"keyup", "alt"}));
    ASSERT_TRUE(world.tapSaw("flags 0"));
    ASSERT_TRUE(world.type({"type", "sec"}));
    ASSERT_TRUE(world.pumpUntil("the search to list only the second xterm", [&] {
        return world.rowTitles() == std::vector<std::string>{"second"};
    })) << ::testing::PrintToString(world.rowTitles());

    ASSERT_TRUE(world.type({"key", "Escape"}));
    EXPECT_TRUE(world.pumpUntil("the overlay to close", [&] {
        return world.controller->session() == nullptr && !world.primaryPanelIsMapped();
    }));
    EXPECT_TRUE(world.pumpUntil("the first xterm to have the focus again",
                                [&] { return isActiveInFrontAndFocused(first); }));
    EXPECT_TRUE(world.records.empty());
}

}  // namespace
}  // namespace vorsett::test
