#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Installed.h"
#include "platform/KeyboardLayout.h"
#include "platform/VirtualRuntime.h"
#include "support/ModifierKeys.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using test::cmd;
using test::ctrl;
using test::opt;
using test::shift;

namespace fs = std::filesystem;
using Key = AppSettings::Key;

const std::string tab = "\u21E5";
const KeyboardShortcut commandTab(48, cmd, tab);
const KeyboardShortcut commandShiftTab(48, cmd | shift, tab);
const KeyboardShortcut commandGrave(50, cmd, "`");
const KeyboardShortcut commandShiftGrave(50, cmd | shift, "`");
const KeyboardShortcut letterR(15, 0, "R");

std::string json(const KeyboardShortcut& shortcut) {
    return *shortcut.encoded();
}

class AppSettingsTest : public testing::Test {
  protected:
    void store(std::string_view key, const std::string& text) {
        defaults->set(key, dataFromString(text));
    }
    std::optional<std::string> storedText(std::string_view key) const {
        if (!defaults->hasStoredValue(key)) {
            return std::nullopt;
        }
        std::optional<Data> data = defaults->dataForKey(key);
        return data ? std::optional(stringFromData(*data)) : std::nullopt;
    }

    std::shared_ptr<UserDefaults> defaults = UserDefaults::makeVolatile();
    AppSettings settings{defaults};
};

TEST_F(AppSettingsTest, AFreshDomainReadsTheDefaults) {
    EXPECT_EQ(settings.forwardShortcut(), commandTab);
    EXPECT_EQ(settings.reverseShortcut(), commandShiftTab);
    EXPECT_EQ(settings.currentApplicationShortcut(), commandGrave);
    EXPECT_EQ(settings.rowsCycleKey(), letterR);
    EXPECT_EQ(settings.searchShortcut(), std::nullopt);
    EXPECT_EQ(settings.groupToggleKey(), std::nullopt);
    EXPECT_EQ(settings.openingShortcuts(),
              (std::vector<KeyboardShortcut>{commandTab, commandShiftTab, commandGrave,
                                             commandShiftGrave}));
    EXPECT_FALSE(settings.hasCustomReverseShortcut());
    EXPECT_EQ(settings.effectiveRowsCycleKey(), letterR);

    EXPECT_EQ(settings.density(), Density::compact);
    EXPECT_EQ(settings.overlayAppearance(), AppSettings::OverlayAppearance::system);
    EXPECT_EQ(settings.overlayTheme(), OverlayTheme::mist);
    EXPECT_EQ(settings.displayVisibility(), AppSettings::DisplayVisibility::allDisplays);
    EXPECT_EQ(settings.overlayGeometry(), OverlayGeometry{});
    EXPECT_TRUE(settings.safariProfileSymbols().empty());

    struct Boolean {
        std::string_view key;
        bool value;
    };
    for (auto [key, value] :
         {Boolean{Key::completedWelcome, false}, Boolean{Key::previewsEnabled, true},
          Boolean{Key::tabVisitPreviewsEnabled, true}, Boolean{Key::launchAtLogin, true},
          Boolean{Key::numberedShortcutsEnabled, true}, Boolean{Key::showMenuBarIcon, false},
          Boolean{Key::groupsNonVisibleTargets, true}, Boolean{Key::splitsSlackByWorkspace, false},
          Boolean{Key::splitsDiscordByServer, false}, Boolean{Key::showsDiscordServerIcons, true},
          Boolean{Key::showsSlackWorkspaceIcons, true}, Boolean{Key::splitsSafariByProfile, false},
          Boolean{Key::showsSafariProfileIcons, true},
          Boolean{Key::screenRecordingRelaunchPending, false},
          Boolean{Key::asksApplicationsForTabs, false}}) {
        EXPECT_EQ(defaults->boolForKey(key), value) << key;
    }
    // Registration writes nothing to the domain itself.
    EXPECT_TRUE(defaults->dictionaryRepresentation().size() == 25u);
    EXPECT_FALSE(defaults->hasStoredValue(Key::forwardShortcut));
}

