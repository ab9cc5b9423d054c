#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/Strings.h"
#include "platform/Text.h"
#include "settings/AppSettings.h"

namespace vorsett {
namespace {

using Key = AppSettings::Key;
using App = AppSettings::CollapsedApplication;
using AppKey = AppSettings::ApplicationKey;
using Grouping = AppSettings::ApplicationGrouping;
using Presentation = AppSettings::EligibleWindowTabPresentation;
using Preferences = AppSettings::ApplicationPreferences;
using Level = AppSettings::ApplicationLevel;

const App appA{"com.example.a", "Alpha", std::nullopt};
const App appB{"com.example.b", "Beta", "/Applications/Beta.app"};
const App appC{"com.example.c", "Gamma", std::nullopt};

KeyboardShortcut plainKey(std::int64_t keyCode, std::string label) {
    return KeyboardShortcut(keyCode, 0, std::move(label));
}

const KeyboardShortcut keyQ = plainKey(12, "Q");
const KeyboardShortcut keyW = plainKey(13, "W");
const KeyboardShortcut keyR = plainKey(15, "R");

class AppSettingsApplicationsTest : public testing::Test {
  protected:
    void store(std::string_view key, const std::string& text) {
        defaults->set(key, dataFromString(text));
    }
    std::string storedText(std::string_view key) const {
        return stringFromData(defaults->dataForKey(key).value_or(Data{}));
    }
    void storeKeys(const std::vector<AppKey>& keys) { settings.setApplicationKeys(keys); }

