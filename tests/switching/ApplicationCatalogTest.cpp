#include "switching/ApplicationCatalog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/ThreadRuntime.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedApplicationFolder.h"
#include "platform/sim/SimulatedDesktop.h"
#include "support/SessionWindows.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;

std::string entry(const std::string& name, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

using test::namesOf;

class ApplicationCatalogTest : public ::testing::Test {
  protected:
    ApplicationCatalogTest()
        : install(runtime),
          queue(runtime->makeQueue("app.quorvell.Vorsett.application-catalog",
                                   QualityOfService::utility)) {
        user = folder.path() / "user";
        system = folder.path() / "system";
        fs::create_directories(user);
        fs::create_directories(system);
    }

    std::shared_ptr<ApplicationCatalog> makeCatalog(
        ApplicationCatalog::IconLoader loader = {},
        std::vector<std::string> additional = ApplicationCatalog::additionalApplicationURLs()) {
        return std::make_shared<ApplicationCatalog>(
            queue, std::vector<std::string>{user.string(), system.string()},
            ApplicationCatalog::Clock(), std::move(loader), std::move(additional));
    }

    // Requests and runs everything; nothing when no delivery came.
    std::optional<std::vector<InstalledApplication>> request(ApplicationCatalog& catalog,
                                                             const std::string& query,
                                                             int limit = 10) {
        std::optional<std::vector<InstalledApplication>> delivered;
        catalog.requestApplications(query, limit, [&](std::vector<InstalledApplication> list) {
            delivered = std::move(list);
        });
        runtime->runUntilIdle();
        return delivered;
    }

    std::vector<std::string> found(ApplicationCatalog& catalog, const std::string& query) {
        return namesOf(request(catalog, query).value_or(std::vector<InstalledApplication>{}));
    }

    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> install;
    std::shared_ptr<SerialQueue> queue;
    test::TemporaryFolder folder;
    fs::path user;
    fs::path system;
};

TEST_F(ApplicationCatalogTest, ScanKeepsVisibleEntriesOfEveryDepthOnce) {
    folder.write("user/calendar.desktop", entry("Calendar", "Icon=calendar\n"));
    folder.write("user/work/tools/deep/cal-notes.desktop", entry("Cal Notes"));
    folder.write("user/.calhidden.desktop", entry("Cal Hidden File"));
    folder.write("user/.private/calx.desktop", entry("Cal In Hidden Folder"));
    folder.write("user/app.quorvell.Vorsett.desktop", entry("Calvorsett"));
    folder.write("user/calnodisplay.desktop", entry("Cal No Display", "NoDisplay=true\n"));
    folder.write("user/calbroken.desktop", "[Desktop Entry]\nName=Cal Broken\n");
    folder.write("user/calreadme.txt", entry("Cal Text File"));
    folder.write("user/CALSHOUT.DESKTOP", entry("Cal Upper Case"));
    // Nothing inside an entry is visited, even when the entry is a folder.
    folder.write("user/calfolder.desktop/inner.desktop", entry("Cal Inside"));
    folder.write("system/calculator.desktop", entry("Calculator"));
    fs::create_symlink(system / "calculator.desktop", user / "a-link.desktop");
    folder.write("system/kde/calligra.desktop", entry("Calligra"));

    auto catalog = makeCatalog();
    const auto delivered = request(*catalog, "cal");
    ASSERT_TRUE(delivered);
    EXPECT_EQ(namesOf(*delivered), (std::vector<std::string>{"Calendar", "Calligra", "Cal Notes",
                                                             "Calculator", "Cal Upper Case"}));
    for (const auto& application : *delivered) {
        if (application.name == "Calculator") {
            // Reached first through the link in the earlier root.
            EXPECT_EQ(application.url, (user / "a-link.desktop").string());
            EXPECT_EQ(application.canonicalURL, (system / "calculator.desktop").string());
            EXPECT_EQ(application.bundleIdentifier, "a-link");
        }
        if (application.name == "Calligra") {
            EXPECT_EQ(application.bundleIdentifier, "kde-calligra");
        }
        EXPECT_FALSE(application.processIdentifier);
        EXPECT_TRUE(application.state.isEmpty());
    }
}

TEST_F(ApplicationCatalogTest, AnEarlierEntryWithTheSameIdOverridesOrRemovesALaterOne) {
    folder.write("system/org.files.desktop", entry("Files"));
    folder.write("user/org.files.desktop", entry("Files", "Hidden=true\n"));
    folder.write("system/org.editor.desktop", entry("Editor"));
    folder.write("user/org.editor.desktop", entry("Editor Custom"));
    auto catalog = makeCatalog();
    EXPECT_TRUE(found(*catalog, "files").empty());
    const auto editors = request(*catalog, "editor");
    ASSERT_TRUE(editors);
    ASSERT_EQ(namesOf(*editors), std::vector<std::string>{"Editor Custom"});
    EXPECT_EQ((*editors)[0].url, (user / "org.editor.desktop").string());
}

// The settings ask for one application by identifier whether or not it runs;
// the answer follows the scan's rules without waiting for a scan.
TEST_F(ApplicationCatalogTest, ALookupByIdentifierFollowsTheScansRules) {
    folder.write("system/com.hnc.Discord.desktop", entry("Discord"));
    folder.write("system/org.files.desktop", entry("Files"));
    folder.write("user/org.files.desktop", entry("Files", "Hidden=true\n"));
    folder.write("system/org.editor.desktop", entry("Editor"));
    folder.write("user/org.editor.desktop", entry("Editor Custom"));
    folder.write("system/kde/calligra.desktop", entry("Calligra"));
    folder.write("user/.private/calx.desktop", entry("Cal In Hidden Folder"));
    folder.write("user/quiet.desktop", entry("Quiet", "NoDisplay=true\n"));
    folder.write("user/app.quorvell.Vorsett.desktop", entry("Vorsett"));
    std::error_code error;
    fs::create_directory_symlink(system / "kde", user / "linked", error);
    ASSERT_FALSE(error);
    auto catalog = makeCatalog();

    const struct {
        std::string identifier;
        std::optional<std::string> name;
        fs::path url;
    } cases[] = {
        {"com.hnc.Discord", "Discord", system / "com.hnc.Discord.desktop"},
        {"org.editor", "Editor Custom", user / "org.editor.desktop"},
        {"kde-calligra", "Calligra", system / "kde" / "calligra.desktop"},
        {"org.files", std::nullopt, {}},  // the user's hidden copy removes it
        {".private-calx", std::nullopt, {}},
        {"linked-calligra", std::nullopt, {}},  // no symbolic link to a folder is followed
        {"quiet", std::nullopt, {}},
        {"app.quorvell.Vorsett", std::nullopt, {}},
        {"org.absent", std::nullopt, {}},
        {"", std::nullopt, {}},
        {"../system/org.files", std::nullopt, {}},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.identifier);
        const std::optional<InstalledApplication> found =
            catalog->installedApplication(expected.identifier);
        ASSERT_EQ(found.has_value(), expected.name.has_value());
        if (found) {
            EXPECT_EQ(found->name, *expected.name);
            EXPECT_EQ(found->url, expected.url.string());
            EXPECT_EQ(found->bundleIdentifier, expected.identifier);
        }
    }
    // Nothing was scheduled: the lookup reads the entry at once.
    EXPECT_TRUE(runtime->isIdle());
}

