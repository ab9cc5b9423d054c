// How AT-SPI trees read through the port: roles, press actions, tab titles
// and the pairing of X windows with the frames of an application's tree.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include "platform/x11/AtspiFrameMatching.h"
#include "platform/x11/AtspiRoles.h"
#include "platform/x11/AtspiToolkits.h"

namespace vorsett {
namespace {

TEST(AtspiRolesTest, MapsTheRolesThatTabsWindowsAndListsAreReadBy) {
    struct Case {
        AtspiRole role;
        std::string mapped;
        std::optional<std::string> subrole;
    };
    const std::vector<Case> cases = {
        {ATSPI_ROLE_FRAME, "AXWindow", "AXStandardWindow"},
        {ATSPI_ROLE_DIALOG, "AXWindow", "AXDialog"},
        {ATSPI_ROLE_PAGE_TAB_LIST, "AXTabGroup", std::nullopt},
        {ATSPI_ROLE_PAGE_TAB, "AXRadioButton", "AXTabButton"},
        {ATSPI_ROLE_PUSH_BUTTON, "AXButton", std::nullopt},
        {ATSPI_ROLE_LIST_ITEM, "AXRow", std::nullopt},
        {ATSPI_ROLE_FILLER, "AXGroup", std::nullopt},
        {ATSPI_ROLE_UNKNOWN, "AXUnknown", std::nullopt},
    };
    for (const Case& c : cases) {
        AtspiRoles::Mapped mapped = AtspiRoles::map(c.role);
        EXPECT_EQ(mapped.role, c.mapped) << c.role;
        EXPECT_EQ(mapped.subrole, c.subrole) << c.role;
    }
    EXPECT_TRUE(AtspiRoles::isPressAction("Press"));
    EXPECT_TRUE(AtspiRoles::isPressAction("click"));
    EXPECT_TRUE(AtspiRoles::isPressAction("doDefault"));
    EXPECT_FALSE(AtspiRoles::isPressAction("SetFocus"));
    EXPECT_FALSE(AtspiRoles::isPressAction("pressure"));
}

// A tab is shown through the action its toolkit offers for it, as the
// toolkits name their tabs' actions; without one, its tab bar selects it.
TEST(AtspiRolesTest, TheActionThatPressesIsTheOneEachToolkitOffers) {
    struct Case {
        const char* toolkit;
        std::vector<std::string> names;
        std::optional<int> chosen;
    };
    const std::vector<Case> cases = {
        {"Chromium", {"doDefault", "showContextMenu"}, 0},
        {"Chromium, menu first", {"showContextMenu", "doDefault"}, 1},
        {"Firefox", {"switch"}, 0},
        {"Qt", {"Press"}, 0},
        {"GTK", {}, std::nullopt},
        {"a named press before the default", {"doDefault", "", "click"}, 2},
        {"nothing that presses", {"SetFocus", "showContextMenu"}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AtspiRoles::pressActionIndex(c.names), c.chosen) << c.toolkit;
    }
}

// A Chromium tab's name is its page's title with the browser's notes after
// it; the title is what its tab strip shows, and only the notes go.
TEST(AtspiToolkitsTest, ABrowsersTabIsTitledWithoutTheNotesItAppends) {
    struct Case {
        std::string name;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"Alpha Notes - Memory usage - 22.6 MB", "Alpha Notes"},
        {"Alpha Notes - High memory usage - 1.2 GB", "Alpha Notes"},
        {"Alpha Notes - 1,024 KB freed up", "Alpha Notes"},
        {"Radio - Audio playing - Memory usage - 48 MB", "Radio"},
        {"Call - Camera and microphone recording", "Call"},
        {"Docs - Pinned - Part of group Work - Network error", "Docs"},
        {"Docs - Part of group Q3 - planning", "Docs"},
        {"Docs - Part of unnamed group", "Docs"},
        // The page's own title keeps what it holds.
        {"Inbox - Mail", "Inbox - Mail"},
        {"Pinned", "Pinned"},
        {"Budget - Memory usage - plans", "Budget - Memory usage - plans"},
        {"Memory usage - 22.6 MB", "Memory usage - 22.6 MB"},
        {"Report - Crashed yesterday", "Report - Crashed yesterday"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AtspiToolkits::tabTitle(c.name), c.title) << c.name;
    }
    EXPECT_TRUE(AtspiToolkits::annotatesTabNames("Chromium"));
    EXPECT_FALSE(AtspiToolkits::annotatesTabNames("gtk"));
    EXPECT_FALSE(AtspiToolkits::annotatesTabNames("Qt"));
}

TEST(AtspiRolesTest, TextsAreReadWhereToolkitsPutThem) {
    using Source = AtspiRoles::Source;
    struct Case {
        std::string attribute;
        AtspiRole role;
        std::optional<Source> source;
    };
    const std::vector<Case> cases = {
        {"AXTitle", ATSPI_ROLE_MENU_ITEM, Source::name},
        {"AXTitle", ATSPI_ROLE_LANDMARK, Source::name},
        // A labelled landmark, section or list: its label is its name.
        {"AXDescription", ATSPI_ROLE_LANDMARK, Source::descriptionOrName},
        {"AXDescription", ATSPI_ROLE_SECTION, Source::descriptionOrName},
        {"AXDescription", ATSPI_ROLE_TREE, Source::descriptionOrName},
        {"AXDescription", ATSPI_ROLE_DOCUMENT_WEB, Source::descriptionOrName},
        // A tab or a button shows its name as its title; its description is its own.
        {"AXDescription", ATSPI_ROLE_PAGE_TAB, Source::description},
        {"AXDescription", ATSPI_ROLE_PUSH_BUTTON, Source::description},
        {"AXValue", ATSPI_ROLE_STATIC, Source::nameOrText},
        {"AXValue", ATSPI_ROLE_LABEL, Source::nameOrText},
        {"AXValue", ATSPI_ROLE_PAGE_TAB, std::nullopt},
        {"AXURL", ATSPI_ROLE_DOCUMENT_WEB, Source::documentAddress},
        {"AXURL", ATSPI_ROLE_LINK, std::nullopt},
        {"AXChildren", ATSPI_ROLE_DOCUMENT_WEB, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AtspiRoles::sourceOf(c.attribute, c.role), c.source)
            << c.attribute << " of " << c.role;
    }
    EXPECT_EQ(AtspiRoles::windowChildRoles(),
              (std::vector<int>{ATSPI_ROLE_PAGE_TAB_LIST, ATSPI_ROLE_DOCUMENT_WEB}));
    // The roles the readers meet in a browser engine's page and a toolkit's menus.
    EXPECT_EQ(AtspiRoles::map(ATSPI_ROLE_LANDMARK).role, "AXGroup");
    EXPECT_EQ(AtspiRoles::map(ATSPI_ROLE_TREE).role, "AXOutline");
    EXPECT_EQ(AtspiRoles::map(ATSPI_ROLE_DOCUMENT_WEB).role, "AXWebArea");
    EXPECT_EQ(AtspiRoles::map(ATSPI_ROLE_MENU).role, "AXMenu");
    EXPECT_EQ(AtspiRoles::map(ATSPI_ROLE_MENU_BAR).role, "AXMenuBar");
}

TEST(AtspiFrameMatchingTest, PairsWindowsWithFramesByTitleThenGeometry) {
    using Window = AtspiFrameMatching::Window;
    using Frame = AtspiFrameMatching::Frame;
    const Rect left{{0, 0}, {400, 300}};
    const Rect right{{600, 0}, {400, 300}};
    const Rect far{{0, 500}, {200, 100}};
    struct Case {
        std::string name;
        std::vector<Window> windows;
        std::vector<Frame> frames;
        std::map<unsigned long, std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {"titles decide, whatever the order",
         {{1, "One", left}, {2, "Two", right}},
         {{"Two", right}, {"One", left}},
         {{1, 1}, {2, 0}}},
        {"equal titles go to the first unused frame each",
         {{1, "Same", left}, {2, "Same", right}},
         {{"Same", std::nullopt}, {"Same", std::nullopt}},
         {{1, 0}, {2, 1}}},
        {"a frame named otherwise is paired by its extents, with decorations' slack",
         {{1, "Title", right}, {2, "Other", left}},
         {{"label", Rect{{4, 22}, {400, 300}}}, {"Title", right}},
         {{1, 1}, {2, 0}}},
        {"a frame too far from any window is not guessed at",
         {{1, "A", left}, {2, "B", right}},
         {{"x", far}, {"y", far}},
         {}},
        {"one window and one frame left over belong together",
         {{1, "A", left}, {2, "B", right}},
         {{"A", left}, {"unnamed", std::nullopt}},
         {{1, 0}, {2, 1}}},
        {"a frame without a window is never answered",
         {{1, "A", left}},
         {{"A", left}, {"B", right}},
         {{1, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AtspiFrameMatching::match(c.windows, c.frames), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace vorsett
