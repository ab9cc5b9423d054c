#include <gtest/gtest.h>

#include "integrations/SlackWorkspaceMenu.h"
#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

using test::addApp;
using test::TrackerWorld;
using Active = SlackWorkspaceMenu::ActiveWorkspace;

std::vector<SlackWorkspaceMenu::Item> items(const std::vector<std::string>& names) {
    std::vector<SlackWorkspaceMenu::Item> result;
    for (const std::string& name : names) {
        result.push_back({name, AXElement()});
    }
    return result;
}

TEST(SlackWorkspaceMenu, TitlesGiveTheWorkspaceAndTheRest) {
    const std::vector<std::string> names{"Acme", "Beta"};
    struct Case {
        std::string title;
        std::optional<std::string> lastActive;
        std::optional<Active> expected;
    };
    const std::vector<Case> cases{
        {"general - Acme - Slack", std::nullopt, Active{names, "Acme", "general"}},
        {"* general - Acme - 3 new items - Slack", std::nullopt, Active{names, "Acme", "general"}},
        {"a - b - Acme - Slack", std::nullopt, Active{names, "Acme", "a - b"}},
        {"Acme - Slack", std::nullopt, Active{names, "Acme", std::nullopt}},
        {"general - Beta - +12 new items - Slack", std::nullopt, Active{names, "Beta", "general"}},
        // Not parsed: the last active workspace stands in when the menu still lists it.
        {"Slack", "Acme", Active{names, "Acme", std::nullopt}},
        {"3 new items - Slack", "Beta", Active{names, "Beta", std::nullopt}},
        {"Slack", "Gone", std::nullopt},
        {"Slack", std::nullopt, std::nullopt},
        {"general - Acme - 1 new item - Slack", std::nullopt, std::nullopt},
        {"general - Acme - Slack Beta", std::nullopt, std::nullopt},
        {"general - Acme - slack", std::nullopt, std::nullopt},
        {"general - Other - Slack", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlackWorkspaceMenu::activeWorkspace(c.title, c.lastActive, items(names)),
                  c.expected)
            << c.title;
    }
}

TEST(SlackWorkspaceMenu, AnEmptyItemEndsTheNames) {
    // 'Beta' comes after an item without a title, so it is no workspace name.
    auto menu = items({"Acme", "", "Beta"});
    EXPECT_FALSE(SlackWorkspaceMenu::activeWorkspace("general - Beta - Slack", std::nullopt, menu));
    EXPECT_EQ(SlackWorkspaceMenu::activeWorkspace("general - Acme - Slack", std::nullopt, menu),
              (Active{{"Acme"}, "Acme", "general"}));
    EXPECT_FALSE(SlackWorkspaceMenu::activeWorkspace("Acme - Slack", std::nullopt, items({""})));
}

WindowModel slackWindow(const std::string& title) {
    WindowModel window;
    window.identity = WindowIdentity{42, 7, std::nullopt};
    window.applicationBundleIdentifier = "com.tinyspeck.slackmacgap";
    window.title = title;
    window.allowsPreviewCapture = true;
    return window;
}

