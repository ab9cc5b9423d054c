#include "switching/SwitchModel.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vorsett {
namespace {

SwitchTargetSection tabsSection(int count, std::optional<int> total, bool filtered) {
    return SwitchTargetSection{
        SwitchTargetSectionKind::windowTabs(WindowIdentity{1, 2, std::nullopt}, "Window 2"), 0,
        count, total, filtered};
}

TEST(SwitchModelTest, TabSectionTitles) {
    EXPECT_EQ(tabsSection(1, 1, false).title(), "Window 2");
    EXPECT_EQ(tabsSection(1, std::nullopt, true).title(), "Window 2");
    EXPECT_EQ(tabsSection(2, 2, false).title(), "Window 2 — 2 tabs");
    EXPECT_EQ(tabsSection(1, 5, true).title(), "Window 2 — 1 of 5 tabs");
    // A name that looks like a format stays as it is.
    SwitchTargetSection odd = tabsSection(3, 3, false);
    std::get<SwitchTargetSectionKind::WindowTabs>(odd.kind.value).name = "100%d %@";
    EXPECT_EQ(odd.title(), "100%d %@ — 3 tabs");
    for (const auto& kind :
         {SwitchTargetSectionKind::hiddenOrMinimized(), SwitchTargetSectionKind::applications(),
          SwitchTargetSectionKind::noVisibleWindow()}) {
        EXPECT_EQ((SwitchTargetSection{kind, 0, 3, 3, true}).title(), std::nullopt);
    }
}

TEST(SwitchModelTest, ScopesRoundTripThroughSearchDomainsAndKeysHashApart) {
    const std::string privateKey("\0private", 8);
    EXPECT_EQ(SearchDomain::of(SwitchScope::root()), SearchDomain::global());
    for (const auto& scope :
         {SwitchScope::application("a"), SwitchScope::profile("a", privateKey),
          SwitchScope::windowScope(WindowIdentity{4, 5, 6}), SwitchScope::root()}) {
        EXPECT_EQ(SearchDomain::of(scope).scope(), scope);
    }

    const auto withTab = SwitchTargetIdentity::forWindow(WindowIdentity{1, 2, 0});
    const auto plain = SwitchTargetIdentity::forWindow(WindowIdentity{1, 2, std::nullopt});
    EXPECT_NE(withTab, plain);
    std::unordered_set<SwitchTargetIdentity> identities = {
        withTab, plain, SwitchTargetIdentity::forApplication("/a")};
    EXPECT_EQ(identities.size(), 3u);
    EXPECT_TRUE(identities.contains(SwitchTargetIdentity::forApplication("/a")));

    EXPECT_NE(SwitchRailTargetKey::group("a", std::nullopt), SwitchRailTargetKey::group("a", ""));
    std::unordered_set<SwitchRailTargetKey> keys = {SwitchRailTargetKey::group("a", std::nullopt),
                                                    SwitchRailTargetKey::group("a", ""),
                                                    SwitchRailTargetKey::forTarget(plain)};
    EXPECT_EQ(keys.size(), 3u);
}

}  // namespace
}  // namespace vorsett