    std::shared_ptr<UserDefaults> defaults = UserDefaults::makeVolatile();
    AppSettings settings{defaults};
};

// Application keys -----------------------------------------------------------------

TEST_F(AppSettingsApplicationsTest, NormalisationDropsRepeatsAndTakenKeys) {
    storeKeys({{appA, keyQ}, {appB, keyQ}, {appA, keyW}, {appC, std::nullopt}});
    EXPECT_EQ(settings.applicationKeys(),
              (std::vector<AppKey>{{appA, keyQ}, {appB, std::nullopt}, {appC, std::nullopt}}));
    // Nothing is written back on read.
    EXPECT_EQ(nlohmann::json::parse(storedText(Key::applicationKeys)).size(), 4u);
    EXPECT_EQ(settings.applicationBundleIdentifiersByKeyCode(),
              (std::map<std::int64_t, std::string>{{12, "com.example.a"}}));
}

struct KeyRuleCase {
    const char* name;
    KeyboardShortcut key;
    bool survivesWithNumberedShortcuts;
    bool survivesWithoutNumberedShortcuts;
};

void PrintTo(const KeyRuleCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplicationKeyRuleTest : public AppSettingsApplicationsTest,
                               public testing::WithParamInterface<KeyRuleCase> {};

TEST_P(ApplicationKeyRuleTest, KeysBreakingTheRuleReadAsAbsent) {
    const KeyRuleCase& c = GetParam();
    storeKeys({{appA, c.key}});
    for (bool numbered : {true, false}) {
        defaults->set(Key::numberedShortcutsEnabled, numbered);
        bool survives =
            numbered ? c.survivesWithNumberedShortcuts : c.survivesWithoutNumberedShortcuts;
        std::vector<AppKey> expected{{appA, survives ? std::optional(c.key) : std::nullopt}};
        EXPECT_EQ(settings.applicationKeys(), expected) << "numbered " << numbered;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ApplicationKeyRuleTest,
    testing::Values(
        KeyRuleCase{"Letter", keyQ, true, true},
        KeyRuleCase{"DigitThree", plainKey(20, "3"), false, true},
        KeyRuleCase{"DigitZero", plainKey(29, "0"), true, true},
        KeyRuleCase{"WithModifier", KeyboardShortcut(12, ModifierFlags::option, "Q"), false, false},
        KeyRuleCase{"Tab", plainKey(48, "\u21E5"), false, false},
        KeyRuleCase{"Return", plainKey(36, "\u21A9"), false, false},
        KeyRuleCase{"Escape", plainKey(53, "\u238B"), false, false},
        KeyRuleCase{"UpArrow", plainKey(126, "\u2191"), false, false},
        KeyRuleCase{"S", plainKey(1, "S"), false, false},
        KeyRuleCase{"Comma", plainKey(43, ","), false, false},
        // Not a key of the keyboard, or a label no layout made.
        KeyRuleCase{"NoSuchKey", plainKey(65535, "Q"), false, false},
        KeyRuleCase{"LargestKeyCode", plainKey(std::numeric_limits<std::int64_t>::max(), "Q"),
                    false, false},
        KeyRuleCase{"HugeLabel", plainKey(12, std::string(100000, 'Q')), false, false},
        KeyRuleCase{"EmptyLabel", plainKey(12, ""), false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppSettingsApplicationsTest, AKeyHiddenByTheNumberedShortcutsDoesNotTakeItsCode) {
    // While numbered shortcuts are on, A's digit is cleared, so B may keep it.
    KeyboardShortcut three = plainKey(20, "3");
    storeKeys({{appA, three}, {appB, three}});
    EXPECT_EQ(settings.applicationKeys(),
              (std::vector<AppKey>{{appA, std::nullopt}, {appB, std::nullopt}}));
    defaults->set(Key::numberedShortcutsEnabled, false);
    EXPECT_EQ(settings.applicationKeys(),
              (std::vector<AppKey>{{appA, three}, {appB, std::nullopt}}));
}

TEST_F(AppSettingsApplicationsTest, MutatorsOfApplicationKeys) {
    settings.addApplicationKey(appA);
    settings.addApplicationKey(appB);
    settings.addApplicationKey(App{"com.example.a", "Alpha renamed", std::nullopt});
    EXPECT_EQ(settings.applicationKeys(),
              (std::vector<AppKey>{{appA, std::nullopt}, {appB, std::nullopt}}));

    settings.setApplicationKey(keyQ, "com.example.b");
    settings.setApplicationKey(keyW, "com.example.a");
    EXPECT_EQ(settings.applicationKeys(), (std::vector<AppKey>{{appA, keyW}, {appB, keyQ}}));
    settings.setApplicationKey(std::nullopt, "com.example.a");
    EXPECT_EQ(settings.applicationKeys(),
              (std::vector<AppKey>{{appA, std::nullopt}, {appB, keyQ}}));

    settings.removeApplicationKey("com.example.b");
    EXPECT_EQ(settings.applicationKeys(), (std::vector<AppKey>{{appA, std::nullopt}}));
}

TEST_F(AppSettingsApplicationsTest,
       SetApplicationKeyForAnUnknownApplicationPersistsTheNormalisation) {
    storeKeys({{appA, keyQ}, {appB, keyQ}, {appA, keyW}});
    settings.setApplicationKey(keyR, "com.example.unknown");
    std::vector<AppKey> normalised{{appA, keyQ}, {appB, std::nullopt}};
    EXPECT_EQ(settings.applicationKeys(), normalised);
    nlohmann::json stored = nlohmann::json::parse(storedText(Key::applicationKeys));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_FALSE(stored[1].contains("key"));
}

TEST_F(AppSettingsApplicationsTest, OneBadEntryEmptiesTheWholeList) {
    for (const char* text : {
             R"([{"application": {"bundleIdentifier": "a", "name": "A"}},
                 {"application": {"bundleIdentifier": "b"}}])",
             R"([{"application": {"bundleIdentifier": "a", "name": "A"},
                  "key": {"keyCode": 12, "modifierRawValue": 0}}])",
             R"([{"application": {"bundleIdentifier": "a", "name": "A", "path": 3}}])",
             R"({"application": {"bundleIdentifier": "a", "name": "A"}})",
             "not json",
         }) {
        store(Key::applicationKeys, text);
        EXPECT_TRUE(settings.applicationKeys().empty()) << text;
    }
    store(Key::applicationKeys,
          R"([{"application": {"bundleIdentifier": "a", "name": "A", "path": null}, "key": null,
               "extra": true}])");
    EXPECT_EQ(settings.applicationKeys(),
              (std::vector<AppKey>{{App{"a", "A", std::nullopt}, std::nullopt}}));
}

