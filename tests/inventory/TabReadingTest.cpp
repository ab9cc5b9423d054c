#include <gtest/gtest.h>

#include "inventory/TabReading.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "support/ForwardingAccessibility.h"

namespace vorsett {
namespace {

using Presentation = EligibleWindowTabPresentation;

// One window of one application, with tab elements of the test's own making.
struct TabWorld {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make(runtime);
    std::unique_ptr<SimulatedDesktop::Installation> ports = desktop->install();
    std::string bundleIdentifier;
    AXElement window;

    explicit TabWorld(std::string bundle) : bundleIdentifier(std::move(bundle)) {
        ApplicationSpec spec;
        spec.bundleIdentifier = bundleIdentifier;
        spec.name = "App";
        ProcessIdentifier pid = desktop->addApplication(spec);
        WindowSpec windowSpec;
        windowSpec.title = "Window";
        window = desktop->windowElement(desktop->addWindow(pid, windowSpec));
    }

    AXElement tabGroup(const std::vector<std::string>& titles, size_t selected = 0) {
        AXElement group = desktop->addCustomElement(window, "AXTabGroup");
        for (size_t i = 0; i < titles.size(); ++i) {
            desktop->addCustomElement(group, "AXRadioButton",
                                      {{"AXSubrole", AXValue("AXTabButton")},
                                       {"AXTitle", AXValue(titles[i])},
                                       {"AXValue", AXValue::boolean(i == selected)}},
                                      {"AXPress"});
        }
        return group;
    }

    std::pair<std::vector<AccessibilityTabTarget>, TabReadOutcome> read(
        bool nativeTabEvidence = false, Presentation presentation = Presentation::separate) {
        return readTabTargets(window, bundleIdentifier, presentation, nativeTabEvidence);
    }
};

// The simulated desktop's port, on a desktop whose windows show the tab bars applications
// draw (as the applications' own trees do on Linux).
class TabBarShowingAccessibility final : public test::ForwardingAccessibility {
  public:
    using ForwardingAccessibility::ForwardingAccessibility;

    bool windowsShowTheirTabBars() const override { return true; }
};

std::vector<std::string> titlesOf(const std::vector<AccessibilityTabTarget>& targets) {
    std::vector<std::string> titles;
    for (const AccessibilityTabTarget& target : targets) {
        titles.push_back(target.title);
    }
    return titles;
}

TEST(TabReading, TheFirstTabGroupWithTwoTabsWins) {
    TabWorld world("com.apple.Terminal");
    world.desktop->addCustomElement(world.window, "AXToolbar");
    world.tabGroup({"only"});
    world.tabGroup({"one", "two", "three"}, 2);
    auto [targets, outcome] = world.read();
    EXPECT_EQ(outcome, TabReadOutcome::success());
    EXPECT_EQ(titlesOf(targets), (std::vector<std::string>{"one", "two", "three"}));
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_TRUE(targets[2].isSelected);
    EXPECT_FALSE(targets[0].isSelected);
    EXPECT_EQ(targets[0].level, TabTargetLevel::window);
}

TEST(TabReading, PresentationDecidesTheLevel) {
    TabWorld world("com.googlecode.iterm2");
    world.tabGroup({"a", "b"});
    for (auto [presentation, level] : {std::pair{Presentation::separate, TabTargetLevel::window},
                                       std::pair{Presentation::nested, TabTargetLevel::nested}}) {
        auto [targets, outcome] = world.read(false, presentation);
        ASSERT_EQ(targets.size(), 2u);
        EXPECT_EQ(targets[0].level, level);
        EXPECT_EQ(targets[1].level, level);
    }
}

TEST(TabReading, UnreadableTabGroupIsAFailedReadOnlyWhenNoGroupGaveTabs) {
    TabWorld world("com.apple.finder");
    AXElement broken = world.tabGroup({"x", "y"});
    world.desktop->failAttribute(broken, "AXChildren", AXError::cannotComplete);
    auto [targets, outcome] = world.read();
    EXPECT_TRUE(targets.empty());
    EXPECT_EQ(outcome, TabReadOutcome::failed(AXError::cannotComplete));

    world.tabGroup({"p", "q"});
    auto [later, laterOutcome] = world.read();
    EXPECT_EQ(titlesOf(later), (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(laterOutcome, TabReadOutcome::success());
}

TEST(TabReading, TabListErrorsOtherThanMissingFailTheRead) {
    TabWorld world("com.DanPristupov.Fork");
    world.tabGroup({"repo-a", "repo-b"});
    world.desktop->failAttribute(world.window, "AXTabs", AXError::cannotComplete);
    auto [targets, outcome] = world.read();
    EXPECT_TRUE(targets.empty());
    EXPECT_EQ(outcome, TabReadOutcome::failed(AXError::cannotComplete));
}

TEST(TabReading, OtherApplicationsAreReadOnlyWithNativeTabEvidence) {
    TabWorld world("com.example.Editor");
    world.tabGroup({"left", "right"});
    std::int64_t before = world.desktop->requestsServed();
    auto [targets, outcome] = world.read(false);
    EXPECT_TRUE(targets.empty());
    EXPECT_EQ(outcome, TabReadOutcome::success());
    EXPECT_EQ(world.desktop->requestsServed(), before);  // nothing was asked

    auto [withEvidence, evidenceOutcome] = world.read(true);
    EXPECT_EQ(titlesOf(withEvidence), (std::vector<std::string>{"left", "right"}));
}

// Where windows show their tab bars, the window's tab group is the evidence; a window
// without one still gives no tabs.
TEST(TabReading, OtherApplicationsAreReadWhereWindowsShowTheirTabBars) {
    TabWorld world("com.example.Editor");
    ScopedInstall<Accessibility> port(std::make_shared<TabBarShowingAccessibility>(
        std::shared_ptr<Accessibility>(&Installed<Accessibility>::get(), [](Accessibility*) {})));
    world.desktop->addCustomElement(world.window, "AXToolbar");
    auto [none, noneOutcome] = world.read(false);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(noneOutcome, TabReadOutcome::success());

    world.tabGroup({"left", "right"}, 1);
    auto [targets, outcome] = world.read(false);
    EXPECT_EQ(titlesOf(targets), (std::vector<std::string>{"left", "right"}));
    EXPECT_EQ(outcome, TabReadOutcome::success());
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_TRUE(targets[1].isSelected);
}

TEST(TabReading, ExplicitTabListOfOneTabIsOneTarget) {
    TabWorld world("com.jetbrains.intellij");
    AXElement tab = world.desktop->addCustomElement(world.window, "AXRadioButton",
                                                    {{"AXTitle", AXValue("Project")}}, {"AXPress"});
    world.desktop->setAttribute(world.window, "AXTabs", AXValue(AXArray{AXValue(tab)}));
    auto [targets, outcome] = world.read();
    EXPECT_EQ(titlesOf(targets), std::vector<std::string>{"Project"});
    EXPECT_EQ(outcome, TabReadOutcome::success());
}

}  // namespace
}  // namespace vorsett
