#include <cassert>

#include "inventory/WindowTracker.h"
#include "modes/benchmark/SyntheticBenchmarkState.h"
#include "platform/Confinement.h"
#include "platform/Runtime.h"
#include "switching/SwitchSession.h"

namespace vorsett {

namespace {

constexpr double openingTimeout = 1.0;
constexpr double quickTapWait = 0.15;
constexpr double releasePause = 0.05;

// One opening of a scenario: whether it has ended, and its drawing time.
struct Opening {
    bool done = false;
    double renderCPU = 0;
};

const std::vector<std::string>& incrementalQueries() {
    static const std::vector<std::string> queries{"r",
                                                  "re",
                                                  "rep",
                                                  "repo",
                                                  "repos",
                                                  "reposi",
                                                  "reposit",
                                                  "reposito",
                                                  "repositor",
                                                  "repository",
                                                  "repository 0",
                                                  "repository 09",
                                                  "repository 099",
                                                  "repository 0999",
                                                  "repository 09999"};
    return queries;
}

template <class Work>
double timed(Work&& work) {
    const double start = sampleClock();
    work();
    return millisecondsOf(sampleClock() - start);
}

std::int64_t sessionTargetCount(const SwitcherPanelController& controller) {
    return controller.session() ? static_cast<std::int64_t>(controller.session()->targets().size())
                                : 0;
}

}  // namespace

double sampleClock() {
    return runtime().continuousTime();
}

std::vector<SyntheticBenchmark::Scenario> openingScenarios() {
    auto scenario = [](std::string label, std::size_t openings, std::size_t warmUps,
                       ScenarioHarness harness, bool pauses, bool quickTap) {
        SyntheticBenchmark::Scenario value;
        value.label = std::move(label);
        value.openings = openings;
        value.warmUps = warmUps;
        value.harness = harness;
        value.pausesAfterRelease = pauses;
        value.quickTap = quickTap;
        return value;
    };
    return {
        scenario("repeatedOpen", 110, 10, ScenarioHarness::first, false, false),
        scenario("reopenWithNewSurfaces", 22, 2, ScenarioHarness::newEach, false, false),
        scenario("openAfterQuickTap", 110, 10, ScenarioHarness::first, false, true),
        scenario("openAfterReleaseAndQuickTap", 22, 2, ScenarioHarness::releasedAtOnce, true, true),
        scenario("openAfterReleaseWithoutQuickTap", 22, 2, ScenarioHarness::releasedAtOnce, true,
                 false),
    };
}

void SyntheticBenchmark::run(std::function<void(Result)> completion) {
    VORSETT_ASSERT_MAIN_QUEUE();
    assert(!state_ && "a synthetic benchmark runs once");
    state_ = std::make_unique<RunState>();
    state_->completion = std::move(completion);
    // The one snapshot of the run, untimed: the openings measured below
    // prepare without one.
    dependencies_.tracker->requestSwitchSnapshotNow();
    seed(makeSeedWindows());
    state_->firstHarness = makeHarness();
    SwitcherPanelController& first = *state_->firstHarness;
    measureWarmOverlay(first);
    measureSelection(first);
    measureRapidOpenCancel(first);
    runScenario(0);
}

void SyntheticBenchmark::measureWarmOverlay(SwitcherPanelController& controller) {
    std::vector<double>& samples = state_->warmOverlaySamples;
    samples.reserve(50);
    for (int i = 0; i < 50; ++i) {
        samples.push_back(timed([&] {
            controller.requestOverlayOpen(SwitchDirection::forward);
            draw(controller);
            closeOverlay(controller);
        }));
    }
}

void SyntheticBenchmark::measureSelection(SwitcherPanelController& controller) {
    controller.requestOverlayOpen(SwitchDirection::forward);
    std::vector<double>& samples = state_->selectionSamples;
    samples.reserve(100);
    for (int i = 0; i < 100; ++i) {
        samples.push_back(timed([&] {
            controller.move(SwitchDirection::forward);
            draw(controller);
        }));
    }
    closeOverlay(controller);
}

void SyntheticBenchmark::measureRapidOpenCancel(SwitcherPanelController& controller) {
    std::weak_ptr<SyntheticBenchmark> weak = weak_from_this();
    controller.setOverlayOpenDidEnd([weak](OverlayOpenOutcome outcome, double) {
        if (std::shared_ptr<SyntheticBenchmark> benchmark = weak.lock()) {
            benchmark->recordOutcome(outcome, "rapidOpenCancel");
        }
    });
    std::vector<double>& samples = state_->rapidOpenCancelSamples;
    samples.reserve(110);
    for (int i = 0; i < 110; ++i) {
        samples.push_back(timed([&] {
            controller.requestOverlayOpen(SwitchDirection::forward);
            closeOverlay(controller);
        }));
    }
    controller.setOverlayOpenDidEnd(nullptr);
}

// ---- Opening scenarios -----------------------------------------------------------

void SyntheticBenchmark::runScenario(std::size_t index) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::vector<Scenario> scenarios = openingScenarios();
    if (index >= scenarios.size()) {
        scenariosDone();
        return;
    }
    auto scenario = std::make_shared<Scenario>(std::move(scenarios[index]));
    scenario->samples.reserve(scenario->openings);
    beginOpening(scenario);
}