TEST_F(AppSettingsApplicationsTest, RecordsLeaveAbsentFieldsOutOfTheirJSON) {
    EXPECT_EQ(AppKey({appA, std::nullopt}).toJSON(),
              nlohmann::json::parse(
                  R"({"application": {"bundleIdentifier": "com.example.a", "name": "Alpha"}})"));
    EXPECT_EQ(appB.toJSON(),
              nlohmann::json::parse(R"({"bundleIdentifier": "com.example.b", "name": "Beta",
                                        "path": "/Applications/Beta.app"})"));
    EXPECT_EQ(Preferences{}.toJSON(), nlohmann::json::object());
    AppKey full{appB, keyQ};
    EXPECT_EQ(AppKey::fromJSON(full.toJSON()), full);
}

TEST_F(AppSettingsApplicationsTest, AListThatCannotBeEncodedRemovesTheKey) {
    storeKeys({{appA, keyQ}});
    storeKeys({{App{"com.example.x", "\xFF", std::nullopt}, std::nullopt}});
    EXPECT_FALSE(defaults->hasStoredValue(Key::applicationKeys));
}

TEST_F(AppSettingsApplicationsTest, EffectiveRowsCycleKeyGivesWayToOtherShortcuts) {
    EXPECT_EQ(settings.effectiveRowsCycleKey(), keyR);

    settings.addApplicationKey(appA);
    settings.setApplicationKey(keyR, appA.bundleIdentifier);
    EXPECT_EQ(settings.rowsCycleKey(), keyR);
    EXPECT_EQ(settings.effectiveRowsCycleKey(), std::nullopt);
    settings.removeApplicationKey(appA.bundleIdentifier);
    EXPECT_EQ(settings.effectiveRowsCycleKey(), keyR);

    // Key codes alone are compared.
    settings.setGroupToggleKey(plainKey(15, "x"));
    EXPECT_EQ(settings.effectiveRowsCycleKey(), std::nullopt);
    settings.setGroupToggleKey(std::nullopt);
    settings.setSearchShortcut(KeyboardShortcut(15, ModifierFlags::control, "R"));
    EXPECT_EQ(settings.effectiveRowsCycleKey(), std::nullopt);
}

// Collapsed applications and grouping ----------------------------------------------------

TEST_F(AppSettingsApplicationsTest, CollapsedApplicationsAreStoredSortedByName) {
    App zed{"z", "Zed", std::nullopt};
    App app10{"a10", "app 10", std::nullopt};
    App app2{"a2", "App 2", std::nullopt};
    App otherApp2{"b2", "app 2", std::nullopt};
    settings.setCollapsedApplications({zed, app10, app2});
    EXPECT_EQ(settings.collapsedApplications(), (std::vector<App>{app2, app10, zed}));
    // Names that compare equal keep the order they were given in.
    settings.setCollapsedApplications({otherApp2, zed, app2});
    EXPECT_EQ(settings.collapsedApplications(), (std::vector<App>{otherApp2, app2, zed}));
    settings.setCollapsedApplications({app2, zed, otherApp2});
    EXPECT_EQ(settings.collapsedApplications(), (std::vector<App>{app2, otherApp2, zed}));
}

TEST_F(AppSettingsApplicationsTest, CollapsedApplicationsAreSortedForTheUsersLocale) {
    App zed{"z", "Zed", std::nullopt};
    App apple{"a", "Äpple", std::nullopt};
    {
        const ScopedCollationLocale swedish("sv_SE");
        settings.setCollapsedApplications({apple, zed});
        EXPECT_EQ(settings.collapsedApplications(), (std::vector<App>{zed, apple}));
    }
    const ScopedCollationLocale english("en_US");
    settings.setCollapsedApplications({zed, apple});
    EXPECT_EQ(settings.collapsedApplications(), (std::vector<App>{apple, zed}));
}

