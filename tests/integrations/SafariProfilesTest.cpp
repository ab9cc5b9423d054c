#include <gtest/gtest.h>

#include "integrations/IntegrationWorld.h"
#include "integrations/SafariProfiles.h"

namespace vorsett {
namespace {

using test::IntegrationWorld;
using test::titled;

TEST(SafariProfiles, IdentifiersParseAsQueries) {
    using Items = std::map<std::string, std::string>;
    EXPECT_EQ(safariQueryItems("TabGroupPickerButton?Profile=Work&Icon=briefcase"),
              (Items{{"Profile", "Work"}, {"Icon", "briefcase"}}));
    EXPECT_EQ(safariQueryItems("x?Profile=A&Profile=B"), (Items{{"Profile", "A"}}));
    EXPECT_EQ(safariQueryItems("x?flag"), (Items{{"flag", ""}}));
    EXPECT_EQ(safariQueryItems("x?"), Items{});
    EXPECT_EQ(safariQueryItems("NewMy ProfileWindow?isDefaultProfile=0"),
              (Items{{"isDefaultProfile", "0"}}));
    EXPECT_FALSE(safariQueryItems("SidebarButton"));
}

TEST(SafariProfiles, MenuIdentifiersGiveProfileNames) {
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases{
        {{"NewWorkWindow?isDefaultProfile=0", "NewHomeWindow?isDefaultProfile=1"},
         {"Work", "Home"}},
        {{"NewMy%20ProfileWindow?isDefaultProfile=0", "NewMy ProfileWindow?isDefaultProfile=1",
          "NewHomeWindow?isDefaultProfile=1"},
         {"My Profile", "Home"}},
        {{"NewA%WindowX?isDefaultProfile=0", "NewA%Window?isDefaultProfile=0",
          "NewHomeWindow?isDefaultProfile=1"},
         {"A%", "Home"}},
        // Skipped: no isDefaultProfile, a path not New...Window, the empty name.
        {{"NewWorkWindow?other=1", "OpenWorkWindow?isDefaultProfile=0",
          "NewWorkWin?isDefaultProfile=0", "NewWindow?isDefaultProfile=1",
          "NewHomeWindow?isDefaultProfile=1", "newPrivateWindow:"},
         {}},
        {{"NewWorkWindow?isDefaultProfile=0", "NewWorkWindow?isDefaultProfile=1"}, {}},
    };
    for (const auto& [identifiers, names] : cases) {
        EXPECT_EQ(safariProfileNamesFromMenuIdentifiers(identifiers), names) << identifiers.front();
    }
}

TEST(SafariProfiles, PickersNameTheProfileAndOnlyKnownSymbols) {
    auto profile = [](const std::string& identifier) {
        return SafariToolbarRead{false, false, identifier}.profile();
    };
    using Profile = SafariToolbarRead::Profile;
    EXPECT_EQ(profile("TabGroupPickerButton?Profile=Work&Icon=briefcase"),
              (Profile{"Work", "briefcase"}));
    EXPECT_EQ(profile("TabGroupPickerButton?Profile=Work&Icon="), (Profile{"Work", std::nullopt}));
    EXPECT_EQ(profile("TabGroupPickerButton?Profile=&Icon=briefcase"), std::nullopt);
    EXPECT_EQ(profile("TabGroupPickerButton?Icon=briefcase"), std::nullopt);
    // An icon name is another application's text: it names no file and no unknown symbol.
    EXPECT_EQ(profile("TabGroupPickerButton?Profile=Work&Icon=../../secret"),
              (Profile{"Work", std::nullopt}));
    EXPECT_EQ(profile("TabGroupPickerButton?Profile=Work&Icon=made.up.symbol"),
              (Profile{"Work", std::nullopt}));
    EXPECT_EQ(SafariToolbarRead{}.profile(), std::nullopt);
}

struct SafariWorld : IntegrationWorld {
    ProcessIdentifier safari = addSafari();
    std::map<std::string, std::string> storedSymbols;
    bool showsIcons = true;

