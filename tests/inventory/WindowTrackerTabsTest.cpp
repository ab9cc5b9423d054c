#include <gtest/gtest.h>

#include "inventory/FrontTabRefresh.h"
#include "inventory/IdentifierHash.h"
#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

using test::TrackerWorld;

struct TabbedApplication {
    const char* name;
    const char* bundleIdentifier;
    bool explicitTabList;
};

const TabbedApplication tabbedApplications[] = {
    {"Terminal", "com.apple.Terminal", false}, {"iTerm2", "com.googlecode.iterm2", false},
    {"Finder", "com.apple.finder", false},     {"IntelliJ IDEA", "com.jetbrains.intellij", false},
    {"Fork", "com.DanPristupov.Fork", false},  {"Finder", "com.apple.finder", true},
};

std::vector<WindowModel> tabsOf(const std::vector<WindowModel>& models) {
    std::vector<WindowModel> tabs;
    for (const WindowModel& model : models) {
        if (model.containerIdentity) {
            tabs.push_back(model);
        }
    }
    std::sort(tabs.begin(), tabs.end(), [](const WindowModel& a, const WindowModel& b) {
        return a.childOrder < b.childOrder;
    });
    return tabs;
}

TEST(WindowTrackerTabs, TabTreesOfSupportedApplicationsBecomeTabModels) {
    for (const TabbedApplication& app : tabbedApplications) {
        for (auto presentation :
             {WindowTracker::TabPresentation::separate, WindowTracker::TabPresentation::nested}) {
            bool nested = presentation == WindowTracker::TabPresentation::nested;
            SCOPED_TRACE(std::string(app.bundleIdentifier) +
                         (app.explicitTabList ? " AXTabs" : "") +
                         (nested ? " nested" : " separate"));
            TrackerWorld world;
            ApplicationSpec spec;
            spec.bundleIdentifier = app.bundleIdentifier;
            spec.name = app.name;
            ProcessIdentifier pid = world.desktop->addApplication(spec);
            WindowSpec window;
            window.title = "Host";
            WindowNumber host = world.desktop->addWindow(pid, window);
            if (app.explicitTabList) {
                world.desktop->addExplicitTabs(host, {"one", "two", "three"}, 1);
            } else {
                world.desktop->addInWindowTabs(host, {"one", "two", "three"}, 1);
            }
            std::vector<AXElement> elements = world.desktop->tabElements(host);
            ASSERT_EQ(elements.size(), 3u);
            world.settings.tabPresentation = [presentation](const std::string&) {
                return presentation;
            };
            world.start();

            std::vector<WindowModel> tabs = tabsOf(world.windows());
            ASSERT_EQ(tabs.size(), 3u);
            const char* titles[] = {"one", "two", "three"};
            WindowIdentity hostIdentity{pid, host, std::nullopt};
            for (size_t i = 0; i < 3; ++i) {
                const WindowModel& tab = tabs[i];
                EXPECT_EQ(tab.title, titles[i]);
                // Tabs without windows or identifiers of their own are told apart by their
                // element within their host.
                EXPECT_EQ(tab.identity, (WindowIdentity{pid, host, elements[i].hashValue()}));
                EXPECT_EQ(tab.containerIdentity, std::optional(hostIdentity));
                EXPECT_EQ(tab.accessibilityActionElement, std::optional(elements[i]));
                EXPECT_EQ(tab.isFrontTab, i == 1);
                // Only the front tab is captured through the host's window.
                EXPECT_EQ(tab.captureWindowIdentifier, i == 1 ? host : 0u);
                EXPECT_EQ(tab.destinationKind, nested
                                                   ? WindowDestinationKind::nestedTab
                                                   : WindowDestinationKind::windowLevelDestination);
                EXPECT_EQ(tab.parentIdentity, nested ? std::optional(hostIdentity) : std::nullopt);
            }
            // Nested tabs are listed under their window, which stays a record of its own.
            EXPECT_EQ(world.windows().size(), nested ? 4u : 3u);
        }
    }
}

TEST(WindowTrackerTabs, TabsWithTheirOwnIdentifiersKeepThemAcrossHosts) {
    TrackerWorld world;
    ApplicationSpec spec;
    spec.bundleIdentifier = "com.googlecode.iterm2";
    spec.name = "iTerm2";
    ProcessIdentifier pid = world.desktop->addApplication(spec);
    WindowSpec window;
    window.title = "Shells";
    WindowNumber host = world.desktop->addWindow(pid, window);
    world.desktop->addInWindowTabs(host, {"build", "logs"}, 0);
    std::vector<AXElement> elements = world.desktop->tabElements(host);
    world.desktop->setAttribute(elements[0], "AXIdentifier", AXValue("  session-1 "));
    world.desktop->setAttribute(elements[1], "AXIdentifier", AXValue("   "));
    world.start();

    std::vector<WindowModel> tabs = tabsOf(world.windows());
    ASSERT_EQ(tabs.size(), 2u);
    // A trimmed identifier names the tab wherever it is hosted; blank text is no identifier.
    EXPECT_EQ(tabs[0].identity, (WindowIdentity{pid, 0, identifierHash("session-1")}));
    EXPECT_EQ(tabs[1].identity, (WindowIdentity{pid, host, elements[1].hashValue()}));
}