TEST_F(AppSettingsApplicationsTest, SetApplicationGrouped) {
    settings.setApplicationGrouped(App{"com.example.a", "Old name", std::nullopt}, true);
    settings.setApplicationGrouped(appA, true);
    EXPECT_EQ(settings.collapsedApplications(), (std::vector<App>{appA}));
    EXPECT_TRUE(settings.isApplicationGrouped("com.example.a"));
    EXPECT_EQ(settings.applicationPreferences().at("com.example.a").applicationGrouping,
              Grouping::grouped);

    settings.setApplicationGrouped(appA, false);
    EXPECT_TRUE(settings.collapsedApplications().empty());
    EXPECT_FALSE(settings.isApplicationGrouped("com.example.a"));
    EXPECT_EQ(settings.applicationPreferences().at("com.example.a"),
              (Preferences{Grouping::separate, std::nullopt}));
}

TEST_F(AppSettingsApplicationsTest, GroupedIdentifiersComeFromBothLists) {
    settings.setCollapsedApplications({appA});
    store(Key::applicationPreferences, R"({"com.example.b": {"applicationGrouping": "grouped"},
                                           "com.example.c": {"applicationGrouping": "separate"}})");
    EXPECT_EQ(settings.groupedApplicationBundleIdentifiers(),
              (std::set<std::string>{"com.example.a", "com.example.b"}));
    EXPECT_FALSE(settings.isApplicationGrouped("com.example.c"));
    // Bundle identifiers are compared exactly.
    EXPECT_FALSE(settings.isApplicationGrouped("COM.EXAMPLE.A"));
}

TEST_F(AppSettingsApplicationsTest, PreferencesKeepTheOtherFieldAndDropEmptyEntries) {
    settings.setEligibleWindowTabPresentation(Presentation::separate, "com.example.a");
    settings.updateApplicationGrouping(Grouping::grouped, "com.example.a");
    EXPECT_EQ(settings.applicationPreferences().at("com.example.a"),
              (Preferences{Grouping::grouped, Presentation::separate}));

    // Resetting clears the grouping, then the presentation; the entry goes.
    settings.setApplicationGrouped(appA, true);
    settings.resetApplicationSettings("com.example.a");
    EXPECT_TRUE(settings.applicationPreferences().empty());
    EXPECT_TRUE(settings.collapsedApplications().empty());
    EXPECT_EQ(storedText(Key::applicationPreferences), "{}");
}

TEST_F(AppSettingsApplicationsTest, OneUnknownRawValueEmptiesThePreferences) {
    store(Key::applicationPreferences,
          R"({"com.example.a": {"applicationGrouping": "grouped"},
              "com.example.b": {"eligibleWindowTabPresentation": "stacked"}})");
    EXPECT_TRUE(settings.applicationPreferences().empty());
    EXPECT_FALSE(settings.isApplicationGrouped("com.example.a"));
    store(Key::applicationPreferences, R"({"com.example.a": {"applicationGrouping": 1}})");
    EXPECT_TRUE(settings.applicationPreferences().empty());
    store(Key::applicationPreferences, R"([])");
    EXPECT_TRUE(settings.applicationPreferences().empty());
}

// Tab presentation ----------------------------------------------------------------------------

struct PresentationCase {
    const char* bundleIdentifier;
    Presentation expected;
};

TEST_F(AppSettingsApplicationsTest, DefaultTabPresentationByBundleIdentifier) {
    for (const PresentationCase& c : {
             PresentationCase{"com.apple.finder", Presentation::separate},
             PresentationCase{"COM.APPLE.FINDER", Presentation::separate},
             PresentationCase{"com.jetbrains.intellij", Presentation::separate},
             PresentationCase{"com.jetbrains.intellij.ce", Presentation::separate},
             PresentationCase{"com.JetBrains.IntelliJ.Ultimate", Presentation::separate},
             PresentationCase{"com.jetbrains.intellijx", Presentation::nested},
             PresentationCase{"com.jetbrains.pycharm", Presentation::nested},
             PresentationCase{"com.apple.finder.helper", Presentation::nested},
             PresentationCase{"", Presentation::nested},
         }) {
        EXPECT_EQ(settings.eligibleWindowTabPresentation(c.bundleIdentifier), c.expected)
            << c.bundleIdentifier;
    }
}