// The integrations know a supported application by one identifier; its
// packages install it under entries of their own, and the catalog finds and
// lists it under the integrations' identifier either way.
TEST_F(ApplicationCatalogTest, SupportedApplicationsAreFoundByTheirPackagesEntries) {
    folder.write("system/com.slack.Slack.desktop", entry("Slack"));
    folder.write("user/discord-ptb.desktop", entry("Discord PTB"));
    folder.write("user/jetbrains-idea-ce.desktop", entry("IntelliJ IDEA Community Edition"));
    folder.write("system/intellij-idea-ultimate_intellij-idea-ultimate.desktop",
                 entry("IntelliJ IDEA Ultimate"));
    auto catalog = makeCatalog();
    const struct {
        std::string identifier;
        fs::path url;
    } cases[] = {
        {"com.tinyspeck.slackmacgap", system / "com.slack.Slack.desktop"},
        {"com.hnc.Discord", user / "discord-ptb.desktop"},
        {"com.jetbrains.intellij.ce", user / "jetbrains-idea-ce.desktop"},
        {"com.jetbrains.intellij",
         system / "intellij-idea-ultimate_intellij-idea-ultimate.desktop"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.identifier);
        const std::optional<InstalledApplication> found =
            catalog->installedApplication(expected.identifier);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->url, expected.url.string());
        EXPECT_EQ(found->bundleIdentifier, expected.identifier);
    }
    const auto slack = request(*catalog, "slack");
    ASSERT_TRUE(slack);
    ASSERT_EQ(slack->size(), 1u);
    EXPECT_EQ((*slack)[0].bundleIdentifier, "com.tinyspeck.slackmacgap");

    // A hidden user copy of the distribution's entry removes that entry
    // only: the Flatpak's still counts.
    folder.write("system/slack.desktop", entry("Slack"));
    folder.write("user/slack.desktop", entry("Slack", "Hidden=true\n"));
    EXPECT_EQ(catalog->installedApplication("com.tinyspeck.slackmacgap")->url,
              (system / "com.slack.Slack.desktop").string());
    EXPECT_FALSE(catalog->installedApplication("com.apple.Safari"));
}