TEST(WindowTrackerTabs, TabsWithOneIdentityAreLeftOutAsAmbiguous) {
    TrackerWorld world;
    ApplicationSpec spec;
    spec.bundleIdentifier = "com.apple.Terminal";
    spec.name = "Terminal";
    ProcessIdentifier pid = world.desktop->addApplication(spec);
    WindowSpec window;
    window.title = "Shells";
    WindowNumber host = world.desktop->addWindow(pid, window);
    world.desktop->addInWindowTabs(host, {"a", "b", "c"}, 0);
    std::vector<AXElement> elements = world.desktop->tabElements(host);
    world.desktop->setAttribute(elements[0], "AXIdentifier", AXValue("same"));
    world.desktop->setAttribute(elements[2], "AXIdentifier", AXValue("same"));
    world.start();

    std::vector<WindowModel> tabs = tabsOf(world.windows());
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].title, "b");
}

// Finder's tabs are native window tabs: each tab has a window of its own in the window list,
// so each tab is known by that window's number.
TEST(WindowTrackerTabs, TabsWithWindowsOfTheirOwnAreKnownByThoseWindows) {
    TrackerWorld world;
    ApplicationSpec spec;
    spec.bundleIdentifier = "com.apple.finder";
    spec.name = "Finder";
    ProcessIdentifier pid = world.desktop->addApplication(spec);
    WindowSpec window;
    window.title = "Documents";
    WindowNumber first = world.desktop->addWindow(pid, window);
    std::vector<WindowNumber> tabs =
        world.desktop->makeNativeTabs(first, {"Documents", "Downloads", "Desktop"}, 1);
    ASSERT_EQ(tabs.size(), 3u);
    world.start();

    std::vector<WindowModel> models = tabsOf(world.windows());
    ASSERT_EQ(models.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(models[i].identity, (WindowIdentity{pid, tabs[i], 0}));
        EXPECT_EQ(models[i].captureWindowIdentifier, tabs[i]);
        EXPECT_EQ(models[i].containerIdentity,
                  (std::optional(WindowIdentity{pid, tabs[1], std::nullopt})));
    }
    EXPECT_EQ(world.windows().size(), 3u);
}

// Before the switcher opens, the front tab is read again in one window only: the focused
// one, or without a focused tabbed window the application's most recent one. A tab picked
// silently in another window waits for the refresh, however many windows the application has.
TEST(WindowTrackerTabs, OpeningReadsTheFrontTabOfOneWindowOnly) {
    struct Case {
        const char* name;
        std::optional<size_t> focused;  // index of the focused window, or none
        size_t reread;                  // the window whose front tab is read again
    };
    const Case cases[] = {{"focused second", 1, 1}, {"focused last", 3, 3}, {"no focus", {}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackerWorld world;
        ApplicationSpec spec;
        spec.bundleIdentifier = "com.apple.Terminal";
        spec.name = "Terminal";
        ProcessIdentifier pid = world.desktop->addApplication(spec);
        std::vector<WindowNumber> hosts;
        for (int i = 0; i < 4; ++i) {
            WindowSpec window;
            window.title = "Shells " + std::to_string(i);
            window.frame = Rect{double(40 * i), 40, 400, 300};
            hosts.push_back(world.desktop->addWindow(pid, window));
            world.desktop->addInWindowTabs(hosts.back(), {"build", "logs", "tests"}, 0);
        }
        // The most recent window first in the store.
        for (auto host = hosts.rbegin(); host != hosts.rend(); ++host) {
            world.desktop->focus(*host);
        }
        world.start();
        world.settle(1);
        const std::vector<WindowModel> models = world.windows();
        // Every window's third tab is picked without the application saying so.
        for (WindowNumber host : hosts) {
            std::vector<AXElement> tabs = world.desktop->tabElements(host);
            world.desktop->setAttribute(tabs[0], "AXValue", AXValue(AXNumber::boolean(false)));
            world.desktop->setAttribute(tabs[2], "AXValue", AXValue(AXNumber::boolean(true)));
        }

        std::optional<uint32_t> focused;
        if (c.focused) {
            focused = hosts[*c.focused];
        }
        std::vector<WindowModel> refreshed = refreshFrontTabs(models, pid, focused);
        ASSERT_EQ(refreshed.size(), models.size());
        for (const WindowModel& model : refreshed) {
            if (!model.isTabBarTab()) {
                continue;
            }
            const bool reread = model.tabHostIdentity()->windowIdentifier == hosts[c.reread];
            const bool picked = model.title == "tests";
            EXPECT_EQ(model.isFrontTab, reread ? picked : model.title == "build") << model.title;
        }
    }
}

}  // namespace
}  // namespace vorsett
