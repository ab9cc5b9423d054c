#include "inventory/WindowModel.h"

#include <gtest/gtest.h>

#include <functional>

#include "inventory/InventoryTestDesktop.h"
#include "platform/Strings.h"
#include "support/WindowIdentities.h"

namespace vorsett {
namespace {

using test::id;

WindowModel record(std::string title, int64_t count = 1) {
    WindowModel m;
    m.identity = id(1, 10);
    m.title = std::move(title);
    m.applicationName = "Editor";
    m.collapsedWindowCount = count;
    return m;
}

TEST(WindowModelTest, DisplayTitle) {
    const std::string unreadable = localizedString("window_title_unreadable");
    ASSERT_NE(unreadable, "window_title_unreadable");
    struct Case {
        WindowModel model;
        std::string expected;
    };
    WindowModel emptyGroupTitle = record("Doc", 2);
    emptyGroupTitle.collapsedGroupTitle = "";
    WindowModel namedGroup = record("Doc", 3);
    namedGroup.collapsedGroupTitle = "Work";
    const Case cases[] = {
        {record(""), "Editor"},       {record("(null)"), unreadable},
        {record("(NULL)"), "(NULL)"}, {record("(null) "), "(null) "},
        {record("   "), "   "},       {record("Doc", 0), "Doc"},
        {record("", -5), "Editor"},   {record("Doc", 2), "Editor"},
        {emptyGroupTitle, ""},        {namedGroup, "Work"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.model.displayTitle(), c.expected)
            << c.model.title << " / " << c.model.collapsedWindowCount;
    }
}

TEST(WindowModelTest, HostAndTargetRules) {
    WindowIdentity host = id(1, 10);
    AXElement tab;
    struct Case {
        const char* label;
        std::function<void(WindowModel&)> shape;
        std::optional<WindowIdentity> tabHost;
        bool discordEntry;
        bool tabBarTab;
    };
    const Case cases[] = {
        {"plain window", [](WindowModel&) {}, std::nullopt, false, false},
        {"nested tab",
         [&](WindowModel& m) {
             m.parentIdentity = host;
             m.containerIdentity = host;
             m.accessibilityActionElement = tab;
         },
         host, false, true},
        {"tab known only by its container",
         [&](WindowModel& m) {
             m.containerIdentity = host;
             m.accessibilityActionElement = tab;
         },
         host, false, true},
        {"tab without an action element", [&](WindowModel& m) { m.parentIdentity = host; }, host,
         false, false},
        {"menu-item target",
         [&](WindowModel& m) {
             m.containerIdentity = host;
             m.accessibilityActionElement = tab;
             m.activatesThroughMenuItem = true;
         },
         host, false, false},
        {"Discord server entry",
         [&](WindowModel& m) {
             m.applicationBundleIdentifier = WindowModel::discordBundleIdentifier;
             m.destinationKind = WindowDestinationKind::windowLevelDestination;
             m.countsAsSeparateWindow = true;
             m.containerIdentity = host;
             m.accessibilityActionElement = tab;
         },
         host, true, false},
        {"Discord window",
         [](WindowModel& m) { m.applicationBundleIdentifier = "com.hnc.Discord"; }, std::nullopt,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WindowModel model = record("Target");
        model.identity = id(1, 10, 7);
        c.shape(model);
        EXPECT_EQ(model.tabHostIdentity(), c.tabHost);
        EXPECT_EQ(model.hostIdentity(), c.tabHost.value_or(model.identity));
        EXPECT_EQ(model.isDiscordServerEntry(), c.discordEntry);
        EXPECT_EQ(model.isTabBarTab(), c.tabBarTab);
    }
}

TEST(WindowModelTest, IdentityHashingAndWindowLevel) {
    std::hash<WindowIdentity> hash;
    EXPECT_EQ(hash(id(1, 2, 5)), hash(id(1, 2, 5)));
    EXPECT_NE(hash(id(1, 2)), hash(id(1, 2, 0)));
    EXPECT_EQ(id(3, 4, 9).windowLevel(), id(3, 4));
}

TEST(WindowModelTest, StateSetAlgebra) {
    const WindowState hiddenMinimized{WindowState::hidden(), WindowState::minimized()};
    EXPECT_EQ(hiddenMinimized.rawValue, 3);
    EXPECT_TRUE(hiddenMinimized.contains(WindowState::hidden()));
    EXPECT_TRUE(WindowState::hidden().isSubset(hiddenMinimized));
    EXPECT_TRUE(hiddenMinimized.isDisjoint(WindowState::screenTime()));
    EXPECT_EQ(hiddenMinimized.symmetricDifference(WindowState{3 | 8}), WindowState::otherSpace());
    WindowState state(0xFF);  // any raw value is accepted
    state.remove(WindowState::fullscreen());
    EXPECT_EQ(state.rawValue, 0xFB);
    EXPECT_TRUE(WindowState{}.isEmpty());
}

class WindowModelCopyTest : public ::testing::Test {
  protected:
    test::InventoryTestDesktop world;
    ProcessIdentifier app = [this] {
        ApplicationSpec spec;
        spec.bundleIdentifier = "com.example.editor";
        spec.name = "Editor";
        return world.desktop->addApplication(spec);
    }();

    WindowModel tab() {
        WindowModel m;
        m.identity = id(app, 0, 77);
        m.accessibilityElement = world.desktop->applicationElement(app);
        m.accessibilityActionElement = world.desktop->applicationElement(app);
        m.title = "Tab";
        m.applicationName = "Editor";
        m.frame = Rect{1, 2, 3, 4};
        m.state = WindowState::minimized();
        m.destinationKind = WindowDestinationKind::nestedTab;
        m.parentIdentity = id(app, 40);
        m.childOrder = 2;
        m.isFrontTab = true;
        m.profile = WindowProfile{"Work", std::nullopt, false};
        return m;
    }
};

TEST_F(WindowModelCopyTest, HostWindowModel) {
    WindowModel child = tab();
    std::optional<WindowModel> host = child.hostWindowModel();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->identity, id(app, 40));
    EXPECT_EQ(host->captureWindowIdentifier, 40u);
    EXPECT_EQ(host->title, "Editor");
    EXPECT_EQ(host->destinationKind, WindowDestinationKind::window);
    EXPECT_TRUE(host->allowsPreviewCapture);
    EXPECT_FALSE(host->accessibilityActionElement);
    EXPECT_EQ(host->accessibilityElement, child.accessibilityElement);
    EXPECT_FALSE(host->parentIdentity || host->containerIdentity || host->childOrder);
    EXPECT_FALSE(host->isFrontTab);
    EXPECT_EQ(host->state, WindowState::minimized());
    EXPECT_EQ(host->profile, child.profile);
    EXPECT_EQ(host->applicationBundleIdentifier, "com.example.editor");

    child.containerIdentity = id(app, 41);
    child.containerTitle = "Window";
    host = child.hostWindowModel();
    EXPECT_EQ(host->identity, id(app, 41));
    EXPECT_EQ(host->captureWindowIdentifier, 41u);
    EXPECT_EQ(host->title, "Window");

    EXPECT_FALSE(record("Plain").hostWindowModel());
}

TEST_F(WindowModelCopyTest, CollapsedAndRetitledCopies) {
    WindowModel first = tab();
    first.applicationBundleIdentifier = "kept.identifier";

    WindowModel untitled = first.makeCollapsedWindowModel(4, std::nullopt, std::nullopt);
    EXPECT_EQ(untitled.collapsedWindowCount, 4);
    EXPECT_FALSE(untitled.profile);
    EXPECT_EQ(untitled.state, WindowState::minimized());
    EXPECT_EQ(untitled.applicationBundleIdentifier, "kept.identifier");

    WindowModel titled = first.makeCollapsedWindowModel(2, "Work", WindowState::hidden());
    EXPECT_EQ(titled.profile, first.profile);
    EXPECT_EQ(titled.state, WindowState::hidden());
    EXPECT_EQ(titled.displayTitle(), "Work");

    WindowModel renamed = first.withTitle("Server", std::nullopt);
    EXPECT_EQ(renamed.title, "Server");
    EXPECT_FALSE(renamed.profile);
    EXPECT_EQ(renamed.parentIdentity, first.parentIdentity);

    WindowModel moved = first.withCaptureWindowIdentifier(99, false);
    EXPECT_EQ(moved.captureWindowIdentifier, 99u);
    EXPECT_FALSE(moved.isFrontTab);
}

TEST_F(WindowModelCopyTest, MissingBundleIdentifierIsFilledWhileTheProcessRuns) {
    WindowModel model = tab();
    EXPECT_EQ(model.withTitle("T", std::nullopt).applicationBundleIdentifier, "com.example.editor");
    world.desktop->terminate(app);
    EXPECT_FALSE(model.withTitle("T", std::nullopt).applicationBundleIdentifier);
    EXPECT_FALSE(model.withCaptureWindowIdentifier(1, true).applicationBundleIdentifier);
}

}  // namespace
}  // namespace vorsett