// An installed application looks the same in the search's rows and wherever
// it is looked up by identifier (the settings' list of applications).
TEST_F(ApplicationCatalogTest, ALookupCarriesTheIconTheSearchShows) {
    folder.write("system/org.xfce.mousepad.desktop", entry("Mousepad", "Icon=org.xfce.mousepad\n"));
    folder.write("system/org.plain.desktop", entry("Mouse Plain"));
    std::vector<std::string> asked;
    auto catalog = makeCatalog([&](const std::string& url) -> std::optional<IconHandle> {
        asked.push_back(fs::path(url).filename().string());
        return url.ends_with("mousepad.desktop") ? std::optional(IconHandle{7}) : std::nullopt;
    });
    const auto delivered = request(*catalog, "mouse");
    ASSERT_TRUE(delivered);
    ASSERT_EQ(namesOf(*delivered), (std::vector<std::string>{"Mousepad", "Mouse Plain"}));
    EXPECT_EQ((*delivered)[0].icon, IconHandle{7});
    EXPECT_FALSE((*delivered)[1].icon);
    EXPECT_EQ(catalog->installedApplication("org.xfce.mousepad")->icon, IconHandle{7});
    EXPECT_FALSE(catalog->installedApplication("org.plain")->icon);
    EXPECT_FALSE(catalog->installedApplication("org.absent"));
    EXPECT_EQ(asked.back(), "org.plain.desktop") << "nothing asked for an absent entry";
}

TEST_F(ApplicationCatalogTest, AdditionalEntriesComeAfterTheRootsAndOnlyOnce) {
    const auto outside = folder.write("elsewhere/org.manager.desktop", entry("Manager"));
    auto catalog = makeCatalog({}, {outside.string()});
    EXPECT_EQ(found(*catalog, "manager"), std::vector<std::string>{"Manager"});

    fs::create_symlink(outside, system / "org.manager.desktop");
    auto second = makeCatalog({}, {outside.string()});
    const auto delivered = request(*second, "manager");
    ASSERT_TRUE(delivered);
    ASSERT_EQ(delivered->size(), 1u);
    EXPECT_EQ((*delivered)[0].url, (system / "org.manager.desktop").string());
}

TEST_F(ApplicationCatalogTest, ApplicationsOfTheSimulatedDesktopInstallAsEntries) {
    auto desktop = SimulatedDesktop::make(runtime);
    for (const char* name : {"Calendar", "Notes"}) {
        ApplicationSpec application;
        application.bundleIdentifier = std::string("org.") + name;
        application.name = name;
        desktop->addApplication(application);
    }
    std::error_code error;
    writeDesktopEntries(desktop->workspace()->runningApplications(), user, error);
    ASSERT_FALSE(error);
    auto catalog = makeCatalog();
    const auto delivered = request(*catalog, "cal");
    ASSERT_TRUE(delivered);
    ASSERT_EQ(namesOf(*delivered), std::vector<std::string>{"Calendar"});
    EXPECT_EQ((*delivered)[0].bundleIdentifier, "org.Calendar");
}