// Every shortcut getter falls back the same way; the stored value stays.
struct StoredShortcutCase {
    const char* name;
    std::string_view key;
    std::optional<std::string> stored;  // nothing: a string instead of data
    std::optional<KeyboardShortcut> expected;
};

void PrintTo(const StoredShortcutCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredShortcutTest : public AppSettingsTest,
                           public testing::WithParamInterface<StoredShortcutCase> {};

std::optional<KeyboardShortcut> readShortcut(const AppSettings& settings, std::string_view key) {
    if (key == Key::forwardShortcut) {
        return settings.forwardShortcut();
    }
    if (key == Key::reverseShortcut) {
        return settings.reverseShortcut();
    }
    if (key == Key::searchShortcut) {
        return settings.searchShortcut();
    }
    if (key == Key::currentApplicationShortcut) {
        return settings.currentApplicationShortcut();
    }
    if (key == Key::groupToggleKey) {
        return settings.groupToggleKey();
    }
    return settings.rowsCycleKey();
}

TEST_P(StoredShortcutTest, ReadsWithItsRuleAndFallback) {
    const StoredShortcutCase& c = GetParam();
    if (c.stored) {
        store(c.key, *c.stored);
    } else {
        defaults->set(c.key, json(commandTab));
    }
    EXPECT_EQ(readShortcut(settings, c.key), c.expected);
    // Nothing a read rejects is written back.
    if (c.stored) {
        EXPECT_EQ(storedText(c.key), c.stored);
    } else {
        EXPECT_EQ(defaults->stringForKey(c.key), json(commandTab));
    }
}

const KeyboardShortcut commandS(1, cmd, "S");
const KeyboardShortcut controlF1(122, ctrl, "F1");
const KeyboardShortcut optionReturn(36, opt, "\u21A9");
const KeyboardShortcut shiftR(15, shift, "R");
const KeyboardShortcut keyG(5, 0, "G");
const KeyboardShortcut keyOne(18, 0, "1");

INSTANTIATE_TEST_SUITE_P(
    Table, StoredShortcutTest,
    testing::Values(
        StoredShortcutCase{"ForwardValid", Key::forwardShortcut, json(controlF1), controlF1},
        StoredShortcutCase{"ForwardCommandS", Key::forwardShortcut, json(commandS), commandTab},
        StoredShortcutCase{"ForwardOptionReturn", Key::forwardShortcut, json(optionReturn),
                           commandTab},
        StoredShortcutCase{"ForwardEmptyBlob", Key::forwardShortcut, "", commandTab},
        StoredShortcutCase{"ForwardGarbage", Key::forwardShortcut, "{nope", commandTab},
        StoredShortcutCase{"ForwardNoLabel", Key::forwardShortcut,
                           R"({"keyCode":122,"modifierRawValue":262144})", commandTab},
        StoredShortcutCase{"ForwardAsString", Key::forwardShortcut, std::nullopt, commandTab},
        StoredShortcutCase{"ReverseInvalid", Key::reverseShortcut, json(shiftR), commandShiftTab},
        StoredShortcutCase{"ReverseValid", Key::reverseShortcut, json(controlF1), controlF1},
        StoredShortcutCase{"SearchValid", Key::searchShortcut, json(controlF1), controlF1},
        StoredShortcutCase{"SearchInvalid", Key::searchShortcut, json(commandS), std::nullopt},
        StoredShortcutCase{"CurrentEmptyBlob", Key::currentApplicationShortcut, "", std::nullopt},
        StoredShortcutCase{"CurrentInvalid", Key::currentApplicationShortcut, json(letterR),
                           std::nullopt},
        StoredShortcutCase{"CurrentAsString", Key::currentApplicationShortcut, std::nullopt,
                           std::nullopt},
        StoredShortcutCase{"ToggleValid", Key::groupToggleKey, json(keyG), keyG},
        StoredShortcutCase{"ToggleWithModifier", Key::groupToggleKey, json(shiftR), std::nullopt},
        StoredShortcutCase{"ToggleTab", Key::groupToggleKey, json(KeyboardShortcut(48, 0, tab)),
                           std::nullopt},
        StoredShortcutCase{"ToggleReturn", Key::groupToggleKey,
                           json(KeyboardShortcut(36, 0, "\u21A9")), std::nullopt},
        StoredShortcutCase{"ToggleDigit", Key::groupToggleKey, json(keyOne), std::nullopt},
        StoredShortcutCase{"RowsValid", Key::rowsCycleKey, json(keyG), keyG},
        StoredShortcutCase{"RowsEmptyBlob", Key::rowsCycleKey, "", std::nullopt},
        StoredShortcutCase{"RowsCommandR", Key::rowsCycleKey, json(KeyboardShortcut(15, cmd, "R")),
                           std::nullopt},
        // A key code must name a key of the keyboard, and a label that no
        // layout made must be short: anything else reads as absent.
        StoredShortcutCase{"ForwardLargestKeyCode", Key::forwardShortcut,
                           R"({"keyCode":9223372036854775807,"modifierRawValue":1310720,)"
                           R"("keyLabel":"X"})",
                           commandTab},
        StoredShortcutCase{"ForwardNoSuchKey", Key::forwardShortcut,
                           json(KeyboardShortcut(65535, ctrl, "X")), commandTab},
        StoredShortcutCase{"ForwardNegativeKeyCode", Key::forwardShortcut,
                           json(KeyboardShortcut(-1, ctrl, "X")), commandTab},
        StoredShortcutCase{"ForwardModifierKey", Key::forwardShortcut,
                           json(KeyboardShortcut(55, ctrl, "X")), commandTab},
        StoredShortcutCase{"ForwardEmptyLabel", Key::forwardShortcut,
                           json(KeyboardShortcut(0, ctrl | cmd, "")), commandTab},
        StoredShortcutCase{"ForwardHugeLabel", Key::forwardShortcut,
                           json(KeyboardShortcut(0, ctrl, std::string(100000, 'A'))), commandTab},
        StoredShortcutCase{"SearchNoSuchKey", Key::searchShortcut,
                           json(KeyboardShortcut(200, ctrl, "X")), std::nullopt},
        StoredShortcutCase{"ToggleHugeLabel", Key::groupToggleKey,
                           json(KeyboardShortcut(5, 0, std::string(100000, 'G'))), std::nullopt},
        StoredShortcutCase{"RowsNoSuchKey", Key::rowsCycleKey,
                           json(KeyboardShortcut(65535, 0, "R")), std::nullopt},
        StoredShortcutCase{"ForwardFunctionKeyLabelKept", Key::forwardShortcut,
                           json(KeyboardShortcut(122, ctrl, "F1")), controlF1}),
    [](const auto& info) { return std::string(info.param.name); });

// On the main thread with a keyboard layout, a stored shortcut shows what its
// key types in that layout, whatever label was stored with it.
TEST_F(AppSettingsTest, AStoredShortcutsLabelIsMadeAfreshFromTheLayout) {
    auto runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime(runtime);
    ScopedInstall<KeyboardLayout> layout(std::make_shared<AnsiKeyboardLayout>());
    store(Key::forwardShortcut, json(KeyboardShortcut(0, ctrl, std::string(100000, 'Q'))));
    store(Key::searchShortcut, json(KeyboardShortcut(3, ctrl | cmd, "")));
    std::optional<KeyboardShortcut> forward;
    std::optional<KeyboardShortcut> search;
    runtime->mainQueue()->async([&] {
        forward = settings.forwardShortcut();
        search = settings.searchShortcut();
    });
    runtime->runUntilIdle();
    EXPECT_EQ(forward, KeyboardShortcut(0, ctrl, "A"));
    EXPECT_EQ(search, KeyboardShortcut(3, ctrl | cmd, "F"));
    ASSERT_TRUE(search);
    EXPECT_EQ(search->displayString(), "Ctrl+Alt+F");
}

TEST_F(AppSettingsTest, SwitchedOffShortcutsHideTheirRegisteredDefaultsForGood) {
    test::TemporaryFolder temporary;
    const fs::path folder = temporary.path() / "vorsett";
    {
        AppSettings first(UserDefaults::suite("app.quorvell.Vorsett.test", folder));
        first.setCurrentApplicationShortcut(std::nullopt);
        first.setRowsCycleKey(std::nullopt);
        EXPECT_EQ(first.openingShortcuts(),
                  (std::vector<KeyboardShortcut>{commandTab, commandShiftTab}));
        EXPECT_EQ(first.rowsCycleKey(), std::nullopt);
    }
    {
        // A second run registers the defaults again; the empty blobs still win.
        AppSettings second(UserDefaults::suite("app.quorvell.Vorsett.test", folder));
        EXPECT_EQ(second.openingShortcuts().size(), 2u);
        EXPECT_EQ(second.rowsCycleKey(), std::nullopt);
        EXPECT_EQ(second.effectiveRowsCycleKey(), std::nullopt);
        second.restoreDefaults();
        EXPECT_EQ(second.currentApplicationShortcut(), commandGrave);
        EXPECT_EQ(second.rowsCycleKey(), letterR);
        EXPECT_EQ(second.openingShortcuts().size(), 4u);
    }
}

TEST_F(AppSettingsTest, OptionalShortcutSettersStoreOrRemove) {
    settings.setSearchShortcut(controlF1);
    settings.setGroupToggleKey(keyG);
    EXPECT_EQ(settings.searchShortcut(), controlF1);
    EXPECT_EQ(settings.groupToggleKey(), keyG);
    settings.setSearchShortcut(std::nullopt);
    settings.setGroupToggleKey(std::nullopt);
    EXPECT_FALSE(defaults->hasStoredValue(Key::searchShortcut));
    EXPECT_FALSE(defaults->hasStoredValue(Key::groupToggleKey));
}

TEST_F(AppSettingsTest, AShortcutThatCannotBeEncodedIsStoredAsAnEmptyBlob) {
    KeyboardShortcut broken(122, ctrl, "\xFF");
    settings.setForwardShortcut(broken);
    settings.setSearchShortcut(broken);
    EXPECT_EQ(storedText(Key::forwardShortcut), "");
    EXPECT_EQ(storedText(Key::searchShortcut), "");
    EXPECT_EQ(settings.forwardShortcut(), commandTab);
    EXPECT_EQ(settings.searchShortcut(), std::nullopt);
}

TEST_F(AppSettingsTest, OpeningShortcutsListTheSearchShortcutAndSkipShiftedDerivations) {
    KeyboardShortcut controlShiftK(40, ctrl | shift, "K");
    settings.setSearchShortcut(controlF1);
    settings.setCurrentApplicationShortcut(controlShiftK);
    EXPECT_EQ(
        settings.openingShortcuts(),
        (std::vector<KeyboardShortcut>{commandTab, commandShiftTab, controlF1, controlShiftK}));
}

TEST_F(AppSettingsTest, HasCustomReverseShortcut) {
    settings.setForwardShortcut(controlF1);
    settings.setReverseShortcut(KeyboardShortcut(122, ctrl | shift, "F1"));
    EXPECT_FALSE(settings.hasCustomReverseShortcut());
    // Labels are made afresh when read: another stored label is the same key.
    settings.setReverseShortcut(KeyboardShortcut(122, ctrl | shift, "f1"));
    EXPECT_FALSE(settings.hasCustomReverseShortcut());
    settings.setReverseShortcut(KeyboardShortcut(122, opt | shift, "F1"));
    EXPECT_TRUE(settings.hasCustomReverseShortcut());
    // A forward shortcut that holds shift makes any reverse one custom.
    settings.setForwardShortcut(commandShiftTab);
    settings.setReverseShortcut(commandShiftTab);
    EXPECT_TRUE(settings.hasCustomReverseShortcut());
}

TEST_F(AppSettingsTest, UpdateForwardShortcutDerivesTheReverseUnlessItWasChosen) {
    KeyboardShortcut optionTab(48, opt, tab);
    KeyboardShortcut optionShiftTab(48, opt | shift, tab);
    settings.updateForwardShortcut(optionTab);
    EXPECT_EQ(settings.forwardShortcut(), optionTab);
    EXPECT_EQ(settings.reverseShortcut(), optionShiftTab);

    // A new forward shortcut with shift leaves the reverse alone.
    KeyboardShortcut controlShiftTab(48, ctrl | shift, tab);
    settings.updateForwardShortcut(controlShiftTab);
    EXPECT_EQ(settings.forwardShortcut(), controlShiftTab);
    EXPECT_EQ(settings.reverseShortcut(), optionShiftTab);

    // So does a reverse shortcut that was chosen on its own.
    settings.setForwardShortcut(optionTab);
    settings.setReverseShortcut(controlF1);
    settings.updateForwardShortcut(commandTab);
    EXPECT_EQ(settings.forwardShortcut(), commandTab);
    EXPECT_EQ(settings.reverseShortcut(), controlF1);
}

TEST_F(AppSettingsTest, EnumerationsReadUnknownTextAsTheirFirstCase) {
    struct Case {
        std::string density, appearance, theme, visibility;
        Density expectedDensity;
        AppSettings::OverlayAppearance expectedAppearance;
        OverlayTheme expectedTheme;
        AppSettings::DisplayVisibility expectedVisibility;
    };
    using A = AppSettings::OverlayAppearance;
    using V = AppSettings::DisplayVisibility;
    for (const Case& c : {
             Case{"comfortable", "dark", "native", "mainDisplay", Density::comfortable, A::dark,
                  OverlayTheme::native, V::mainDisplay},
             Case{"compact", "light", "mist", "followMouseCursor", Density::compact, A::light,
                  OverlayTheme::mist, V::followMouseCursor},
             Case{"Comfortable", "Dark", "Native", "MainDisplay", Density::compact, A::system,
                  OverlayTheme::mist, V::allDisplays},
             Case{"", "", "", "", Density::compact, A::system, OverlayTheme::mist, V::allDisplays},
         }) {
        defaults->set(Key::density, c.density);
        defaults->set(Key::overlayAppearance, c.appearance);
        defaults->set(Key::overlayTheme, c.theme);
        defaults->set(Key::displayVisibility, c.visibility);
        EXPECT_EQ(settings.density(), c.expectedDensity) << c.density;
        EXPECT_EQ(settings.overlayAppearance(), c.expectedAppearance) << c.appearance;
        EXPECT_EQ(settings.overlayTheme(), c.expectedTheme) << c.theme;
        EXPECT_EQ(settings.displayVisibility(), c.expectedVisibility) << c.visibility;
    }
    // A value of another type reads as absent.
    defaults->set(Key::density, std::int64_t{1});
    EXPECT_EQ(settings.density(), Density::compact);

    settings.setDisplayVisibility(V::focusedDisplay);
    EXPECT_EQ(defaults->stringForKey(Key::displayVisibility), "focusedDisplay");
    EXPECT_EQ(AppSettings::displayVisibilityFromRawValue("focusedDisplay"), V::focusedDisplay);
    EXPECT_EQ(AppSettings::displayVisibilityFromRawValue("focuseddisplay"), std::nullopt);
}

TEST_F(AppSettingsTest, OverlayGeometryIsClampedBothWays) {
    store(Key::overlayGeometry, R"({"listWidth": 900, "rowCount": 2})");
    OverlayGeometry read = settings.overlayGeometry();
    EXPECT_EQ(read.listWidth, 720);
    EXPECT_EQ(read.rowCount, 5);
    EXPECT_EQ(read.previewWidth, std::nullopt);

    OverlayGeometry offsetOnly;
    offsetOnly.verticalOffset = 0.25;
    settings.setOverlayGeometry(offsetOnly);
    EXPECT_EQ(OverlayGeometry::decoded(*storedText(Key::overlayGeometry)), offsetOnly);

    OverlayGeometry wide;
    wide.previewWidth = 5000;
    settings.setOverlayGeometry(wide);
    EXPECT_EQ(OverlayGeometry::decoded(*storedText(Key::overlayGeometry))->previewWidth, 1200);

    settings.setOverlayGeometry(OverlayGeometry{});
    EXPECT_FALSE(defaults->hasStoredValue(Key::overlayGeometry));

    store(Key::overlayGeometry, R"({"listWidth": "wide"})");
    EXPECT_EQ(settings.overlayGeometry(), OverlayGeometry{});
}

TEST_F(AppSettingsTest, AGeometryThatCannotBeEncodedRemovesTheKey) {
    store(Key::overlayGeometry, R"({"listWidth": 400})");
    OverlayGeometry broken;
    broken.verticalOffset = std::numeric_limits<double>::infinity();
    settings.setOverlayGeometry(broken);
    EXPECT_FALSE(defaults->hasStoredValue(Key::overlayGeometry));
}

TEST_F(AppSettingsTest, SafariProfileSymbols) {
    settings.setSafariProfileSymbol("briefcase", "Work");
    settings.setSafariProfileSymbol("house", "Home");
    EXPECT_EQ(settings.safariProfileSymbols(),
              (std::map<std::string, std::string>{{"Home", "house"}, {"Work", "briefcase"}}));

    // One value that is not a string spoils the whole map; the next write
    // replaces it with a map of one entry.
    defaults->set(Key::safariProfileSymbols,
                  DefaultsDictionary{{"Work", "briefcase"}, {"Home", std::int64_t{3}}});
    EXPECT_TRUE(settings.safariProfileSymbols().empty());
    settings.setSafariProfileSymbol("star", "Play");
    EXPECT_EQ(settings.safariProfileSymbols(),
              (std::map<std::string, std::string>{{"Play", "star"}}));
}

TEST_F(AppSettingsTest, ConsumeRelaunchDestination) {
    defaults->set(Key::welcomeRelaunchPending, true);
    defaults->set(Key::settingsRelaunchPending, true);
    defaults->set(Key::screenRecordingRelaunchPending, true);
    EXPECT_EQ(settings.consumeRelaunchDestination(false),
              AppSettings::RelaunchDestination::welcome);
    EXPECT_FALSE(defaults->boolForKey(Key::welcomeRelaunchPending));
    EXPECT_FALSE(defaults->boolForKey(Key::settingsRelaunchPending));
    EXPECT_TRUE(defaults->boolForKey(Key::screenRecordingRelaunchPending));
    EXPECT_EQ(settings.consumeRelaunchDestination(false), std::nullopt);

    defaults->set(Key::settingsRelaunchPending, true);
    EXPECT_EQ(settings.consumeRelaunchDestination(true),
              AppSettings::RelaunchDestination::settings);
    EXPECT_FALSE(defaults->boolForKey(Key::screenRecordingRelaunchPending));
}

TEST_F(AppSettingsTest, RestoreDefaultsResetsTheSettingsAndKeepsTheRest) {
    settings.updateForwardShortcut(controlF1);
    settings.setSearchShortcut(controlF1);
    settings.setGroupToggleKey(keyG);
    settings.setRowsCycleKey(std::nullopt);
    settings.setCurrentApplicationShortcut(std::nullopt);
    settings.addApplicationKey({"com.example.editor", "Editor", std::nullopt});
    settings.setApplicationGrouped({"com.example.mail", "Mail", std::nullopt}, true);
    settings.setEligibleWindowTabPresentation(AppSettings::EligibleWindowTabPresentation::separate,
                                              "com.example.browser");
    OverlayGeometry geometry;
    geometry.rowCount = 12;
    settings.setOverlayGeometry(geometry);
    settings.setSafariProfileSymbol("briefcase", "Work");
    for (std::string_view key :
         {Key::numberedShortcutsEnabled, Key::previewsEnabled, Key::tabVisitPreviewsEnabled,
          Key::launchAtLogin, Key::groupsNonVisibleTargets, Key::showsDiscordServerIcons,
          Key::showsSlackWorkspaceIcons, Key::showsSafariProfileIcons}) {
        defaults->set(key, false);
    }
    for (std::string_view key :
         {Key::showMenuBarIcon, Key::asksApplicationsForTabs, Key::splitsSlackByWorkspace,
          Key::splitsDiscordByServer, Key::splitsSafariByProfile, Key::completedWelcome,
          Key::welcomeRelaunchPending}) {
        defaults->set(key, true);
    }
    defaults->set(Key::density, "comfortable");
    defaults->set(Key::overlayAppearance, "dark");
    defaults->set(Key::overlayTheme, "native");
    settings.setDisplayVisibility(AppSettings::DisplayVisibility::mainDisplay);
    defaults->set("accessibilityPermissionPromptRequested", true);

    settings.restoreDefaults();

    AppSettings fresh(UserDefaults::makeVolatile("fresh"));
    EXPECT_EQ(settings.forwardShortcut(), commandTab);
    EXPECT_EQ(settings.reverseShortcut(), commandShiftTab);
    EXPECT_EQ(settings.openingShortcuts(), fresh.openingShortcuts());
    EXPECT_EQ(settings.rowsCycleKey(), letterR);
    EXPECT_EQ(settings.groupToggleKey(), std::nullopt);
    EXPECT_TRUE(settings.applicationKeys().empty());
    EXPECT_TRUE(settings.collapsedApplications().empty());
    EXPECT_TRUE(settings.applicationPreferences().empty());
    EXPECT_EQ(settings.overlayGeometry(), OverlayGeometry{});
    for (std::string_view key : {Key::searchShortcut, Key::currentApplicationShortcut,
                                 Key::groupToggleKey, Key::rowsCycleKey, Key::applicationKeys,
                                 Key::overlayGeometry, Key::applicationPreferences}) {
        EXPECT_FALSE(defaults->hasStoredValue(key)) << key;
    }
    // The collapsed list is written as an empty array rather than removed.
    EXPECT_EQ(storedText(Key::collapsedApplications), "[]");

    // Every registered setting reads as on a fresh domain.
    for (const auto& [key, value] : fresh.defaults().dictionaryRepresentation()) {
        if (key != Key::completedWelcome && key != Key::welcomeRelaunchPending) {
            EXPECT_EQ(defaults->object(key), value) << key;
        }
    }
    // What the reset leaves alone.
    EXPECT_TRUE(defaults->boolForKey(Key::completedWelcome));
    EXPECT_TRUE(defaults->boolForKey(Key::welcomeRelaunchPending));
    EXPECT_EQ(settings.safariProfileSymbols().size(), 1u);
    EXPECT_TRUE(defaults->boolForKey("accessibilityPermissionPromptRequested"));
}

TEST(AppSettingsFileTest, OneBadValueInTheFileReadsAsItsDefaultAndTheOthersStay) {
    // The settings file as a user left it: a forward shortcut whose data is
    // not base64, beside settings that are fine.
    test::TemporaryFolder folder;
    folder.write("app.quorvell.Vorsett.json",
                 R"({"forwardShortcut": {"$data": "not base64!"}, "density": "comfortable",)"
                 R"( "overlayTheme": "native", "showMenuBarIcon": true,)"
                 R"( "searchShortcut": {"$data": ")" +
                     base64Encoded(dataFromString(json(controlF1))) + R"("}})");
    AppSettings settings(UserDefaults::suite("app.quorvell.Vorsett", folder.path()));
    EXPECT_EQ(settings.forwardShortcut(), commandTab);
    EXPECT_EQ(settings.density(), Density::comfortable);
    EXPECT_EQ(settings.overlayTheme(), OverlayTheme::native);
    EXPECT_TRUE(settings.defaults().boolForKey(Key::showMenuBarIcon));
    EXPECT_EQ(settings.searchShortcut(), controlF1);
    EXPECT_FALSE(fs::exists(folder.path() / "app.quorvell.Vorsett.json.damaged-1"));
}

TEST_F(AppSettingsTest, ConstructingAgainOverTheSameDomainKeepsStoredValues) {
    settings.setForwardShortcut(controlF1);
    AppSettings again(defaults);
    EXPECT_EQ(again.forwardShortcut(), controlF1);
}

}  // namespace
}  // namespace vorsett
