#include "control/WindowActivator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "control/FakeActivationSystem.h"
#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"

namespace vorsett {
namespace {

using Result = WindowActivationResult;

// The activator's own rules (numbering, supersession, the confirmation loop, timing and
// delivery) over scripted platform operations, in virtual time.
class WindowActivatorTest : public ::testing::Test {
  protected:
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    std::shared_ptr<test::FakeActivationSystem> system =
        std::make_shared<test::FakeActivationSystem>();
    std::shared_ptr<WindowActivator> activator;
    std::vector<std::string> delivered;
    std::vector<WindowActivationTiming> timings;

    // Most cases count queries: a focus counts at its second sighting a pause later.
    // The program's own settle is given where it is what a case is about.
    double focusSettle = 0;

    void SetUp() override {
        runtime->setConcurrentWaits(true);
        WindowActivator::Configuration configuration;
        configuration.system = system;
        configuration.focusSettle = focusSettle;
        activator = WindowActivator::make(std::move(configuration));
        activator->timingDidRecord = [this](const WindowActivationTiming& timing) {
            timings.push_back(timing);
            delivered.push_back("timing");
        };
    }

    static WindowModel window(const std::string& title, WindowNumber number) {
        WindowModel model;
        model.identity = WindowIdentity{501, number, std::nullopt};
        model.title = title;
        return model;
    }