TEST_F(AppSettingsApplicationsTest, StoredTabPresentationWinsOverTheDefault) {
    settings.setEligibleWindowTabPresentation(Presentation::nested, "com.apple.finder");
    settings.setEligibleWindowTabPresentation(Presentation::separate, "com.example.a");
    EXPECT_EQ(settings.eligibleWindowTabPresentation("com.apple.finder"), Presentation::nested);
    EXPECT_EQ(settings.eligibleWindowTabPresentation("com.example.a"), Presentation::separate);
    // A grouping-only entry still uses the default presentation.
    settings.updateApplicationGrouping(Grouping::grouped, "com.example.b");
    EXPECT_EQ(settings.eligibleWindowTabPresentation("com.example.b"), Presentation::nested);
}

// Reset of one application ----------------------------------------------------------------------

TEST_F(AppSettingsApplicationsTest, ResetApplicationSettingsRestoresIntegrationSwitches) {
    App discord{"com.hnc.Discord", "Discord", std::nullopt};
    auto prepare = [&] {
        settings.setApplicationGrouped(discord, true);
        settings.setEligibleWindowTabPresentation(Presentation::separate, "com.hnc.Discord");
        settings.addApplicationKey(discord);
        settings.setApplicationKey(keyQ, "com.hnc.Discord");
        defaults->set(Key::splitsDiscordByServer, true);
        defaults->set(Key::showsDiscordServerIcons, false);
    };

    prepare();
    settings.resetApplicationSettings("com.hnc.Discord");
    EXPECT_TRUE(settings.collapsedApplications().empty());
    EXPECT_TRUE(settings.applicationPreferences().empty());
    EXPECT_FALSE(defaults->boolForKey(Key::splitsDiscordByServer));
    EXPECT_TRUE(defaults->boolForKey(Key::showsDiscordServerIcons));
    // The application key stays.
    EXPECT_EQ(settings.applicationKeys(), (std::vector<AppKey>{{discord, keyQ}}));

    // In lower case the identifier names no integration; only the grouping
    // and preferences of that exact identifier are touched.
    prepare();
    settings.resetApplicationSettings("com.hnc.discord");
    EXPECT_EQ(settings.collapsedApplications(), (std::vector<App>{discord}));
    EXPECT_TRUE(defaults->boolForKey(Key::splitsDiscordByServer));
    EXPECT_FALSE(defaults->boolForKey(Key::showsDiscordServerIcons));
}

TEST_F(AppSettingsApplicationsTest, ResetOfTheOtherIntegrations) {
    defaults->set(Key::splitsSlackByWorkspace, true);
    defaults->set(Key::showsSlackWorkspaceIcons, false);
    defaults->set(Key::splitsSafariByProfile, true);
    defaults->set(Key::showsSafariProfileIcons, false);
    settings.resetApplicationSettings("com.tinyspeck.slackmacgap");
    EXPECT_FALSE(defaults->boolForKey(Key::splitsSlackByWorkspace));
    EXPECT_TRUE(defaults->boolForKey(Key::showsSlackWorkspaceIcons));
    EXPECT_TRUE(defaults->boolForKey(Key::splitsSafariByProfile));
    settings.resetApplicationSettings("com.apple.Safari");
    EXPECT_FALSE(defaults->boolForKey(Key::splitsSafariByProfile));
    EXPECT_TRUE(defaults->boolForKey(Key::showsSafariProfileIcons));
}

// Application level ----------------------------------------------------------------------------

TEST(ApplicationLevelTest, LevelFromGroupingAndPresentation) {
    EXPECT_EQ(AppSettings::applicationLevel(true, Presentation::separate), Level::application);
    EXPECT_EQ(AppSettings::applicationLevel(true, Presentation::nested), Level::application);
    EXPECT_EQ(AppSettings::applicationLevel(false, Presentation::nested), Level::windows);
    EXPECT_EQ(AppSettings::applicationLevel(false, Presentation::separate), Level::tabs);
    EXPECT_EQ(AppSettings::applicationLevelFromRawValue("windows"), Level::windows);
    EXPECT_EQ(AppSettings::applicationLevelFromRawValue("Windows"), std::nullopt);
    EXPECT_EQ(AppSettings::localizedTitle(Level::tabs), localizedString("application_level_tabs"));
}

}  // namespace
}  // namespace vorsett