void SyntheticBenchmark::beginOpening(const std::shared_ptr<Scenario>& scenario) {
    switch (scenario->harness) {
        case ScenarioHarness::first:
            scenario->controller = state_->firstHarness;
            break;
        case ScenarioHarness::newEach:
            scenario->controller = makeHarness();
            break;
        case ScenarioHarness::releasedAtOnce:
            if (!state_->releasedAtOnceHarness) {
                state_->releasedAtOnceHarness = makeHarness(0.0);
            }
            scenario->controller = state_->releasedAtOnceHarness;
            break;
    }
    if (scenario->quickTap) {
        scenario->controller->prepare();
        hopAfter(*runtime().mainQueue(), quickTapWait, weak_from_this(),
                 [scenario](SyntheticBenchmark& benchmark) { benchmark.startOpening(scenario); });
    } else {
        startOpening(scenario);
    }
}

void SyntheticBenchmark::startOpening(const std::shared_ptr<Scenario>& scenario) {
    VORSETT_ASSERT_MAIN_QUEUE();
    auto opening = std::make_shared<Opening>();
    std::shared_ptr<SwitcherPanelController> controller = scenario->controller;
    std::weak_ptr<SyntheticBenchmark> weak = weak_from_this();
    std::weak_ptr<SwitcherPanelController> weakController = controller;
    controller->setOverlayOpenDidEnd([weak, weakController, opening, scenario](
                                         OverlayOpenOutcome outcome, double elapsed) {
        std::shared_ptr<SyntheticBenchmark> benchmark = weak.lock();
        if (!benchmark || opening->done) {
            return;
        }
        opening->done = true;
        benchmark->recordOutcome(outcome, scenario->label);
        if (std::shared_ptr<SwitcherPanelController> owner = weakController.lock()) {
            owner->setOverlayOpenDidEnd(nullptr);
        }
        OpenSample sample{opening->renderCPU, std::nullopt};
        if (outcome == OverlayOpenOutcome::presented) {
            sample.toFrame = millisecondsOf(elapsed);
        }
        hop(*runtime().mainQueue(), benchmark,
            [scenario, sample](SyntheticBenchmark& self) { self.finishOpening(scenario, sample); });
    });
    opening->renderCPU = timed([&] {
        controller->requestOverlayOpen(SwitchDirection::forward);
        draw(*controller);
    });
    hopAfter(*runtime().mainQueue(), openingTimeout, weak,
             [opening, weakController](SyntheticBenchmark&) {
                 if (opening->done) {
                     return;
                 }
                 // Closing ends the pending opening, whose handler then
                 // records it.
                 if (std::shared_ptr<SwitcherPanelController> owner = weakController.lock()) {
                     closeOverlay(*owner);
                 }
             });
}

void SyntheticBenchmark::finishOpening(const std::shared_ptr<Scenario>& scenario,
                                       OpenSample sample) {
    VORSETT_ASSERT_MAIN_QUEUE();
    closeOverlay(*scenario->controller);
    const double pause = scenario->pausesAfterRelease ? releasePause : 0;
    hopAfter(*runtime().mainQueue(), pause, weak_from_this(),
             [scenario, sample](SyntheticBenchmark& benchmark) {
                 scenario->samples.push_back(sample);
                 if (scenario->samples.size() < scenario->openings) {
                     benchmark.beginOpening(scenario);
                     return;
                 }
                 scenario->controller.reset();
                 benchmark.state_->scenarioSamples.push_back(std::move(scenario->samples));
                 benchmark.runScenario(benchmark.state_->scenarioSamples.size());
             });
}