TEST_F(ApplicationCatalogTest, AScanStaysInUseForFiveMinutes) {
    folder.write("user/calendar.desktop", entry("Calendar"));
    auto catalog = makeCatalog();
    catalog->preload();
    runtime->runUntilIdle();
    folder.write("user/calibre.desktop", entry("Calibre"));
    EXPECT_EQ(found(*catalog, "cal"), std::vector<std::string>{"Calendar"});
    runtime->advance(299);
    EXPECT_EQ(found(*catalog, "cal"), std::vector<std::string>{"Calendar"});
    runtime->advance(1);
    EXPECT_EQ(found(*catalog, "cal"), (std::vector<std::string>{"Calibre", "Calendar"}));
}

// The desktop tells of entries installed or removed: the next search sees
// them, however young the scan.
TEST_F(ApplicationCatalogTest, ANoticeOfChangedEntriesScansAgainAtOnce) {
    folder.write("user/calendar.desktop", entry("Calendar"));
    auto catalog = makeCatalog();
    catalog->preload();
    runtime->runUntilIdle();
    folder.write("user/calibre.desktop", entry("Calibre"));
    fs::remove(user / "calendar.desktop");
    catalog->installedApplicationsChanged();
    runtime->runUntilIdle();
    EXPECT_EQ(found(*catalog, "cal"), std::vector<std::string>{"Calibre"});
}

TEST_F(ApplicationCatalogTest, AClockThatWentBackKeepsTheScan) {
    double now = 5000;
    folder.write("user/calendar.desktop", entry("Calendar"));
    auto catalog = std::make_shared<ApplicationCatalog>(
        queue, std::vector<std::string>{user.string()}, [&] { return now; });
    EXPECT_EQ(found(*catalog, "cal"), std::vector<std::string>{"Calendar"});
    folder.write("user/calibre.desktop", entry("Calibre"));
    now = 10;
    EXPECT_EQ(found(*catalog, "cal"), std::vector<std::string>{"Calendar"});
    now = 5300;
    EXPECT_EQ(found(*catalog, "cal").size(), 2u);
}

TEST_F(ApplicationCatalogTest, EntriesDeletedSinceTheScanAreLeftOut) {
    for (const char* name : {"Calendar", "Calculator", "Calypso"}) {
        folder.write(std::string("user/") + name + ".desktop", entry(name));
    }
    auto catalog = makeCatalog();
    EXPECT_EQ(found(*catalog, "cal").size(), 3u);
    fs::remove(user / "Calculator.desktop");
    const auto delivered = request(*catalog, "cal", 3);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(namesOf(*delivered), (std::vector<std::string>{"Calypso", "Calendar"}));
}

TEST_F(ApplicationCatalogTest, EmptyQueriesDeliverEmptyLists) {
    folder.write("user/calendar.desktop", entry("Calendar"));
    auto catalog = makeCatalog();
    for (const std::string query : {"", "  \n\t"}) {
        const auto delivered = request(*catalog, query);
        ASSERT_TRUE(delivered) << '"' << query << '"';
        EXPECT_TRUE(delivered->empty());
    }
    const auto limited = request(*catalog, "cal", 0);
    ASSERT_TRUE(limited);
    EXPECT_TRUE(limited->empty());
}

