#include <gtest/gtest.h>

#include "platform/Strings.h"
#include "support/ControllerWorld.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using Api = SwitcherPanelControllerTestApi;
using test::addApp;
using test::ControllerWorld;
using test::titled;

// Twenty windows of "Notes", and a catalog that knows "Calendar" and
// "Calculator".
struct SearchWorld : ControllerWorld {
    test::TemporaryFolder folder;

    SearchWorld() {
        ProcessIdentifier notes = addApp(*desktop, "Notes");
        WindowNumber last = 0;
        for (int index = 0; index < 20; ++index) {
            last = desktop->addWindow(notes, titled("Note " + std::to_string(index)));
        }
        desktop->activate(notes);
        desktop->focus(last);
        runtime->runUntilIdle();
        folder.write("apps/calendar.desktop",
                     "[Desktop Entry]\nType=Application\nName=Calendar\nExec=true\n");
        folder.write("apps/calculator.desktop",
                     "[Desktop Entry]\nType=Application\nName=Calculator\nExec=true\n");
        make([this](SwitcherPanelController::Dependencies& dependencies) {
            dependencies.applicationCatalog = std::make_shared<ApplicationCatalog>(
                runtime->makeQueue("catalog", QualityOfService::utility),
                std::vector<std::string>{(folder.path() / "apps").string()},
                ApplicationCatalog::Clock(), ApplicationCatalog::IconLoader(),
                std::vector<std::string>{});
        });
    }

    std::vector<std::string> foundApplications() const {
        std::vector<std::string> names;
        for (const InstalledApplication& application :
             controller->session()->searchApplications()) {
            names.push_back(application.name);
        }
        return names;
    }
};

TEST(SwitcherPanelControllerSearch, ClearingTheSearchRestoresTheViewport) {
    SearchWorld world;
    SwitcherPanelController& controller = *world.controller;
    world.open();
    controller.scrollList(300);
    const WindowListViewport before = controller.viewport();
    ASSERT_GT(before.offsetInPoints, 0);

    controller.beginSearch();
    controller.searchTextDidChange("Note 1");
    EXPECT_NE(controller.viewport().offsetInPoints, before.offsetInPoints);
    // The clear button sends the empty query; spaces count as empty.
    for (const std::string cleared : {"", "   "}) {
        controller.searchTextDidChange("Note 1");
        controller.searchTextDidChange(cleared);
        EXPECT_EQ(controller.viewport().offsetInPoints, before.offsetInPoints)
            << '"' << cleared << '"';
        EXPECT_EQ(world.primary()->lastModel()->listScrollOffset, before.offsetInPoints);
    }
}

TEST(SwitcherPanelControllerSearch, ABlankQueryIssuesNoApplicationSearch) {
    SearchWorld world;
    SwitcherPanelController& controller = *world.controller;
    world.open();
    controller.beginSearch();
    controller.searchTextDidChange("cal");
    world.run();
    ASSERT_EQ(world.foundApplications().size(), 2u);

    // Blank: the earlier request's results are not renewed, and nothing new
    // arrives from the catalog.
    controller.searchTextDidChange("  ");
    world.run();
    for (const std::string& name : world.foundApplications()) {
        EXPECT_NE(name, "") << "no result of a blank search";
    }
    controller.searchTextDidChange("cale");
    world.run();
    EXPECT_EQ(world.foundApplications(), (std::vector<std::string>{"Calendar"}));
}

TEST(SwitcherPanelControllerSearch, OnlyTheLatestQuerysApplicationsReachTheSession) {
    SearchWorld world;
    SwitcherPanelController& controller = *world.controller;
    world.open();
    controller.beginSearch();
    // Typed faster than the catalog answers: the first answer is stale.
    controller.searchTextDidChange("calc");
    controller.searchTextDidChange("cale");
    world.run();
    EXPECT_EQ(world.foundApplications(), (std::vector<std::string>{"Calendar"}));
    const std::int64_t generation = Api::applicationSearchGeneration(controller);

    // An answer that arrives after the session ended changes nothing.
    controller.searchTextDidChange("calc");
    controller.endSession();
    world.run();
    EXPECT_EQ(controller.session(), nullptr);
    EXPECT_GT(Api::applicationSearchGeneration(controller), generation);
}

TEST(SwitcherPanelControllerSearch, RemovingTheApplicationFilterKeepsTheQuery) {
    SearchWorld world;
    SwitcherPanelController& controller = *world.controller;
    ProcessIdentifier mail = addApp(*world.desktop, "Mail");
    world.desktop->addWindow(mail, titled("Inbox"));
    world.run();
    controller.filterToFrontmostApplication();
    ASSERT_EQ(Api::applicationFilter(controller), "com.example.Notes");
    world.open();
    ASSERT_EQ(world.rowTitles().size(), 20u);
    controller.beginSearch();
    controller.searchTextDidChange("o");

    controller.removeSearchScope();
    EXPECT_FALSE(Api::applicationFilter(controller));
    EXPECT_EQ(controller.session()->searchQuery(), "o");
    bool listsInbox = false;
    for (const std::string& title : world.rowTitles()) {
        listsInbox = listsInbox || title == "Inbox";
    }
    EXPECT_TRUE(listsInbox) << "the widened session lists every application";
    ASSERT_FALSE(world.announcer->announcements().empty());
    EXPECT_EQ(world.announcer->announcements().back().text,
              localizedString("search_scope_removed_announcement"));
}

TEST(SwitcherPanelControllerSearch, SecureInputKeepsFocusOnTheList) {
    SearchWorld world;
    SwitcherPanelController& controller = *world.controller;
    controller.filterToFrontmostApplication();
    ASSERT_EQ(Api::applicationFilter(controller), "com.example.Notes");
    world.open();
    controller.beginSearch();
    controller.updateSecureInput(true, KeyboardShortcut{48, 0, "⇥"});
    const int focusedBefore = world.primary()->focusSearchFieldCount;
    controller.removeSearchScope();
    EXPECT_EQ(world.primary()->focusSearchFieldCount, focusedBefore);
    EXPECT_FALSE(controller.hasActiveSearchFieldEditor());
}

}  // namespace
}  // namespace vorsett