    ApplicationIntegrations::Configuration configuration() {
        ApplicationIntegrations::Configuration result;
        result.safariProfileStorage =
            SafariProfileStorage{[this] { return showsIcons; }, [this] { return storedSymbols; },
                                 [this](const std::string& name, const std::string& symbol) {
                                     storedSymbols[name] = symbol;
                                 }};
        return result;
    }
    WindowNumber window(const std::string& title, double x = 100) {
        return desktop->addWindow(safari, titled(title, x));
    }
    std::optional<WindowProfile> profileOf(const std::string& title) const {
        std::optional<WindowModel> model = windowTitled(title);
        return model ? model->profile : std::nullopt;
    }
};

TEST(SafariProfiles, MenuReadsFindTheFileMenuByItsIdentifier) {
    SafariWorld world;
    SimulatedSafari::addProfileMenu(*world.desktop, world.safari,
                                    {{"Personal", true}, {"Work"}, {"Home"}});
    EXPECT_EQ(readSafariProfiles(world.safari),
              (std::vector<std::string>{"Personal", "Work", "Home"}));

    SafariWorld single;
    SimulatedSafari::addProfileMenu(*single.desktop, single.safari, {{"Personal", true}});
    EXPECT_EQ(readSafariProfiles(single.safari), std::vector<std::string>{});
    SafariWorld none;
    EXPECT_FALSE(readSafariProfiles(none.safari));
}

TEST(SafariProfiles, ToolbarButtonsCountOnlyInsideAGroup) {
    SafariWorld world;
    WindowNumber window = world.window("Page");
    SimulatedSafari::addToolbar(*world.desktop, window, std::string("Work"),
                                std::string("briefcase"));
    const AXElement element = world.desktop->windowElement(window);
    EXPECT_EQ(readSafariToolbar(element),
              (SafariToolbarRead{true, true, "TabGroupPickerButton?Profile=Work&Icon=briefcase"}));

    WindowNumber loose = world.window("Loose");
    AXElement toolbar =
        world.desktop->addCustomElement(world.desktop->windowElement(loose), "AXToolbar");
    world.desktop->addCustomElement(toolbar, "AXButton",
                                    {{"AXIdentifier", AXValue("SidebarButton")}});
    EXPECT_EQ(readSafariToolbar(world.desktop->windowElement(loose)), SafariToolbarRead{});

    WindowNumber locked = world.window("Locked");
    EXPECT_FALSE(readSafariToolbar(world.desktop->windowElement(locked)));
    EXPECT_FALSE(isLockedSafariPrivateWindow(world.desktop->windowElement(locked)));
    SimulatedSafari::addLockedPrivateScreen(*world.desktop, locked);
    EXPECT_TRUE(isLockedSafariPrivateWindow(world.desktop->windowElement(locked)));
}

TEST(SafariProfileScenario, WindowsAreToldApartByProfile) {
    SafariWorld world;
    SimulatedSafari::addProfileMenu(*world.desktop, world.safari, {{"Personal", true}, {"Work"}});
    WindowNumber picked = world.window("Work \u2014 Roadmap", 100);
    SimulatedSafari::addToolbar(*world.desktop, picked, std::string("Work"),
                                std::string("briefcase"));
    world.window("Personal \u2014 Recipes", 200);
    world.window("Unknown \u2014 Page", 300);
    WindowNumber locked = world.window("Bank, Private Browsing", 400);
    SimulatedSafari::addLockedPrivateScreen(*world.desktop, locked);
    world.startTracker(world.configuration());

    EXPECT_EQ(world.profileOf("Roadmap"), (WindowProfile{"Work", "briefcase", false}));
    EXPECT_EQ(world.storedSymbols, (std::map<std::string, std::string>{{"Work", "briefcase"}}));
    EXPECT_EQ(world.profileOf("Recipes"), (WindowProfile{"Personal", std::nullopt, false}));
    EXPECT_TRUE(world.has("Unknown \u2014 Page"));
    EXPECT_FALSE(world.profileOf("Unknown \u2014 Page"));
    EXPECT_EQ(world.profileOf("Bank"),
              (WindowProfile{"Private Browsing", "sunglasses.fill", true}));
}

TEST(SafariProfileScenario, APickerlessWindowIsPrivateOnlyOnceAPickerWasSeen) {
    SafariWorld world;
    WindowNumber plain = world.window("Private page", 100);
    SimulatedSafari::addToolbar(*world.desktop, plain, std::nullopt, std::nullopt, true, false);
    world.showsIcons = false;
    world.startTracker(world.configuration());
    EXPECT_FALSE(world.profileOf("Private page"));

    WindowNumber picked = world.window("Work \u2014 Roadmap", 300);
    SimulatedSafari::addToolbar(*world.desktop, picked, std::string("Work"),
                                std::string("briefcase"));
    world.desktop->activate(world.safari);
    world.desktop->focus(picked);
    world.settle(1.0);
    EXPECT_EQ(world.profileOf("Roadmap"), (WindowProfile{"Work", std::nullopt, false}));
    EXPECT_EQ(world.storedSymbols.at("Work"), "briefcase") << "stored even with icons hidden";
    // The activation dropped the picker-less read, so the window was read again.
    EXPECT_EQ(world.profileOf("Private page"),
              (WindowProfile{"Private Browsing", std::nullopt, true}));
}

}  // namespace
}  // namespace vorsett
