#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modes/benchmark/SyntheticBenchmark.h"

namespace vorsett {

// Which panel controller an opening scenario opens.
enum class ScenarioHarness {
    // The first harness of the run, for every opening.
    first,
    // A new harness with the object's own delay for every opening.
    newEach,
    // One harness whose hidden surfaces are released at once, shared by the
    // scenarios that ask for it.
    releasedAtOnce,
};

// One opening scenario while it runs.
struct SyntheticBenchmark::Scenario {
    std::string label;
    std::size_t openings = 0;
    std::size_t warmUps = 0;
    ScenarioHarness harness = ScenarioHarness::first;
    bool pausesAfterRelease = false;
    bool quickTap = false;
    std::shared_ptr<SwitcherPanelController> controller;
    std::vector<OpenSample> samples;
};

// What a run has measured so far and what it still needs.
struct SyntheticBenchmark::RunState {
    std::function<void(Result)> completion;
    std::shared_ptr<SwitcherPanelController> firstHarness;
    std::shared_ptr<SwitcherPanelController> releasedAtOnceHarness;
    std::vector<double> warmOverlaySamples;
    std::vector<double> selectionSamples;
    std::vector<double> rapidOpenCancelSamples;
    // The finished scenarios' samples, in scenario order.
    std::vector<std::vector<OpenSample>> scenarioSamples;
    Result result;
};

// The opening scenarios in the order they run.
std::vector<SyntheticBenchmark::Scenario> openingScenarios();

// The monotonic clock every sample is taken on, in seconds.
double sampleClock();

}  // namespace vorsett
