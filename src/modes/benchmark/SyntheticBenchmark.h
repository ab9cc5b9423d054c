#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/PanelSurface.h"
#include "control/SwitcherPanelController.h"
#include "modes/benchmark/SyntheticBenchmarkFormat.h"
#include "platform/PermissionProviding.h"
#include "platform/Screens.h"
#include "platform/UserDefaults.h"
#include "switching/InstalledApplication.h"
#include "switching/TargetSearch.h"

namespace vorsett {

class WindowTracker;

// Drives the switcher's own components over generated windows, targets and
// applications, so that opening, moving, searching and keyboard handling are
// timed at fixed, repeatable list sizes. Main queue only; the timed loops run
// their samples back to back, the opening scenarios advance through main-
// queue closures.
class SyntheticBenchmark : public std::enable_shared_from_this<SyntheticBenchmark> {
  public:
    using Timing = SyntheticBenchmarkFormat::Timing;
    using Selection = SyntheticBenchmarkFormat::Selection;
    using Search = SyntheticBenchmarkFormat::Search;
    using Navigation = SyntheticBenchmarkFormat::Navigation;
    using Presentation = SyntheticBenchmarkFormat::Presentation;
    using ApplicationCatalogSearch = SyntheticBenchmarkFormat::ApplicationCatalogSearch;
    using Keyboard = SyntheticBenchmarkFormat::Keyboard;
    using Result = SyntheticBenchmarkFormat::Result;

    // One timed overlay opening: the opening request with its drawing, and
    // the time until it was presented (only when it was).
    struct OpenSample {
        double renderCPU = 0;
        std::optional<double> toFrame;
    };

    struct Dependencies {
        // The benchmark's tracker, already stopped; its recency store takes
        // the generated windows.
        std::shared_ptr<WindowTracker> tracker;
        std::shared_ptr<UserDefaults> defaults;
        std::vector<std::int64_t> targetCounts;
        double hiddenSurfaceReleaseDelay = 10;
        std::shared_ptr<PermissionProviding> permissions;
        std::shared_ptr<PanelSurfaceFactory> surfaceFactory;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<OverlayEventMonitors> eventMonitors;
        std::vector<std::string> applicationRoots;
        // Where suspended system hot keys are recorded; null: none.
        std::shared_ptr<UserDefaults> standardDefaults;
        std::function<bool()> secureInputEnabled;
        std::function<bool()> screenIsLocked;
    };

    static std::shared_ptr<SyntheticBenchmark> make(Dependencies dependencies);

    // Runs every measurement in order and calls `completion` once, on the
    // main queue, with the result.
    void run(std::function<void(Result)> completion);

    // One private switcher stack; none given: the object's own release delay.
    std::shared_ptr<SwitcherPanelController> makeHarness(
        std::optional<double> hiddenSurfaceReleaseDelay = std::nullopt);
    // Counts one ended opening under its scenario.
    void recordOutcome(OverlayOpenOutcome outcome, const std::string& label);
    const SyntheticBenchmarkFormat::Outcomes& outcomes() const { return outcomes_; }

    // The generated data.
    static std::vector<WindowModel> makeSeedWindows();
    static std::vector<WindowModel> makeTabbedWindows(std::int64_t count);
    static std::vector<WindowModel> makeSearchWindows(std::int64_t count);
    static std::vector<TargetSearchRecord<std::int64_t>> makeSearchRecords(std::int64_t count);
    static InstalledApplication makeSearchApplication(int index);

    // One opening scenario while it runs (defined with the run's state).
    struct Scenario;

  private:
    struct RunState;

    explicit SyntheticBenchmark(Dependencies dependencies);

  public:
    ~SyntheticBenchmark();

  private:
    void seed(const std::vector<WindowModel>& windows);
    // Draws what changed, as each sample's drawing step.
    static void draw(SwitcherPanelController& controller);
    static void closeOverlay(SwitcherPanelController& controller);

    // Overlay measurements on the first harness.
    void measureWarmOverlay(SwitcherPanelController& controller);
    void measureSelection(SwitcherPanelController& controller);
    void measureRapidOpenCancel(SwitcherPanelController& controller);
    // The opening scenarios, one after another.
    void runScenario(std::size_t index);
    void beginOpening(const std::shared_ptr<Scenario>& scenario);
    void startOpening(const std::shared_ptr<Scenario>& scenario);
    void finishOpening(const std::shared_ptr<Scenario>& scenario, OpenSample sample);
    void scenariosDone();
    // Measurements at the configured list sizes.
    Selection measureSelectionAt(std::int64_t count);
    Navigation measureNavigationAt(std::int64_t count);
    Search measureSearchAt(std::int64_t count);
    // The catalog and keyboard measurements, then the result.
    void measureApplicationCatalog(std::function<void(ApplicationCatalogSearch)> then);
    void measureKeyboard(std::function<void(Keyboard)> then);
    void finish();

    Dependencies dependencies_;
    SyntheticBenchmarkFormat::Outcomes outcomes_;
    std::unique_ptr<RunState> state_;
    // Consumes every search result, so that no search can be skipped.
    std::int64_t consumedResults_ = 0;
};

}  // namespace vorsett
