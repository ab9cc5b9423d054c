#include <gtest/gtest.h>

#include "integrations/DiscordServerList.h"
#include "integrations/IntegrationWorld.h"

namespace vorsett {
namespace {

using Selection = DiscordServerSelection;
using test::IntegrationWorld;
using test::titled;

TEST(DiscordServerSelection, AddressAndTitleTellTheServerShown) {
    const std::vector<std::string> names{"Design", "Team Design", "Games"};
    struct Case {
        std::optional<std::string> url;
        std::string title;
        std::optional<Selection> expected;
    };
    const std::vector<Case> cases{
        {"https://discord.com/channels/123/456", "general | Design - Discord",
         Selection{names, "Design", "general"}},
        {"https://discord.com/channels/123/456", "general | Team Design - Discord",
         Selection{names, "Team Design", "general"}},
        {"https://discord.com/channels/123", " | Games - Discord",
         Selection{names, "Games", std::nullopt}},
        {"https://discord.com/channels/@me", "Friends - Discord",
         Selection{names, std::nullopt, std::nullopt}},
        {"https://discord.com/", "Discord", Selection{names, std::nullopt, std::nullopt}},
        {"https://discord.com/store", "Discord", Selection{names, std::nullopt, std::nullopt}},
        {"https://discord.com/channels", "Discord", std::nullopt},
        {"https://discord.com/channels/12a4/1", "general | Design - Discord", std::nullopt},
        {"https://discord.com/channels/1/2", "general | Other - Discord", std::nullopt},
        {"http://discord.com/channels/1/2", "general | Design - Discord", std::nullopt},
        {"https://discord.com.evil.example/channels/1/2", "general | Design - Discord",
         std::nullopt},
        {std::nullopt, "general | Design - Discord", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiscordServerList::selectedServer(names, c.url, c.title), c.expected)
            << c.url.value_or("(none)") << " " << c.title;
    }
    EXPECT_FALSE(DiscordServerList::selectedServer({"A", "A"}, "https://discord.com/", "x"));
    EXPECT_FALSE(DiscordServerList::selectedServer({"A", " "}, "https://discord.com/", "x"));
    EXPECT_FALSE(DiscordServerList::selectedServer({}, "https://discord.com/", "x"));
}

struct DiscordWorld : IntegrationWorld {
    ProcessIdentifier discord = addDiscord();
    WindowNumber window = desktop->addWindow(discord, titled("Discord"));