void SyntheticBenchmark::scenariosDone() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const std::vector<Scenario> scenarios = openingScenarios();
    auto series = [&](std::size_t index, bool toFrame) {
        std::vector<double> values;
        const std::vector<OpenSample>& samples = state_->scenarioSamples[index];
        for (std::size_t i = std::min(samples.size(), scenarios[index].warmUps); i < samples.size();
             ++i) {
            if (!toFrame) {
                values.push_back(samples[i].renderCPU);
            } else if (samples[i].toFrame) {
                values.push_back(*samples[i].toFrame);
            }
        }
        return makeTiming(std::move(values));
    };
    Presentation& presentation = state_->result.presentation;
    presentation.repeatedOpenRenderCPU = series(0, false);
    presentation.repeatedOpenToFrame = series(0, true);
    presentation.reopenWithNewSurfacesRenderCPU = series(1, false);
    presentation.reopenWithNewSurfacesToFrame = series(1, true);
    presentation.openAfterQuickTapToFrame = series(2, true);
    presentation.openAfterReleaseAndQuickTapToFrame = series(3, true);
    presentation.openAfterReleaseWithoutQuickTapToFrame = series(4, true);
    presentation.rapidOpenCancelCPU = makeTiming(droppingFirst(state_->rapidOpenCancelSamples, 10));
    presentation.outcomes = outcomes_;
    state_->releasedAtOnceHarness.reset();

    const std::vector<std::int64_t>& counts = dependencies_.targetCounts;
    for (std::int64_t count : counts) {
        state_->result.selectionByTargetCount.push_back(measureSelectionAt(count));
    }
    if (!counts.empty()) {
        state_->result.navigation = measureNavigationAt(counts.front());
    }
    for (std::int64_t count : counts) {
        state_->result.searchByTargetCount.push_back(measureSearchAt(count));
    }
    std::weak_ptr<SyntheticBenchmark> weak = weak_from_this();
    measureApplicationCatalog([weak](ApplicationCatalogSearch catalog) {
        std::shared_ptr<SyntheticBenchmark> benchmark = weak.lock();
        if (!benchmark) {
            return;
        }
        benchmark->state_->result.applicationCatalog = catalog;
        benchmark->measureKeyboard([weak](Keyboard keyboard) {
            if (std::shared_ptr<SyntheticBenchmark> self = weak.lock()) {
                self->state_->result.keyboard = keyboard;
                self->finish();
            }
        });
    });
}

// ---- List sizes --------------------------------------------------------------------

SyntheticBenchmark::Selection SyntheticBenchmark::measureSelectionAt(std::int64_t count) {
    seed(makeTabbedWindows(count));
    std::shared_ptr<SwitcherPanelController> controller = makeHarness();
    controller->requestOverlayOpen(SwitchDirection::forward);
    controller->beginSearch();
    controller->searchTextDidChange("Benchmark");
    std::vector<double> samples;
    samples.reserve(110);
    for (int i = 0; i < 110; ++i) {
        samples.push_back(timed([&] {
            controller->move(SwitchDirection::forward);
            draw(*controller);
        }));
    }
    closeOverlay(*controller);
    return Selection{count, makeTiming(droppingFirst(samples, 10))};
}

