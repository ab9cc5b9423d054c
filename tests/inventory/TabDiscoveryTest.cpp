#include "inventory/TabDiscovery.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

TabCandidate tab(std::string key, std::string title, TabCandidateSource source, int64_t depth,
                 std::string role = "AXRadioButton") {
    TabCandidate c;
    c.role = std::move(role);
    c.subrole = "AXTabButton";
    c.title = std::move(title);
    c.actions = {"AXPress", "AXShowMenu"};
    c.stableElementKey = std::move(key);
    c.sourceDepth = depth;
    c.source = source;
    return c;
}

TEST(TabDiscoveryTest, SortsBundleIdentifiersExactly) {
    struct Case {
        const char* identifier;
        TabApplicationKind kind;
    };
    const Case cases[] = {
        {"com.apple.finder", TabApplicationKind::finder},
        {"com.jetbrains.intellij", TabApplicationKind::intelliJ},
        {"com.jetbrains.intellij.ce", TabApplicationKind::intelliJ},
        {"com.jetbrains.intellij.", TabApplicationKind::intelliJ},
        {"com.jetbrains.intellijx", TabApplicationKind::other},
        {"com.DanPristupov.Fork", TabApplicationKind::fork},
        {"com.danpristupov.fork", TabApplicationKind::other},
        {"com.googlecode.iterm2", TabApplicationKind::iTerm2},
        {"com.apple.Terminal", TabApplicationKind::terminal},
        {"com.apple.terminal", TabApplicationKind::other},
        {"", TabApplicationKind::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(supportedTabApplicationKind(c.identifier), c.kind) << c.identifier;
    }
}

TEST(TabDiscoveryTest, RecordsTrimKeyAndFallBackToDescription) {
    TabCandidate spaces = tab(" 17\n", "   ", TabCandidateSource::windowTabBar, 1);
    spaces.description = "\t Notes \u2028";
    spaces.isSelected = true;
    TabCandidate plain = tab("18", "  Mail ", TabCandidateSource::windowTabBar, 1);

    auto records = makeTabDiscoveryRecords({spaces, plain}, TabTargetLevel::window);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0], (TabDiscoveryRecord{"17", "Notes", true, TabTargetLevel::window}));
    EXPECT_EQ((*records)[1],
              (TabDiscoveryRecord{"18", "Mail", std::nullopt, TabTargetLevel::window}));
}

TEST(TabDiscoveryTest, OneUnusableCandidateSpoilsTheWholeList) {
    const auto good = [](std::string key) {
        return tab(std::move(key), "Doc", TabCandidateSource::windowTabBar, 1);
    };
    TabCandidate notPressable = good("4");
    notPressable.actions = {"AXShowMenu"};
    TabCandidate blankKey = good("5");
    blankKey.stableElementKey = " \n ";
    TabCandidate noKey = good("6");
    noKey.stableElementKey.reset();
    TabCandidate noLabel = good("7");
    noLabel.title = " ";
    noLabel.description = "";
    TabCandidate noTitleNoDescription = good("8");
    noTitleNoDescription.title.reset();

    for (const TabCandidate& bad : {notPressable, blankKey, noKey, noLabel, noTitleNoDescription}) {
        EXPECT_FALSE(makeTabDiscoveryRecords({good("1"), good("2"), good("3"), bad},
                                             TabTargetLevel::nested));
    }
    EXPECT_FALSE(makeTabDiscoveryRecords({}, TabTargetLevel::nested));
    EXPECT_TRUE(makeTabDiscoveryRecords({good("1")}, TabTargetLevel::nested));
}

TEST(TabDiscoveryTest, WindowTabBarKeepsOnlyDirectTabButtons) {
    TabCandidate direct = tab("1", "A", TabCandidateSource::windowTabBar, 1);
    TabCandidate deep = tab("2", "B", TabCandidateSource::windowTabBar, 2);
    TabCandidate otherSubrole = tab("3", "C", TabCandidateSource::windowTabBar, 1);
    otherSubrole.subrole = "AXSortButton";
    TabCandidate otherSource = tab("4", "D", TabCandidateSource::editorTabBar, 1);
    // An unusable candidate that the filter leaves out does not spoil the list.
    TabCandidate leftOutAndUnusable = tab("5", "", TabCandidateSource::terminalTabBar, 1);
    leftOutAndUnusable.actions.clear();

    auto records =
        windowTabBarRecords({direct, deep, otherSubrole, otherSource, leftOutAndUnusable});
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0].label, "A");
    EXPECT_EQ((*records)[0].level, TabTargetLevel::nested);

    EXPECT_FALSE(windowTabBarRecords({deep, otherSource}));
}

