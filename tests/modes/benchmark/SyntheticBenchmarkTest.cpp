#include "modes/benchmark/SyntheticBenchmark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/ControllerWorld.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

std::vector<std::string> titles(const std::vector<WindowModel>& windows) {
    std::vector<std::string> result;
    for (const WindowModel& window : windows) {
        result.push_back(window.title);
    }
    return result;
}

TEST(SyntheticBenchmarkTest, TabbedWindowsPairEachParentWithItsTab) {
    EXPECT_EQ(
        titles(SyntheticBenchmark::makeTabbedWindows(5)),
        (std::vector<std::string>{"Benchmark Parent 1", "Benchmark Tab 1", "Benchmark Parent 2",
                                  "Benchmark Tab 2", "Benchmark Parent 3"}));
    const std::vector<WindowModel> two = SyntheticBenchmark::makeTabbedWindows(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].destinationKind, WindowDestinationKind::nestedTab);
    EXPECT_EQ(two[1].parentIdentity, two[0].identity);
    EXPECT_EQ(two[1].identity.accessibilityIdentifier, 1u);
    EXPECT_EQ(two[1].containerTitle, "Benchmark Parent 1");
    EXPECT_EQ(two[0].applicationIcon, two[1].applicationIcon);
}

TEST(SyntheticBenchmarkTest, SearchWindowsAndRecordsCycleThroughTools) {
    const std::vector<WindowModel> windows = SyntheticBenchmark::makeSearchWindows(41);
    ASSERT_EQ(windows.size(), 41u);
    const WindowModel& last = windows[40];
    EXPECT_EQ(last.identity.processIdentifier, 1000);
    EXPECT_EQ(last.identity.windowIdentifier, 41u);
    EXPECT_EQ(last.captureWindowIdentifier, 41u);
    EXPECT_EQ(last.applicationName, "Development Tool 0");
    EXPECT_EQ(last.applicationBundleIdentifier, "com.example.tool0");
    EXPECT_EQ(windows[7].title, "Repository 00007 Dashboard");

    const auto records = SyntheticBenchmark::makeSearchRecords(4);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].level, TargetSearchLevel::nested);
    EXPECT_EQ(records[1].level, TargetSearchLevel::window);
    EXPECT_EQ(records[2].level, TargetSearchLevel::window);
    EXPECT_EQ(records[3].level, TargetSearchLevel::nested);
    EXPECT_EQ(records[3].parentPath, (std::vector<std::string>{"Workspace 3", "Project 3"}));
    EXPECT_TRUE(SyntheticBenchmark::makeSearchRecords(0).empty());
    EXPECT_EQ(SyntheticBenchmark::makeSearchApplication(2).name, "Repository Tool 2");
}

// Keeps every surface a harness makes, so that what a discarded harness drew
// can still be counted.
class KeepingSurfaceFactory final : public PanelSurfaceFactory {
  public:
    explicit KeepingSurfaceFactory(std::shared_ptr<RecordingSurfaceFactory> inner)
        : inner_(std::move(inner)) {}
    std::shared_ptr<PanelSurface> makePanelSurface(bool comfortable, Size contentSize) override {
        auto surface = inner_->makePanelSurface(comfortable, contentSize);
        kept.push_back(std::static_pointer_cast<RecordingPanelSurface>(surface));
        return surface;
    }
    std::shared_ptr<OverlayMoveGuideWindow> makeMoveGuide() override {
        return inner_->makeMoveGuide();
    }
    std::vector<std::shared_ptr<RecordingPanelSurface>> kept;

  private:
    std::shared_ptr<RecordingSurfaceFactory> inner_;
};

std::size_t countOf(const std::vector<std::string>& events, const std::string& event) {
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
}

struct SyntheticWorld : ControllerWorld {
    std::shared_ptr<UserDefaults> suite = UserDefaults::makeVolatile("synthetic");
    std::shared_ptr<KeepingSurfaceFactory> keeping =
        std::make_shared<KeepingSurfaceFactory>(factory);

    std::shared_ptr<SyntheticBenchmark> make(std::vector<std::int64_t> counts) {
        TrackerWorld::make();
        SyntheticBenchmark::Dependencies dependencies;
        dependencies.tracker = tracker;
        dependencies.defaults = suite;
        dependencies.targetCounts = std::move(counts);
        dependencies.permissions = permissions;
        dependencies.surfaceFactory = keeping;
        dependencies.screens = screens;
        dependencies.eventMonitors = monitors;
        dependencies.standardDefaults = defaults;
        dependencies.secureInputEnabled = [] { return false; };
        dependencies.screenIsLocked = [] { return false; };
        return SyntheticBenchmark::make(std::move(dependencies));
    }
};