TEST_F(ApplicationCatalogTest, OnlyTheLatestRequestDeliversOnTheMainQueue) {
    folder.write("user/calendar.desktop", entry("Calendar"));
    auto catalog = makeCatalog();
    std::vector<std::string> calls;
    bool onMain = false;
    bool onCatalogQueue = true;
    catalog->requestApplications("cal", 5, [&](auto) { calls.push_back("first"); });
    catalog->requestApplications("calendar", 5, [&](auto list) {
        calls.push_back("second:" + std::to_string(list.size()));
        onMain = runtime->mainQueue()->isCurrent();
        onCatalogQueue = queue->isCurrent();
    });
    EXPECT_TRUE(calls.empty());  // never synchronous
    runtime->runUntilIdle();
    EXPECT_EQ(calls, std::vector<std::string>{"second:1"});
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(onCatalogQueue);

    calls.clear();
    catalog->requestApplications("cal", 5, [&](auto) { calls.push_back("cancelled"); });
    catalog->cancelApplicationRequests();
    runtime->runUntilIdle();
    EXPECT_TRUE(calls.empty());
}

TEST_F(ApplicationCatalogTest, ARequestStopsAtItsNextTestButNotAfterItsLast) {
    for (const char* name : {"Calendar", "Calculator"}) {
        folder.write(std::string("user/") + name + ".desktop", entry(name));
    }
    // The icon loader stands in for the main queue cancelling while the
    // catalog loads icons.
    std::shared_ptr<ApplicationCatalog> catalog;
    std::vector<std::string> loaded;
    std::string cancelAfter;
    catalog = makeCatalog([&](const std::string& url) -> std::optional<IconHandle> {
        loaded.push_back(fs::path(url).filename().string());
        if (loaded.back() == cancelAfter) {
            runtime->mainQueue()->sync([&] { catalog->cancelApplicationRequests(); });
        }
        return IconHandle{loaded.size()};
    });

    cancelAfter = "Calendar.desktop";  // the first of two: the second test fails
    EXPECT_FALSE(request(*catalog, "cal"));
    EXPECT_EQ(loaded, std::vector<std::string>{"Calendar.desktop"});

    loaded.clear();
    cancelAfter = "Calculator.desktop";  // the last: already past every test
    const auto delivered = request(*catalog, "cal");
    ASSERT_TRUE(delivered);
    ASSERT_EQ(delivered->size(), 2u);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Calendar.desktop", "Calculator.desktop"}));
    // Each delivered application carries the icon loaded for it.
    EXPECT_EQ((*delivered)[0].icon, IconHandle{1});
    EXPECT_EQ((*delivered)[1].icon, IconHandle{2});
}

TEST_F(ApplicationCatalogTest, NothingRunsOrIsDeliveredOnceTheCatalogIsGone) {
    folder.write("user/calendar.desktop", entry("Calendar"));
    int loads = 0;
    auto catalog = makeCatalog([&](const std::string&) -> std::optional<IconHandle> {
        ++loads;
        return std::nullopt;
    });
    bool delivered = false;
    catalog->preload();
    catalog->requestApplications("cal", 5, [&](auto) { delivered = true; });
    catalog.reset();
    runtime->runUntilIdle();
    EXPECT_FALSE(delivered);
    EXPECT_EQ(loads, 0);
}

TEST(ApplicationCatalogThreadTest, DeliversOnTheMainThreadFromItsOwnQueue) {
    test::TemporaryFolder folder;
    folder.write("calendar.desktop", entry("Calendar"));
    auto runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> install(runtime);
    auto queue = runtime->makeQueue("catalog", QualityOfService::utility);
    std::atomic<bool> iconLoadedOnQueue{false};
    auto catalog = std::make_shared<ApplicationCatalog>(
        queue, std::vector<std::string>{folder.path().string()}, ApplicationCatalog::Clock(),
        [&](const std::string&) -> std::optional<IconHandle> {
            iconLoadedOnQueue = queue->isCurrent();
            return std::nullopt;
        });
    std::optional<std::vector<std::string>> delivered;
    bool onMain = false;
    catalog->requestApplications("cal", 5, [&](auto list) {
        onMain = runtime->mainQueue()->isCurrent();
        delivered = namesOf(list);
    });
    ASSERT_TRUE(runtime->runMainUntil([&] { return delivered.has_value(); }, 30));
    EXPECT_EQ(*delivered, std::vector<std::string>{"Calendar"});
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(iconLoadedOnQueue);
}

}  // namespace
}  // namespace vorsett