TEST(TabDiscoveryTest, TabBarFilterPerApplicationKind) {
    using S = TabCandidateSource;
    using K = TabApplicationKind;
    struct Case {
        K kind;
        S source;
        int64_t depth;
        bool kept;
    };
    const Case cases[] = {
        {K::finder, S::windowTabBar, 1, true},
        {K::finder, S::windowTabBar, 2, false},
        {K::finder, S::projectWindowTabBar, 1, false},
        {K::intelliJ, S::projectWindowTabBar, 1, true},
        {K::intelliJ, S::windowTabBar, 1, false},
        {K::intelliJ, S::editorTabBar, 1, false},
        {K::fork, S::repositoryTabBar, 0, true},
        {K::fork, S::repositoryTabBar, 2, true},
        {K::fork, S::repositoryTabBar, 3, false},
        {K::fork, S::repositoryTabBar, -1, false},
        {K::iTerm2, S::terminalTabBar, 2, true},
        {K::iTerm2, S::terminalSplitPane, 1, false},
        {K::terminal, S::windowTabBar, 1, true},
        {K::terminal, S::terminalTabBar, 1, false},
        {K::other, S::windowTabBar, 1, true},
        {K::other, S::windowTabBar, 0, false},
        {K::other, S::explicitAXTabs, 1, false},
    };
    for (const Case& c : cases) {
        auto records = applicationTabRecords({tab("9", "T", c.source, c.depth)}, c.kind, true);
        EXPECT_EQ(records.has_value(), c.kept)
            << static_cast<int>(c.kind) << " source " << static_cast<int>(c.source) << " depth "
            << c.depth;
    }
}

TEST(TabDiscoveryTest, TabBarFilterNeedsRadioButtonsAndLevelFollowsKind) {
    auto button = tab("1", "T", TabCandidateSource::windowTabBar, 1, "AXButton");
    EXPECT_FALSE(applicationTabRecords({button}, TabApplicationKind::finder, true));

    const auto levelFor = [](TabApplicationKind kind, TabCandidateSource source) {
        auto records = applicationTabRecords({tab("1", "T", source, 1)}, kind, true);
        return records ? std::optional((*records)[0].level) : std::nullopt;
    };
    EXPECT_EQ(levelFor(TabApplicationKind::finder, TabCandidateSource::windowTabBar),
              TabTargetLevel::window);
    EXPECT_EQ(levelFor(TabApplicationKind::intelliJ, TabCandidateSource::projectWindowTabBar),
              TabTargetLevel::window);
    EXPECT_EQ(levelFor(TabApplicationKind::fork, TabCandidateSource::repositoryTabBar),
              TabTargetLevel::nested);
    EXPECT_EQ(levelFor(TabApplicationKind::iTerm2, TabCandidateSource::terminalTabBar),
              TabTargetLevel::nested);
    EXPECT_EQ(levelFor(TabApplicationKind::terminal, TabCandidateSource::windowTabBar),
              TabTargetLevel::nested);
}

TEST(TabDiscoveryTest, ExplicitTabsAreKeptForEveryKindByRoleAndSourceOnly) {
    const TabApplicationKind kinds[] = {TabApplicationKind::finder,   TabApplicationKind::intelliJ,
                                        TabApplicationKind::fork,     TabApplicationKind::iTerm2,
                                        TabApplicationKind::terminal, TabApplicationKind::other};
    for (TabApplicationKind kind : kinds) {
        auto records = applicationTabRecords(
            {tab("1", "A", TabCandidateSource::explicitAXTabs, 0, "AXTab"),
             tab("2", "B", TabCandidateSource::explicitAXTabs, 0, "AXButton"),
             tab("3", "C", TabCandidateSource::windowTabBar, 0, "AXRadioButton"),
             tab("4", "D", TabCandidateSource::explicitAXTabs, 0, "AXStaticText")},
            kind, false);
        ASSERT_TRUE(records) << static_cast<int>(kind);
        ASSERT_EQ(records->size(), 2u);
        EXPECT_EQ((*records)[0].label, "A");
        EXPECT_EQ((*records)[1].label, "B");
    }
}

}  // namespace
}  // namespace vorsett