    std::optional<DiscordServerList> read(std::optional<AXElement> filter = std::nullopt) {
        return DiscordServerReader::readServerList(discord, filter, [] { return true; });
    }
    // Whether a read that found no list had every question answered.
    bool answeredWithoutList() {
        DiscordServerReader::Outcome outcome =
            DiscordServerReader::read(discord, std::nullopt, [] { return true; });
        EXPECT_FALSE(outcome.list);
        return outcome.answered;
    }
    static std::vector<SimulatedDiscord::Server> servers(const std::vector<std::string>& names) {
        std::vector<SimulatedDiscord::Server> result;
        for (const std::string& name : names) {
            result.push_back({name});
        }
        return result;
    }
};

TEST(DiscordServerReader, ReadsTheSidebarInOrderWithItsBadgesLeftOut) {
    DiscordWorld world;
    SimulatedDiscord app(world.desktop, world.window,
                         {{"Design", "general", "3"}, {" Design"}, {"Games"}});
    auto list = world.read();
    ASSERT_TRUE(list);
    ASSERT_EQ(DiscordServerList::names(list->items),
              (std::vector<std::string>{"Design", " Design", "Games"}));
    EXPECT_EQ(list->items[0].element, app.button("Design"));
    EXPECT_EQ(list->windowElement, world.desktop->windowElement(world.window));
    EXPECT_EQ(list->webElement, app.webArea());
    EXPECT_EQ(list->iconContainerElement, std::optional(app.sidebar()));
    EXPECT_NE(list->items[0].key(), list->items[1].key());
}

TEST(DiscordServerReader, AmbiguousOrOversizedSidebarsGiveNoList) {
    {
        DiscordWorld world;
        SimulatedDiscord app(world.desktop, world.window,
                             {{"Design", "general", std::nullopt, "5"}});
        EXPECT_FALSE(world.read()) << "a badge beside the name makes the name ambiguous";
        EXPECT_TRUE(world.answeredWithoutList()) << "the sidebar was read, and is no list";
    }
    {
        DiscordWorld world;
        SimulatedDiscord app(world.desktop, world.window, {{"  "}});
        EXPECT_FALSE(world.read()) << "a blank name";
    }
    {
        DiscordWorld world;
        std::vector<std::string> names;
        for (int index = 0; index < 100; ++index) {
            names.push_back("Server " + std::to_string(index));
        }
        SimulatedDiscord app(world.desktop, world.window, DiscordWorld::servers(names));
        EXPECT_EQ(world.read()->items.size(), 100u);
        DiscordWorld more;
        names.push_back("Server 100");
        SimulatedDiscord bigger(more.desktop, more.window, DiscordWorld::servers(names));
        EXPECT_FALSE(more.read());
    }
}

TEST(DiscordServerReader, WindowsDecideWhichSidebarIsRead) {
    DiscordWorld world;
    WindowNumber second = world.desktop->addWindow(world.discord, titled("Second", 500));
    SimulatedDiscord first(world.desktop, world.window, DiscordWorld::servers({"A", "B"}));
    SimulatedDiscord other(world.desktop, second, DiscordWorld::servers({"C"}));
    EXPECT_FALSE(world.read()) << "two complete sidebars";
    auto filtered = world.read(world.desktop->windowElement(second));
    ASSERT_TRUE(filtered);
    EXPECT_EQ(DiscordServerList::names(filtered->items), std::vector<std::string>{"C"});

    DiscordWorld crowded;
    SimulatedDiscord app(crowded.desktop, crowded.window, DiscordWorld::servers({"A"}));
    for (int index = 0; index < 12; ++index) {
        crowded.desktop->addWindow(crowded.discord, titled("Popup " + std::to_string(index)));
    }
    EXPECT_FALSE(crowded.read()) << "13 windows";
    DiscordWorld empty;
    empty.desktop->closeWindow(empty.window);
    EXPECT_FALSE(empty.read());
}

// The server's button is the pressable group whose text holds the name; entries built by
// the test show each rule of that search on its own.
struct HandBuiltEntry {
    DiscordWorld world;
    SimulatedDiscord app{world.desktop, world.window, {}, std::nullopt};
    AXElement entry = world.desktop->addCustomElement(app.serverColumn(), "AXGroup");