SyntheticBenchmark::Navigation SyntheticBenchmark::measureNavigationAt(std::int64_t count) {
    seed(makeTabbedWindows(count));
    std::shared_ptr<SwitcherPanelController> controller = makeHarness();
    SwitcherPanelController& panel = *controller;
    const std::string text = "benchmark parent";
    std::vector<std::string> queries;
    for (std::size_t length = 5; length <= text.size(); ++length) {
        queries.push_back(text.substr(0, length));
    }
    auto series = [](auto&& sample) {
        std::vector<double> samples;
        samples.reserve(110);
        for (std::size_t k = 0; k < 110; ++k) {
            samples.push_back(sample(k));
        }
        return makeTiming(droppingFirst(samples, 10));
    };

    Navigation navigation;
    navigation.targetCount = count;
    panel.requestOverlayOpen(SwitchDirection::forward);
    panel.beginSearch();
    navigation.searchTyping = series([&](std::size_t k) {
        return timed([&] {
            panel.searchTextDidChange(queries[k % queries.size()]);
            draw(panel);
        });
    });
    closeOverlay(panel);

    panel.requestOverlayOpen(SwitchDirection::forward);
    navigation.scrolling = series([&](std::size_t k) {
        return timed([&] {
            panel.scrollList(k % 2 == 0 ? 132 : -132);
            draw(panel);
        });
    });
    navigation.hover = series([&](std::size_t k) {
        return timed([&] {
            panel.setHoveredIndex(static_cast<std::int64_t>(k % 9));
            draw(panel);
        });
    });
    closeOverlay(panel);

    panel.requestOverlayOpen(SwitchDirection::forward);
    navigation.scopeToggle = series([&](std::size_t) {
        return timed([&] {
            const std::int64_t before = sessionTargetCount(panel);
            panel.toggleApplicationWindows();
            draw(panel);
            if (sessionTargetCount(panel) != before) {
                ++navigation.scopeToggleChangedTargetsCount;
            }
        });
    });
    closeOverlay(panel);
    return navigation;
}

SyntheticBenchmark::Search SyntheticBenchmark::measureSearchAt(std::int64_t count) {
    Search search;
    search.targetCount = count;
    const std::vector<TargetSearchRecord<std::int64_t>> records = makeSearchRecords(count);
    TargetSearchIndex<std::int64_t> index;
    search.matcherColdMilliseconds = timed([&] {
        index = TargetSearch::prepareTargetSearchIndex(records);
        consumedResults_ += static_cast<std::int64_t>(
            TargetSearch::searchTargets("repository 09999", index).size());
    });
    const std::vector<std::string>& queries = incrementalQueries();
    std::vector<double> matcher;
    matcher.reserve(7 * queries.size());
    for (int pass = 0; pass < 7; ++pass) {
        for (const std::string& query : queries) {
            matcher.push_back(timed([&] {
                consumedResults_ +=
                    static_cast<std::int64_t>(TargetSearch::searchTargets(query, index).size());
            }));
        }
    }
    search.matcherIncremental = makeTiming(std::move(matcher));

    SwitchSession::Inputs inputs;
    for (WindowModel& window : makeSearchWindows(count)) {
        inputs.windows.push_back(std::make_shared<const WindowModel>(std::move(window)));
    }
    inputs.direction = SwitchDirection::forward;
    inputs.nonVisibleTargets = SwitchSession::NonVisibleTargets::groupedLast;
    std::optional<SwitchSession> session = SwitchSession::make(std::move(inputs));
    if (!session) {
        return search;
    }
    search.sessionBeginMilliseconds = timed([&] { session->beginSearch(); });
    std::vector<double> sessionSamples;
    sessionSamples.reserve(8 * queries.size());
    for (int pass = 0; pass < 8; ++pass) {
        for (const std::string& query : queries) {
            sessionSamples.push_back(timed([&] { session->setSearchQuery(query); }));
            consumedResults_ += static_cast<std::int64_t>(session->targets().size());
        }
        session->setSearchQuery("");
    }
    search.sessionIncremental = makeTiming(droppingFirst(sessionSamples, queries.size()));

    std::vector<InstalledApplication> applications;
    for (int i = 0; i < 5; ++i) {
        applications.push_back(makeSearchApplication(i));
    }
    auto querySeries = [&](const std::vector<InstalledApplication>& given) {
        std::vector<double> samples;
        samples.reserve(110);
        for (int k = 0; k < 110; ++k) {
            samples.push_back(timed([&] {
                session->setSearchQuery(k % 2 == 0 ? "repository 1" : "repository 2");
                session->setSearchApplications(given);
            }));
            consumedResults_ += static_cast<std::int64_t>(session->targets().size());
        }
        return makeTiming(droppingFirst(samples, 10));
    };
    search.sessionQueryWithEmptyApplications = querySeries({});
    search.sessionQueryWithApplications = querySeries(applications);
    return search;
}

}  // namespace vorsett