    void request(const WindowModel& model) {
        activator->activate(model, [this, title = model.title](Result result) {
            delivered.push_back(title + ":" + std::string(windowActivationResultName(result)));
        });
    }
};

TEST_F(WindowActivatorTest, TimingSplitsQueueWaitServiceAndConfirmation) {
    system->setCosts(/*makeKey=*/0.003, /*focusQuery=*/0.001);
    system->scriptFocus("Draft", {Result::unconfirmed, Result::unconfirmed, Result::activated});
    // The queue is still busy with earlier work for half a second.
    activator->queue()->async([this] { runtime->sleep(0.5); });
    request(window("Draft", 7));
    runtime->runUntilIdle();

    EXPECT_EQ(delivered, (std::vector<std::string>{"timing", "Draft:activated"}))
        << "the observer hears of the activation just before the completion";
    ASSERT_EQ(timings.size(), 1u);
    EXPECT_NEAR(timings[0].queueWait, 0.5, 1e-9);
    // Four queries with three pauses of 0.02 s between them: the focus seen at the
    // third is looked at once more.
    EXPECT_NEAR(timings[0].confirmation, 4 * 0.001 + 3 * 0.02, 1e-9);
    EXPECT_NEAR(timings[0].service, 0.003 + timings[0].confirmation, 1e-9);
    EXPECT_EQ(timings[0].result, Result::activated);
    EXPECT_EQ(system->count("focus:Draft"), 4);
}

// A focus is counted once it is seen kept a pause later. One taken back in between is
// asked for again, once per confirmation run, when the window was on another desktop (a
// window manager's desktop switch hands the focus to the window focused there last). On
// the desktop shown it is someone's own choice, made once the window was in front: the
// switch counts and nothing is asked again.
TEST_F(WindowActivatorTest, AFocusCountsWhenItIsKeptAndOneTakenBackIsAskedForAgain) {
    struct Case {
        const char* name;
        bool onAnotherDesktop;
        std::vector<Result> verdicts;
        Result result;
        int queries;
        // The application activated through the window: each time it is asked for
        // again, and once by the public fallback after an unconfirmed first run.
        int activations;
    };
    const std::vector<Case> cases{
        {"kept", true, {Result::activated}, Result::activated, 2, 0},
        {"taken back once",
         true,
         {Result::activated, Result::unconfirmed, Result::activated},
         Result::activated,
         4,
         1},
        {"seen first at the last attempt, then kept",
         true,
         {Result::unconfirmed, Result::unconfirmed, Result::unconfirmed, Result::activated},
         Result::activated,
         5,
         0},
        // Asked for again, a run has its four queries anew; the last verdict stands
        // for every query after the script.
        {"taken back every time",
         true,
         {Result::activated, Result::unconfirmed, Result::activated, Result::unconfirmed,
          Result::activated, Result::unconfirmed, Result::activated, Result::unconfirmed},
         Result::unconfirmed,
         12,
         3},
        {"kept on the desktop shown", false, {Result::activated}, Result::activated, 2, 0},
        {"taken back on the desktop shown",
         false,
         {Result::activated, Result::unconfirmed},
         Result::activated,
         2,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system = std::make_shared<test::FakeActivationSystem>();
        SetUp();
        system->scriptFocus("Draft", c.verdicts);
        WindowModel draft = window("Draft", 7);
        if (c.onAnotherDesktop) {
            draft.state.insert(WindowState::otherSpace());
        }
        request(draft);
        runtime->runUntilIdle();
        EXPECT_EQ(delivered.back(), "Draft:" + std::string(windowActivationResultName(c.result)));
        EXPECT_EQ(system->count("focus:Draft"), c.queries);
        EXPECT_EQ(system->count("activate:501"), c.activations);
    }
}

// With the program's settle, a focus seen at three queries and then taken back (a desktop
// switch handing it, some tens of milliseconds later, to the window focused last there) is
// not counted: the window is asked for again and counts once it has kept the focus for the
// whole settle. Without a settle it would have counted at the second query.
TEST_F(WindowActivatorTest, AFocusTakenBackWithinTheSettleIsAskedForAgain) {
    focusSettle = WindowActivator::Configuration{}.focusSettle;
    ASSERT_GT(focusSettle, 3 * 0.02);
    system = std::make_shared<test::FakeActivationSystem>();
    SetUp();
    system->scriptFocus("Draft", {Result::activated, Result::activated, Result::activated,
                                  Result::unconfirmed, Result::activated});
    WindowModel draft = window("Draft", 7);
    draft.state.insert(WindowState::otherSpace());
    request(draft);
    runtime->runUntilIdle();
    EXPECT_EQ(delivered.back(), "Draft:activated");
    EXPECT_EQ(system->count("activate:501"), 1) << "asked for once more";
    // Four queries up to the one that found it taken back, then from the next sighting
    // one a pause apart until the settle is over.
    const int settleQueries = static_cast<int>(std::ceil(focusSettle / 0.02 - 1e-9)) + 1;
    EXPECT_EQ(system->count("focus:Draft"), 4 + settleQueries);
}

TEST_F(WindowActivatorTest, ActivationWithoutConfirmationReportsNoConfirmationTime) {
    WindowModel blocked = window("Blocked", 9);
    blocked.state.insert(WindowState::screenTime());
    request(blocked);
    runtime->runUntilIdle();
    ASSERT_EQ(timings.size(), 1u);
    EXPECT_EQ(timings[0], (WindowActivationTiming{0, 0, 0, Result::activated}));
    EXPECT_EQ(system->count("focus:Blocked"), 0);
}

TEST_F(WindowActivatorTest, FocusThatNeverComesExhaustsBothRunsAndStaysUnconfirmed) {
    system->setCosts(0, 0.001);
    request(window("Draft", 7));
    runtime->runUntilIdle();
    EXPECT_EQ(delivered.back(), "Draft:unconfirmed");
    // Four queries after the make-key call, four more after the public fallback.
    EXPECT_EQ(system->count("focus:Draft"), 8);
    ASSERT_EQ(timings.size(), 1u);
    EXPECT_NEAR(timings[0].confirmation, 8 * 0.001 + 6 * 0.02, 1e-9);
}

// A tab inside a window that came forward: its press decides the result. A busy
// application may answer the press only after the wait and still show the tab, so a
// press that was not answered counts once the tab shows and is otherwise left
// unconfirmed; only one the application refused fails it (and a failed target is
// dropped from the list until the inventory sees it again).
TEST_F(WindowActivatorTest, ATabPressThatWasNotAnsweredInTimeCountsOnlyOnceTheTabShows) {
    struct Case {
        PressOutcome press;
        bool tabShows;
        const char* delivered;
    };
    for (const Case& c : {Case{PressOutcome::pressed, true, "report:activated"},
                          Case{PressOutcome::unanswered, true, "report:activated"},
                          Case{PressOutcome::unanswered, false, "report:unconfirmed"},
                          Case{PressOutcome::notPressed, true, "report:failed"}}) {
        delivered.clear();
        WindowModel tab = window("report", 5);
        tab.identity.accessibilityIdentifier = 2;
        tab.destinationKind = WindowDestinationKind::windowLevelDestination;
        tab.parentIdentity = WindowIdentity{501, 6, std::nullopt};
        tab.containerTitle = "Host";
        tab.applicationBundleIdentifier = "com.example.Terminal";
        system->scriptFocus("Host", {Result::activated});
        system->scriptFocus("report", {c.tabShows ? Result::activated : Result::unconfirmed});
        system->setPressOutcome(c.press);
        request(tab);
        runtime->runUntilIdle();
        ASSERT_FALSE(delivered.empty());
        EXPECT_EQ(delivered.back(), c.delivered) << "tab shows: " << c.tabShows;
    }
}

TEST_F(WindowActivatorTest, BackToBackRequestsSupersedeTheFirstBeforeItTouchesAnything) {
    system->scriptFocus("Second", {Result::activated});
    request(window("First", 7));
    request(window("Second", 8));
    runtime->runUntilIdle();

    EXPECT_EQ(delivered, (std::vector<std::string>{"timing", "First:superseded", "timing",
                                                   "Second:activated"}));
    EXPECT_EQ(system->calls(),
              (std::vector<std::string>{"running:501", "valid:Second", "unhide:501", "press:Second",
                                        "makeKey:8", "unhide:501", "raise:Second", "focus:Second",
                                        "focus:Second"}))
        << "the superseded request found itself superseded at its first check";
    ASSERT_EQ(timings.size(), 2u);
    EXPECT_EQ(timings[0].result, Result::superseded);
    EXPECT_EQ(timings[0].confirmation, 0.0);
}

TEST_F(WindowActivatorTest, NewerRequestDuringAPauseEndsThePauseAtOnce) {
    system->scriptFocus("Second", {Result::activated});
    // The newer request comes 5 ms into the first pause of 20 ms.
    runtime->mainQueue()->asyncAfter(0.005, [this] { request(window("Second", 8)); });
    request(window("First", 7));
    runtime->runUntilIdle();

    EXPECT_EQ(delivered, (std::vector<std::string>{"timing", "First:superseded", "timing",
                                                   "Second:activated"}));
    EXPECT_EQ(system->count("focus:First"), 1) << "the first run queried once, then paused";
    ASSERT_EQ(timings.size(), 2u);
    EXPECT_NEAR(timings[0].confirmation, 0.005, 1e-9)
        << "the pause ended when the newer request came, not at its deadline";
    EXPECT_NEAR(timings[1].queueWait, 0.0, 1e-9)
        << "the newer request started as soon as the first run gave up";
}

TEST_F(WindowActivatorTest, AWindowActivatedAfterANewerRequestIsDeliveredAsSuperseded) {
    system->scriptFocus("First", {Result::activated});
    system->scriptFocus("Second", {Result::activated});
    request(window("First", 7));
    // The first run finishes, with success, before the newer request is made; its
    // delivery is still waiting on the main queue.
    activator->queue()->sync([] {});
    ASSERT_EQ(system->count("focus:First"), 2) << "seen focused, and seen kept";
    request(window("Second", 8));
    runtime->runUntilIdle();

    EXPECT_EQ(delivered, (std::vector<std::string>{"timing", "First:superseded", "timing",
                                                   "Second:activated"}));
    ASSERT_EQ(timings.size(), 2u);
    EXPECT_EQ(timings[0].result, Result::superseded) << "the observer sees the final result";
}

// The program's quit waits on this to count the last switch: a request stays in
// flight, superseded or not, until its completion has run.
TEST_F(WindowActivatorTest, RequestsAreInFlightUntilTheirCompletionsHaveRun) {
    system->scriptFocus("Second", {Result::unconfirmed, Result::activated});
    EXPECT_FALSE(activator->hasRequestsInFlight());
    std::vector<bool> inFlightDuringCompletion;
    auto requestNoting = [&](const std::string& title, WindowNumber number) {
        activator->activate(window(title, number), [&](Result) {
            inFlightDuringCompletion.push_back(activator->hasRequestsInFlight());
        });
    };
    requestNoting("First", 7);
    requestNoting("Second", 8);
    EXPECT_TRUE(activator->hasRequestsInFlight());
    activator->queue()->sync([] {});
    ASSERT_EQ(system->count("focus:Second"), 3) << "both runs are over";
    EXPECT_TRUE(activator->hasRequestsInFlight()) << "their deliveries wait on the main queue";
    runtime->runUntilIdle();

    EXPECT_EQ(inFlightDuringCompletion, (std::vector<bool>{true, true}));
    EXPECT_FALSE(activator->hasRequestsInFlight());
}

}  // namespace
}  // namespace vorsett