    HandBuiltEntry() { world.desktop->addCustomElement(entry, "AXGroup"); }  // the indicator
    AXElement group(const AXElement& parent, bool pressable = false) {
        return world.desktop->addCustomElement(
            parent, "AXGroup", {},
            pressable ? std::vector<std::string>{"AXPress"} : std::vector<std::string>{});
    }
    void text(const AXElement& parent, const std::string& value) {
        world.desktop->addCustomElement(parent, "AXStaticText", {{"AXValue", AXValue(value)}});
    }
    std::optional<AXElement> button() {
        auto list = world.read();
        if (!list) {
            return std::nullopt;
        }
        EXPECT_EQ(DiscordServerList::names(list->items), std::vector<std::string>{"Design"});
        return list->items.at(0).element;
    }
};

TEST(DiscordServerReader, TheDeepestPressableGroupNamingTheServerIsItsButton) {
    {
        HandBuiltEntry built;
        AXElement outer = built.group(built.entry, true);
        built.text(outer, "Design");
        AXElement inner = built.group(outer, true);
        built.text(inner, "Design");
        EXPECT_EQ(built.button(), std::optional(inner)) << "the deeper of two nested groups";
    }
    {
        HandBuiltEntry built;
        AXElement wrapper = built.group(built.entry);
        built.text(wrapper, "Design");
        built.text(built.group(wrapper, true), "Design");
        built.text(built.group(wrapper, true), "Design");
        EXPECT_FALSE(built.button()) << "two groups at the same depth: no list at all";
    }
    {
        HandBuiltEntry built;
        built.text(built.group(built.entry), "Design");
        AXElement holder = built.group(built.entry);
        AXElement pressable = built.group(holder, true);
        built.text(pressable, "Design, 3 mentions");
        EXPECT_EQ(built.button(), std::optional(pressable)) << "the name is found inside a text";
    }
    {
        HandBuiltEntry built;
        built.text(built.group(built.entry), "Design");
        built.text(built.group(built.group(built.entry), true), "Desig");
        EXPECT_FALSE(built.button()) << "a text that does not hold the name";
    }
}

// A browser engine on AT-SPI leaves out the wrappers that have no role: the server column is
// among the outline's own children, and each entry is the server's button, named by its
// title.
TEST(DiscordServerReader, ASidebarWithoutWrappersReadsItsEntriesAsButtons) {
    DiscordWorld world;
    SimulatedDesktop& desktop = *world.desktop;
    AXElement web =
        desktop.addCustomElement(world.desktop->windowElement(world.window), "AXWebArea");
    AXElement sidebar =
        desktop.addCustomElement(web, "AXGroup", {{"AXDescription", AXValue("Servers sidebar")}});
    AXElement outline = desktop.addCustomElement(sidebar, "AXOutline");
    desktop.addCustomElement(outline, "AXRow", {{"AXTitle", AXValue("Direct Messages")}},
                             {"AXPress"});
    AXElement column =
        desktop.addCustomElement(outline, "AXGroup", {{"AXDescription", AXValue("Servers")}});
    AXElement acme =
        desktop.addCustomElement(column, "AXRow", {{"AXTitle", AXValue("Acme")}}, {"AXPress"});
    desktop.addCustomElement(acme, "AXImage");
    AXElement beta =
        desktop.addCustomElement(column, "AXLink", {{"AXTitle", AXValue(" Beta")}}, {"AXPress"});
    auto list = world.read();
    ASSERT_TRUE(list);
    ASSERT_EQ(DiscordServerList::names(list->items), (std::vector<std::string>{"Acme", " Beta"}));
    EXPECT_EQ(list->items[0].element, acme);
    EXPECT_EQ(list->items[1].element, beta);

    // An entry without a name makes the whole read give nothing.
    desktop.addCustomElement(column, "AXRow", {{"AXTitle", AXValue("  ")}}, {"AXPress"});
    EXPECT_FALSE(world.read());
}

TEST(DiscordServerReader, ASlowApplicationRunsOutOfTheReadBudget) {
    DiscordWorld world;
    SimulatedDiscord app(world.desktop, world.window, DiscordWorld::servers({"A", "B", "C"}));
    world.desktop->setLatency(world.discord, 0.004);
    const double started = world.runtime->uptime();
    EXPECT_FALSE(world.read());
    EXPECT_LT(world.runtime->uptime() - started, 0.075 + 0.005 + 1e-9);
    EXPECT_FALSE(world.answeredWithoutList()) << "out of time is not known to have no list";
    world.desktop->setLatency(world.discord, 0);
    world.desktop->failAttribute(app.sidebar(), "AXChildren", AXError::cannotComplete);
    EXPECT_FALSE(world.answeredWithoutList()) << "an unanswered call is no answer";
    world.desktop->failAttribute(app.sidebar(), "AXChildren", AXError::attributeUnsupported);
    EXPECT_TRUE(world.answeredWithoutList());
    bool asked = false;
    EXPECT_FALSE(DiscordServerReader::readServerList(world.discord, std::nullopt, [&] {
        asked = true;
        return false;
    }));
    EXPECT_TRUE(asked);
}

WindowModel discordWindow(const AXElement& element) {
    WindowModel window;
    window.identity = WindowIdentity{9, 70, std::nullopt};
    window.applicationBundleIdentifier = "com.hnc.Discord";
    window.accessibilityElement = element;
    window.title = "general | B - Discord";
    window.allowsPreviewCapture = true;
    return window;
}

TEST(DiscordServerWindows, OneEntryPerServerWithTheServerShownFirst) {
    DiscordWorld world;
    SimulatedDiscord app(world.desktop, world.window, DiscordWorld::servers({"A", "B", "C"}));
    auto list = *world.read();
    WindowModel window = discordWindow(list.windowElement);
    Selection showingB{{"A", "B", "C"}, "B", "general"};
    auto entries = DiscordServerList::serverWindows(window, list.items, list.windowElement,
                                                    showingB, {{"A", "random"}}, {}, true);
    ASSERT_TRUE(entries);
    std::vector<std::string> titles;
    for (const WindowModel& entry : *entries) {
        titles.push_back(entry.title);
        EXPECT_TRUE(entry.isDiscordServerEntry());
        EXPECT_EQ(entry.containerIdentity, window.identity);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"B - general", "A - random", "C"}));
    EXPECT_EQ((*entries)[0].childOrder, 1);
    EXPECT_TRUE((*entries)[0].allowsPreviewCapture);
    EXPECT_FALSE((*entries)[1].allowsPreviewCapture);
    EXPECT_EQ((*entries)[0].profile->name, "B");
    EXPECT_EQ((*entries)[0].identity.accessibilityIdentifier, list.items[1].key());

