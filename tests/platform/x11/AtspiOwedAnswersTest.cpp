// When an application on the accessibility bus counts as no longer answering.

#include "platform/x11/AtspiOwedAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorsett {
namespace {

struct Answer {
    double sentAt;
    double at;
    bool timedOut = false;
};

struct Case {
    std::string what;
    std::vector<std::pair<double, std::size_t>> sent;  // when, how many calls
    std::vector<Answer> answers;
    double now;
    bool stalled;
};

TEST(AtspiOwedAnswersTest, AnApplicationIsStalledOnlyWhenItAnswersNothingForTooLong) {
    const std::vector<Case> cases = {
        {"nothing owed", {}, {}, 100, false},
        {"a call out for less than the limit", {{0, 1}}, {}, 0.4, false},
        {"a call out for longer than the limit", {{0, 1}}, {}, 0.6, true},
        // A long batch answered one call after another is work, not a stop,
        // however long ago the batch went out.
        {"a long batch answered steadily",
         {{0, 5}},
         {{0, 0.3}, {0, 0.6}, {0, 0.9}, {0, 1.2}},
         1.5,
         false},
        {"a batch whose answers stopped", {{0, 5}}, {{0, 0.3}, {0, 0.6}}, 1.2, true},
        // An answer before the oldest call went out says nothing of it.
        {"an answer older than the call out", {{0, 1}, {1, 1}}, {{0, 0.2}}, 1.6, true},
        {"everything answered", {{0, 2}}, {{0, 0.3}, {0, 5}}, 50, false},
        {"a call timed out, nothing since", {{0, 1}}, {{0, 4, true}}, 4.1, true},
        {"a time-out then an answer", {{0, 1}, {4, 1}}, {{0, 4, true}, {4, 4.2}}, 4.3, false},
    };
    for (const Case& c : cases) {
        AtspiOwedAnswers owed(0.5);
        for (const auto& [at, count] : c.sent) {
            owed.sent(at, count);
        }
        for (const Answer& answer : c.answers) {
            owed.answered(answer.sentAt, answer.at, answer.timedOut);
        }
        EXPECT_EQ(owed.isStalled(c.now), c.stalled) << c.what;
    }
}

TEST(AtspiOwedAnswersTest, AnEventOfAnApplicationThatTimedOutShowsItRunning) {
    AtspiOwedAnswers owed(0.5);
    owed.sent(0, 1);
    owed.answered(0, 4, true);
    ASSERT_TRUE(owed.isStalled(4.1));
    owed.heard();
    EXPECT_FALSE(owed.isStalled(4.2));
    EXPECT_TRUE(owed.nothingOwed());
}

TEST(AtspiOwedAnswersTest, ItsReturnIsNewsOnlyWhenSomeoneMissedAnAnswer) {
    struct MissCase {
        std::string what;
        bool refusedWhileStalled;
        bool timedOut;
        bool missed;
    };
    const std::vector<MissCase> cases = {
        // A pause in a long batch: every call still gets its answer.
        {"slow for a moment, nobody turned away", false, false, false},
        {"a reader turned away meanwhile", true, false, true},
        {"a call that timed out", false, true, true},
    };
    for (const MissCase& c : cases) {
        AtspiOwedAnswers owed(0.5);
        owed.sent(0, 2);
        ASSERT_TRUE(owed.isStalled(0.7)) << c.what;
        if (c.refusedWhileStalled) {
            owed.refused();
        }
        owed.answered(0, c.timedOut ? 4 : 0.8, c.timedOut);
        owed.answered(0, 4.1, false);
        ASSERT_FALSE(owed.isStalled(4.2)) << c.what;
        EXPECT_EQ(owed.takeMissed(), c.missed) << c.what;
        // Told once: the next return starts from nothing missed.
        EXPECT_FALSE(owed.takeMissed()) << c.what;
    }
}

}  // namespace
}  // namespace vorsett