TEST(SyntheticBenchmarkTest, OutcomesCountPerScenarioAndOutcome) {
    SyntheticWorld world;
    auto benchmark = world.make({});
    benchmark->recordOutcome(OverlayOpenOutcome::presented, "repeatedOpen");
    benchmark->recordOutcome(OverlayOpenOutcome::presented, "repeatedOpen");
    benchmark->recordOutcome(OverlayOpenOutcome::superseded, "rapidOpenCancel");
    EXPECT_EQ(benchmark->outcomes(),
              (SyntheticBenchmarkFormat::Outcomes{{"rapidOpenCancel", {{"superseded", 1}}},
                                                  {"repeatedOpen", {{"presented", 2}}}}));
}

TEST(SyntheticBenchmarkTest, HarnessesNeverCapturePreviews) {
    SyntheticWorld world;
    auto benchmark = world.make({});
    world.suite->set(AppSettings::Key::previewsEnabled, true);
    world.runtime->mainQueue()->async([&] { benchmark->makeHarness(); });
    world.runtime->runUntilIdle();
    EXPECT_FALSE(world.suite->boolForKey(AppSettings::Key::previewsEnabled));
}

TEST(SyntheticBenchmarkTest, WholeRunInVirtualTimeTakesEverySample) {
    SyntheticWorld world;
    auto benchmark = world.make({6, 5});
    std::optional<SyntheticBenchmarkFormat::Result> result;
    world.runtime->mainQueue()->async(
        [&] { benchmark->run([&](SyntheticBenchmarkFormat::Result r) { result = r; }); });
    world.runtime->advance(2000);
    ASSERT_TRUE(result.has_value());

    EXPECT_EQ(result->warmOverlay.sampleCount, 50);
    EXPECT_EQ(result->selection.sampleCount, 100);
    const SyntheticBenchmarkFormat::Presentation& presentation = result->presentation;
    EXPECT_EQ(presentation.rapidOpenCancelCPU.sampleCount, 100);
    EXPECT_EQ(presentation.repeatedOpenRenderCPU.sampleCount, 100);
    EXPECT_EQ(presentation.reopenWithNewSurfacesRenderCPU.sampleCount, 20);
    // Every opening of every scenario ended exactly once.
    const std::map<std::string, std::int64_t> openings = {{"repeatedOpen", 110},
                                                          {"reopenWithNewSurfaces", 22},
                                                          {"openAfterQuickTap", 110},
                                                          {"openAfterReleaseAndQuickTap", 22},
                                                          {"openAfterReleaseWithoutQuickTap", 22},
                                                          {"rapidOpenCancel", 110}};
    for (const auto& [label, count] : openings) {
        ASSERT_TRUE(presentation.outcomes.count(label)) << label;
        std::int64_t total = 0;
        for (const auto& [outcome, n] : presentation.outcomes.at(label)) {
            total += n;
        }
        EXPECT_EQ(total, count) << label;
    }
    // A to-frame series holds only the presented openings after the warm-ups.
    const auto presented = [&](const std::string& label) {
        const auto& counts = presentation.outcomes.at(label);
        auto found = counts.find("presented");
        return found == counts.end() ? 0 : found->second;
    };
    EXPECT_LE(presentation.repeatedOpenToFrame.sampleCount, presented("repeatedOpen"));

    ASSERT_EQ(result->selectionByTargetCount.size(), 2u);
    EXPECT_EQ(result->selectionByTargetCount[0].targetCount, 6);
    EXPECT_EQ(result->selectionByTargetCount[1].targetCount, 5);
    EXPECT_EQ(result->selectionByTargetCount[0].timing.sampleCount, 100);
    ASSERT_TRUE(result->navigation.has_value());
    EXPECT_EQ(result->navigation->targetCount, 6);
    EXPECT_EQ(result->navigation->searchTyping.sampleCount, 100);
    EXPECT_EQ(result->navigation->hover.sampleCount, 100);
    EXPECT_LE(result->navigation->scopeToggleChangedTargetsCount, 110);
    ASSERT_EQ(result->searchByTargetCount.size(), 2u);
    const SyntheticBenchmarkFormat::Search& search = result->searchByTargetCount[0];
    EXPECT_EQ(search.matcherIncremental.sampleCount, 105);
    EXPECT_EQ(search.sessionIncremental.sampleCount, 105);
    EXPECT_EQ(search.sessionQueryWithEmptyApplications.sampleCount, 100);
    EXPECT_EQ(search.sessionQueryWithApplications.sampleCount, 100);

    const SyntheticBenchmarkFormat::ApplicationCatalogSearch& catalog = result->applicationCatalog;
    EXPECT_EQ(catalog.refreshAndQuery.sampleCount, 10);
    EXPECT_EQ(catalog.query.sampleCount, 100);
    EXPECT_EQ(catalog.burstLastResult.sampleCount, 30);
    EXPECT_GE(catalog.burstDeliveredResults, 1);
    EXPECT_LE(catalog.burstDeliveredResults, 6);

    const SyntheticBenchmarkFormat::Keyboard& keyboard = result->keyboard;
    EXPECT_EQ(keyboard.unrelatedTyping.sampleCount, 100);
    EXPECT_EQ(keyboard.sessionOpen.sampleCount, 100);
    EXPECT_EQ(keyboard.shortcutRepeat.sampleCount, 300);
    EXPECT_EQ(keyboard.cancellation.sampleCount, 100);
    EXPECT_EQ(keyboard.settingsChange.sampleCount, 100);
    EXPECT_GE(keyboard.unrelatedTypingDuringSettingsChanges.sampleCount, 0);
    // The keyboard measurement leaves its shortcuts in the suite.
    EXPECT_TRUE(world.suite->dataForKey(AppSettings::Key::searchShortcut) ||
                world.suite->stringForKey(AppSettings::Key::searchShortcut));
}