    Selection directMessages{{"A", "B", "C"}, std::nullopt, std::nullopt};
    auto withWindow = DiscordServerList::serverWindows(window, list.items, list.windowElement,
                                                       directMessages, {}, {}, true);
    ASSERT_EQ(withWindow->size(), 4u);
    EXPECT_EQ((*withWindow)[0].identity, window.identity);
    EXPECT_FALSE((*withWindow)[0].profile);
    EXPECT_EQ((*withWindow)[1].childOrder, 0);
    EXPECT_EQ((*withWindow)[3].childOrder, 2);
}

TEST(DiscordServerWindows, MismatchedInputsGiveNoEntries) {
    DiscordWorld world;
    SimulatedDiscord app(world.desktop, world.window, DiscordWorld::servers({"A", "B", "C"}));
    auto list = *world.read();
    WindowModel window = discordWindow(list.windowElement);
    Selection good{{"A", "B", "C"}, "B", std::nullopt};
    auto entries = [&](const WindowModel& model, const Selection& selection, bool splits) {
        return DiscordServerList::serverWindows(model, list.items, list.windowElement, selection,
                                                {}, {}, splits);
    };
    EXPECT_TRUE(entries(window, good, true));
    EXPECT_FALSE(entries(window, good, false));
    EXPECT_FALSE(entries(window, Selection{{"A", "B"}, "B", std::nullopt}, true));
    EXPECT_FALSE(entries(window, Selection{{"A", "B", "C"}, "D", std::nullopt}, true));
    WindowModel otherElement = window;
    otherElement.accessibilityElement = app.webArea();
    EXPECT_FALSE(entries(otherElement, good, true));

    auto icon = std::make_shared<const Image>(1, 1, std::vector<uint32_t>{0xffffffffu});
    auto withIcons = DiscordServerList::serverWindows(window, list.items, list.windowElement, good,
                                                      {}, {{list.items[2].key(), icon}}, true);
    EXPECT_EQ((*withIcons)[0].workspaceIcon, nullptr);
    EXPECT_EQ((*withIcons)[2].workspaceIcon, icon);
}

}  // namespace
}  // namespace vorsett
