#include "previews/TabVisitSnapshots.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"
#include "previews/PreviewTestSupport.h"

namespace vorsett {
namespace {

using test::tabModel;
using test::windowModel;

class TabVisitSnapshotsTest : public ::testing::Test {
  protected:
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};

    bool enabled = true;
    bool overlayVisible = false;
    std::optional<ProcessIdentifier> frontmost = 10;
    std::vector<WindowModel> windows;
    // Each capture as "<time> <tab ids in order>".
    std::vector<std::string> captures;

    std::shared_ptr<TabVisitSnapshots> snapshots = TabVisitSnapshots::make({
        .isEnabled = [this] { return enabled; },
        .overlayIsVisible = [this] { return overlayVisible; },
        .frontmostProcessIdentifier = [this] { return frontmost; },
        .currentWindows = [this] { return windows; },
        .capture =
            [this](std::vector<WindowModel> tabs) {
                std::string text = fmt::format("{:.2f}:", runtime->uptime() - 1000.0);
                for (const WindowModel& tab : tabs) {
                    text += " " + std::to_string(*tab.identity.accessibilityIdentifier);
                }
                captures.push_back(text);
            },
        .schedule = {},
    });

    // Editor (process 10) has host window 1 with tabs 11, 12 and 13; Terminal
    // (process 20) has host window 2 with tabs 21 and 22.
    WindowModel editorHost = windowModel(10, 1, Rect{0, 0, 800, 600});
    WindowModel terminalHost = windowModel(20, 2, Rect{0, 0, 800, 600});

    // The inventory with the given front tab of each host.
    void show(std::uint64_t editorFront, std::uint64_t terminalFront) {
        windows = {editorHost, terminalHost};
        for (std::uint64_t tab : {11, 12, 13}) {
            windows.push_back(tabModel(editorHost, tab, tab == editorFront));
        }
        for (std::uint64_t tab : {21, 22}) {
            windows.push_back(tabModel(terminalHost, tab, tab == terminalFront));
        }
    }