// The timed loops run back to back on the main queue; an opening whose
// session arrived only later from the tracker queue left them drawing and
// moving nothing.
TEST(SyntheticBenchmarkTest, EveryMeasuredStepHasTheSessionItMeasures) {
    SyntheticWorld world;
    auto benchmark = world.make({6});
    std::vector<std::string> firstPhases;
    std::vector<std::int64_t> selectedDuringSelection;
    world.runtime->mainQueue()->async([&] {
        benchmark->run([](SyntheticBenchmarkFormat::Result) {});
        // run() returns after the warm overlay, the selection, the rapid
        // open-and-cancel and the first scenario's first opening.
        ASSERT_FALSE(world.keeping->kept.empty());
        firstPhases = world.keeping->kept.front()->events;
    });
    world.runtime->advance(2000);

    // Warm overlay: each of the 50 samples shows, draws and hides the panel;
    // then the selection's opening and its 100 drawn moves.
    std::vector<std::string> shown;
    for (const std::string& event : firstPhases) {
        if (event == "orderFront" || event == "displayIfNeeded" || event == "orderOut") {
            shown.push_back(event);
        }
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 50; ++i) {
        expected.insert(expected.end(), {"orderFront", "displayIfNeeded", "orderOut"});
    }
    expected.push_back("orderFront");
    expected.insert(expected.end(), 100, "displayIfNeeded");
    expected.push_back("orderOut");
    ASSERT_GE(shown.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + expected.size()), expected);

    // Selection at 6 targets: one harness draws each of its 110 moves, and
    // the moves walk the list.
    bool found = false;
    for (const auto& surface : world.keeping->kept) {
        if (countOf(surface->events, "displayIfNeeded") != 110) {
            continue;
        }
        found = true;
        std::set<std::int64_t> selected;
        for (const SwitcherContentViewModel& model : surface->appliedModels) {
            selected.insert(model.selectedIndex);
        }
        EXPECT_GT(selected.size(), 1u);
    }
    EXPECT_TRUE(found) << "no harness drew the 110 selection moves at 6 targets";
}

// The measured openings prepare at once: the desktop's windows are merged
// once, untimed, before the first seeding, and never inside a measured span
// (on a real desktop a snapshot costs more than the opening it would sit in).
TEST(SyntheticBenchmarkTest, TheRunTakesOneUntimedSnapshotOfTheDesktop) {
    SyntheticWorld world;
    auto benchmark = world.make({6});
    int snapshots = 0;
    world.tracker->snapshotTimingDidRecord = [&](double, double) { ++snapshots; };
    std::optional<SyntheticBenchmarkFormat::Result> result;
    world.runtime->mainQueue()->async(
        [&] { benchmark->run([&](SyntheticBenchmarkFormat::Result r) { result = r; }); });
    world.runtime->advance(2000);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(snapshots, 1);
}

TEST(SyntheticBenchmarkTest, NoTargetCountMeansNoListSizeMeasurements) {
    SyntheticWorld world;
    auto benchmark = world.make({});
    std::optional<SyntheticBenchmarkFormat::Result> result;
    world.runtime->mainQueue()->async(
        [&] { benchmark->run([&](SyntheticBenchmarkFormat::Result r) { result = r; }); });
    world.runtime->advance(2000);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->selectionByTargetCount.empty());
    EXPECT_TRUE(result->searchByTargetCount.empty());
    EXPECT_FALSE(result->navigation.has_value());
    EXPECT_EQ(result->keyboard.sessionOpen.sampleCount, 100);
}

}  // namespace
}  // namespace vorsett