TEST(SlackWorkspaceMenu, WorkspaceWindowsPutTheActiveWorkspaceFirst) {
    auto menu = items({"Acme", "Beta", "Core"});
    std::map<std::string, std::string> remembered{{"Core", "random"}, {"Acme", "old"}};
    auto entries = SlackWorkspaceMenu::workspaceWindows(slackWindow("design - Beta - Slack"), menu,
                                                        {}, std::nullopt, remembered, true);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    std::vector<std::string> titles;
    for (const WindowModel& entry : *entries) {
        titles.push_back(entry.title);
        EXPECT_EQ(entry.containerIdentity, (WindowIdentity{42, 7, std::nullopt}));
        EXPECT_TRUE(entry.activatesThroughMenuItem);
        EXPECT_TRUE(entry.countsAsSeparateWindow);
        EXPECT_EQ(entry.destinationKind, WindowDestinationKind::windowLevelDestination);
        EXPECT_EQ(entry.containerTitle, std::optional<std::string>("design - Beta - Slack"));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Beta - design", "Acme - old", "Core - random"}));
    EXPECT_EQ((*entries)[0].identity.accessibilityIdentifier, slackWorkspaceIdentifier("Beta"));
    EXPECT_EQ((*entries)[0].childOrder, 1);
    EXPECT_EQ((*entries)[1].childOrder, 0);
    EXPECT_TRUE((*entries)[0].allowsPreviewCapture);
    EXPECT_FALSE((*entries)[1].allowsPreviewCapture);
}

TEST(SlackWorkspaceMenu, WorkspaceWindowsRefuseWhatIsNotASplittableSlackWindow) {
    auto menu = items({"Acme", "Beta"});
    const WindowModel window = slackWindow("general - Acme - Slack");
    EXPECT_FALSE(SlackWorkspaceMenu::workspaceWindows(window, menu, {}, std::nullopt, {}, false));
    WindowModel other = window;
    other.applicationBundleIdentifier = "com.example.Chat";
    EXPECT_FALSE(SlackWorkspaceMenu::workspaceWindows(other, menu, {}, std::nullopt, {}, true));
    WindowModel tab = window;
    tab.destinationKind = WindowDestinationKind::nestedTab;
    EXPECT_FALSE(SlackWorkspaceMenu::workspaceWindows(tab, menu, {}, std::nullopt, {}, true));
    EXPECT_FALSE(
        SlackWorkspaceMenu::workspaceWindows(window, items({"Acme"}), {}, std::nullopt, {}, true))
        << "one workspace is nothing to split";
}

TEST(SlackWorkspaceMenu, TwoWorkspacesOfOneNameGiveOneEntry) {
    auto menu = items({"Acme", "Beta", "Acme"});
    auto entries = SlackWorkspaceMenu::workspaceWindows(slackWindow("general - Beta - Slack"), menu,
                                                        {}, std::nullopt, {}, true);
    ASSERT_TRUE(entries);
    std::set<uint64_t> identifiers;
    for (const WindowModel& entry : *entries) {
        identifiers.insert(*entry.identity.accessibilityIdentifier);
    }
    EXPECT_EQ(entries->size(), 2u);
    EXPECT_EQ(identifiers.size(), entries->size());
}

TEST(SlackWorkspaceMenu, EntriesCarryTheIconsOfTheirWorkspaces) {
    auto icon = std::make_shared<const Image>(2, 2, std::vector<uint32_t>(4, 0xff0000ffu));
    auto entries = SlackWorkspaceMenu::workspaceWindows(slackWindow("general - Acme - Slack"),
                                                        items({"Acme", "Beta"}), {{"Beta", icon}},
                                                        std::nullopt, {}, true);
    ASSERT_TRUE(entries);
    EXPECT_EQ((*entries)[0].workspaceIcon, nullptr);
    EXPECT_EQ((*entries)[1].workspaceIcon, icon);
}

// Menu bars of several shapes built by hand.
struct MenuWorld : TrackerWorld {
    ProcessIdentifier slack = addApp(*desktop, "Slack", std::string("com.tinyspeck.slackmacgap"));
    AXElement menuBar;

    MenuWorld() {
        AXElement application = desktop->applicationElement(slack);
        menuBar = desktop->addCustomElement(application, "AXMenuBar");
        desktop->setAttribute(application, "AXMenuBar", AXValue(menuBar));
    }
    AXElement menuBarItem(const std::string& title) {
        return desktop->addCustomElement(menuBar, "AXMenuBarItem", {{"AXTitle", AXValue(title)}});
    }
    AXElement child(const AXElement& parent, const std::string& role,
                    const std::string& title = "") {
        return desktop->addCustomElement(parent, role, {{"AXTitle", AXValue(title)}});
    }
    std::vector<std::string> names(const std::optional<SlackWorkspaceMenu>& menu) {
        std::vector<std::string> result;
        for (const auto& item : menu->items) {
            result.push_back(item.name);
        }
        return result;
    }
};

TEST(SlackWorkspaceMenu, TheThirdMenuBarItemIsTheFileMenuWithoutReadingItsTitle) {
    MenuWorld world;
    world.menuBarItem("Apple");
    world.menuBarItem("Slack");
    AXElement file = world.child(world.menuBarItem("Ablage"), "AXMenu");
    AXElement workspace = world.child(world.child(file, "AXMenuItem", "Arbeitsbereich"), "AXMenu");
    world.child(workspace, "AXMenuItem", "  Acme\n");
    world.child(workspace, "AXMenuItem", "");
    world.child(workspace, "AXMenuItem", "Beta");
    auto menu = SlackWorkspaceMenu::read(world.slack, 0.25f);
    ASSERT_TRUE(menu);
    EXPECT_EQ(world.names(menu), (std::vector<std::string>{"Acme", "", "Beta"}));
    EXPECT_TRUE(menu->icons.empty());
}

TEST(SlackWorkspaceMenu, FewMenuBarItemsAreScannedForFileAndSubmenusForWorkspace) {
    MenuWorld world;
    world.menuBarItem("Apple");
    AXElement file = world.child(world.menuBarItem("File"), "AXMenu");
    world.child(world.child(file, "AXMenuItem", "Recent"), "AXMenu");
    AXElement workspace = world.child(world.child(file, "AXMenuItem", "Workspace"), "AXMenu");
    world.child(workspace, "AXMenuItem", "Acme");
    EXPECT_EQ(world.names(SlackWorkspaceMenu::read(world.slack, 0.25f)),
              std::vector<std::string>{"Acme"});
}

// Toolkits on AT-SPI make a menu-bar item, and an item with a submenu, the menu itself, and
// put File first: the third item is then another menu, and File is found by its title.
TEST(SlackWorkspaceMenu, MenusThatAreTheirOwnItemsReadTheSame) {
    MenuWorld world;
    AXElement file = world.child(world.menuBar, "AXMenu", "File");
    world.child(file, "AXMenuItem", "New Message");
    AXElement workspace = world.child(file, "AXMenu", "Workspace");
    world.child(workspace, "AXMenuItem", "Acme");
    world.child(workspace, "AXMenuItem", "Beta");
    world.child(file, "AXMenuItem", "Close Window");
    world.child(world.child(world.menuBar, "AXMenu", "Edit"), "AXMenuItem", "Undo");
    AXElement view = world.child(world.menuBar, "AXMenu", "View");
    world.child(view, "AXMenuItem", "Reload");
    world.child(world.child(view, "AXMenu", "Zoom"), "AXMenuItem", "In");
    EXPECT_EQ(world.names(SlackWorkspaceMenu::read(world.slack, 0.25f)),
              (std::vector<std::string>{"Acme", "Beta"}))
        << "the third item's only submenu is not the workspaces";
}

TEST(SlackWorkspaceMenu, MenusWithoutAWorkspaceSubmenuOrNamesReadAsAbsent) {
    {
        MenuWorld world;
        AXElement file = world.child(world.menuBarItem("File"), "AXMenu");
        world.child(world.child(file, "AXMenuItem", "Recent"), "AXMenu");
        world.child(world.child(file, "AXMenuItem", "Export"), "AXMenu");
        EXPECT_FALSE(SlackWorkspaceMenu::read(world.slack, 0.25f));
    }
    {
        MenuWorld world;
        AXElement file = world.child(world.menuBarItem("File"), "AXMenu");
        AXElement workspace = world.child(world.child(file, "AXMenuItem", "Workspace"), "AXMenu");
        world.child(workspace, "AXMenuItem", " ");
        world.child(workspace, "AXMenuItem", "");
        EXPECT_FALSE(SlackWorkspaceMenu::read(world.slack, 0.25f));
    }
    {
        TrackerWorld world;
        ProcessIdentifier slack = addApp(*world.desktop, "Slack");
        EXPECT_FALSE(SlackWorkspaceMenu::read(slack, 0.25f)) << "no menu bar";
    }
}

TEST(SlackWorkspaceMenu, PressingRefusesOtherWindowsWithoutAskingAnything) {
    TrackerWorld world;
    ProcessIdentifier slack =
        addApp(*world.desktop, "Slack", std::string("com.tinyspeck.slackmacgap"));
    WindowModel window = slackWindow("general - Acme - Slack");
    window.identity.processIdentifier = slack;
    WindowModel other = window;
    other.applicationBundleIdentifier = "com.example.Chat";
    other.identity.accessibilityIdentifier = slackWorkspaceIdentifier("Acme");
    const std::int64_t before = world.desktop->requestsServed();
    EXPECT_FALSE(pressFreshMenuItem(window)) << "the Slack window itself";
    EXPECT_FALSE(pressFreshMenuItem(other));
    EXPECT_EQ(world.desktop->requestsServed(), before);
}

}  // namespace
}  // namespace vorsett