    void update(std::uint64_t editorFront, std::uint64_t terminalFront) {
        show(editorFront, terminalFront);
        snapshots->update();
    }
};

TEST_F(TabVisitSnapshotsTest, ATabSwitchIsCapturedOnceAQuarterSecondLater) {
    update(11, 21);
    runtime->advance(1);
    ASSERT_EQ(captures, (std::vector<std::string>{"0.25: 11 12 13"}));

    captures.clear();
    update(12, 21);
    runtime->advance(0.1);
    update(13, 21);
    runtime->advance(0.2);
    EXPECT_TRUE(captures.empty());
    runtime->advance(0.05);
    // The front tab leads the list, the others follow in inventory order.
    EXPECT_EQ(captures, (std::vector<std::string>{"1.35: 13 11 12"}));
}

TEST_F(TabVisitSnapshotsTest, LeavingAnApplicationCapturesItsTabsAtOnce) {
    update(11, 21);
    runtime->advance(1);
    captures.clear();

    overlayVisible = true;
    frontmost = 20;
    update(11, 21);
    // The editor's tabs go at once, overlay or not.
    EXPECT_EQ(captures, (std::vector<std::string>{"1.00: 11 12 13"}));
    overlayVisible = false;
    runtime->advance(0.25);
    EXPECT_EQ(captures, (std::vector<std::string>{"1.00: 11 12 13", "1.25: 21 22"}));
}

TEST_F(TabVisitSnapshotsTest, WithoutAFrontmostApplicationEveryKnownTabIsLeft) {
    update(11, 21);
    runtime->advance(1);
    captures.clear();

    frontmost.reset();
    update(11, 21);
    EXPECT_EQ(captures, (std::vector<std::string>{"1.00: 11 12 13"}));
    runtime->advance(5);
    ASSERT_EQ(captures.size(), 1u);
    // Both sets are empty now: the editor's tab counts as newly front again.
    frontmost = 10;
    update(11, 21);
    runtime->advance(0.25);
    EXPECT_EQ(captures.back(), "6.25: 11 12 13");
}

TEST_F(TabVisitSnapshotsTest, AnUpdateWithoutANewFrontTabLeavesThePendingCaptureAlone) {
    update(11, 21);
    runtime->advance(0.2);
    // The Terminal's tab changes, but Terminal is not frontmost.
    update(11, 22);
    runtime->advance(0.05);
    EXPECT_EQ(captures, (std::vector<std::string>{"0.25: 11 12 13"}));
    update(11, 22);
    runtime->advance(5);
    EXPECT_EQ(captures.size(), 1u);
}

TEST_F(TabVisitSnapshotsTest, TheCaptureWaitsForTheOverlayToClose) {
    update(11, 21);
    overlayVisible = true;
    runtime->advance(1.2);
    EXPECT_TRUE(captures.empty());
    overlayVisible = false;
    runtime->advance(0.25);
    EXPECT_EQ(captures, (std::vector<std::string>{"1.25: 11 12 13"}));

    // A host whose tab is no longer in front when the overlay goes away is
    // dropped.
    captures.clear();
    update(12, 21);
    overlayVisible = true;
    runtime->advance(0.5);
    windows.erase(windows.begin() + 3);  // tab 12 is gone
    snapshots->update();
    overlayVisible = false;
    runtime->advance(1);
    EXPECT_TRUE(captures.empty());
}

TEST_F(TabVisitSnapshotsTest, TurningTheSettingOffForgetsEverything) {
    update(11, 21);
    runtime->advance(0.1);
    enabled = false;
    snapshots->update();
    enabled = true;
    runtime->advance(1);
    EXPECT_TRUE(captures.empty());
    // The front set was forgotten too: the same tab counts as newly front.
    update(11, 21);
    runtime->advance(0.25);
    EXPECT_EQ(captures, (std::vector<std::string>{"1.35: 11 12 13"}));

    // A work item already on its way captures nothing once disabled.
    captures.clear();
    update(12, 21);
    enabled = false;
    runtime->advance(0.25);
    EXPECT_TRUE(captures.empty());
    enabled = true;
    runtime->advance(1);
    EXPECT_TRUE(captures.empty());
}

TEST_F(TabVisitSnapshotsTest, OnlyFrontTabsDrawnInAVisibleHostAreCandidates) {
    const WindowModel front = tabModel(editorHost, 11, true);
    struct Case {
        const char* name;
        std::function<void(WindowModel&)> change;
        bool candidate;
    };
    const Case cases[] = {
        {"front tab", [](WindowModel&) {}, true},
        {"full screen", [](WindowModel& m) { m.state = WindowState::fullscreen(); }, true},
        {"minimized", [](WindowModel& m) { m.state = WindowState::minimized(); }, false},
        {"hidden", [](WindowModel& m) { m.state = WindowState::hidden(); }, false},
        {"other Space", [](WindowModel& m) { m.state = WindowState::otherSpace(); }, false},
        {"Stage Manager", [](WindowModel& m) { m.state = WindowState::stageManager(); }, false},
        {"Screen Time", [](WindowModel& m) { m.state = WindowState::screenTime(); }, false},
        {"not in front", [](WindowModel& m) { m.isFrontTab = false; }, false},
        {"own capture window", [](WindowModel& m) { m.captureWindowIdentifier = 77; }, false},
        {"no capture window", [](WindowModel& m) { m.captureWindowIdentifier = 0; }, false},
        {"previews not allowed", [](WindowModel& m) { m.allowsPreviewCapture = false; }, false},
        {"chat server window",
         [](WindowModel& m) {
             m.applicationBundleIdentifier = "com.hnc.Discord";
             m.destinationKind = WindowDestinationKind::windowLevelDestination;
             m.countsAsSeparateWindow = true;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowModel model = front;
        c.change(model);
        EXPECT_EQ(TabVisitSnapshots::isVisitCandidate(model), c.candidate);
    }
}

TEST_F(TabVisitSnapshotsTest, AHostWhoseTabsHaveNoElementIsStillHandedOver) {
    show(11, 21);
    for (WindowModel& window : windows) {
        window.accessibilityActionElement.reset();
    }
    snapshots->update();
    runtime->advance(0.25);
    EXPECT_EQ(captures, (std::vector<std::string>{"0.25:"}));
}

TEST_F(TabVisitSnapshotsTest, AReleasedObjectsPendingCaptureDoesNothing) {
    update(11, 21);
    snapshots.reset();
    runtime->advance(1);
    EXPECT_TRUE(captures.empty());
}

}  // namespace
}  // namespace vorsett
