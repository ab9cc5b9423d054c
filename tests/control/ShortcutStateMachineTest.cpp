#include "control/ShortcutStateMachine.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vorsett {
namespace {

using Machine = ShortcutStateMachine;
using Phase = Machine::Phase;
using Event = Machine::Event;
using Action = Machine::Action;
using P = Phase::Kind;
using E = Event::Kind;
using A = Action::Kind;
constexpr SwitchDirection fwd = SwitchDirection::forward;
constexpr SwitchDirection back = SwitchDirection::backward;

// Drives a fresh machine into `phase` with the flag as given, through public
// events only.
Machine machineIn(Phase phase, bool flag) {
    Machine m;
    auto feed = [&](Event e) { m.handle(e); };
    if (flag) {
        feed(Event::tab(fwd));
        feed(Event::of(E::delayElapsed));
        feed(Event::of(E::overlayPresented));
        feed(Event::of(E::presentationChanged));
        // Still set; now move on to the phase asked for without clearing it.
        switch (phase.kind) {
            case P::visible:
                break;
            case P::heldOpen:
                feed(Event::of(E::modifiersReleasedDuringDrag));
                break;
            case P::searching:
                feed(Event::of(E::search));
                break;
            case P::idle:
                feed(Event::of(E::activate));  // leaves the flag set
                break;
            default:
                ADD_FAILURE() << "the flag can be set only in a visible session or after it";
        }
        EXPECT_TRUE(m.suppressesNextModifierRelease());
    } else {
        switch (phase.kind) {
            case P::idle:
                break;
            case P::pending:
                feed(Event::tab(phase.direction));
                break;
            case P::preparing:
                feed(Event::tab(fwd));
                feed(Event::of(E::delayElapsed));
                break;
            case P::preparingSearch:
                feed(Event::of(E::openSearch));
                break;
            case P::visible:
                feed(Event::tab(fwd));
                feed(Event::of(E::delayElapsed));
                feed(Event::of(E::overlayPresented));
                break;
            case P::heldOpen:
                feed(Event::tab(fwd));
                feed(Event::of(E::delayElapsed));
                feed(Event::of(E::overlayPresented));
                feed(Event::of(E::modifiersReleasedDuringDrag));
                break;
            case P::searching:
                feed(Event::of(E::openSearch));
                feed(Event::of(E::overlayPresented));
                break;
        }
        EXPECT_FALSE(m.suppressesNextModifierRelease());
    }
    EXPECT_EQ(m.phase(), phase);
    return m;
}

// One row of the transition table, written out independently of the machine.
// `after` empty: the phase stays. Flag: -1 leaves it, 0 clears it, 1 sets it.
// `flagBefore` constrains the row to one value of the flag when set.
struct Row {
    E event;
    std::set<P> before;
    std::optional<P> after;
    int flag;
    // Actions, with "p" standing for the pending direction and "d"/"n"/"id"
    // for the event's payload.
    std::vector<std::string> actions;
    std::optional<bool> flagBefore = std::nullopt;
};

const std::set<P> overlayPhases{P::preparing, P::preparingSearch, P::visible, P::heldOpen,
                                P::searching};

const std::vector<Row>& table() {
    static const std::vector<Row> rows{
        // A new session starts with the release suppression cleared.
        {E::tab, {P::idle}, P::pending, 0, {"scheduleOverlay"}},
        {E::tab,
         {P::pending},
         P::preparing,
         -1,
         {"cancelScheduledOverlay", "showOverlay p", "move d"}},
        {E::tab, overlayPhases, std::nullopt, 0, {"move d"}},
        {E::move,
         {P::pending},
         P::preparing,
         -1,
         {"cancelScheduledOverlay", "showOverlay p", "move d"}},
        {E::move, overlayPhases, std::nullopt, 0, {"move d"}},
        {E::number,
         {P::pending},
         P::preparing,
         -1,
         {"cancelScheduledOverlay", "showOverlay p", "activateNumber n"}},
        {E::number, overlayPhases, std::nullopt, -1, {"activateNumber n"}},
        {E::applicationKey,
         {P::pending},
         P::preparing,
         -1,
         {"cancelScheduledOverlay", "showOverlay p", "selectApplication id"}},
        {E::applicationKey,
         {P::preparing, P::visible, P::heldOpen},
         std::nullopt,
         0,
         {"selectApplication id"}},
        {E::delayElapsed, {P::pending}, P::preparing, -1, {"showOverlay p"}},
        {E::modifiersReleased,
         {P::pending},
         P::idle,
         -1,
         {"cancelScheduledOverlay", "activateQuick p"}},
        {E::modifiersReleased, {P::preparing}, P::idle, -1, {"commit"}},
        {E::modifiersReleased, {P::visible}, P::idle, 0, {"cancel"}, true},
        {E::modifiersReleased, {P::visible}, P::idle, -1, {"commit"}, false},
        {E::modifiersReleasedDuringDrag, {P::visible}, P::heldOpen, -1, {"holdOpen"}},
        {E::search,
         {P::pending},
         P::preparingSearch,
         -1,
         {"cancelScheduledOverlay", "showOverlay p", "beginSearch"}},
        {E::search, {P::preparing}, P::preparingSearch, -1, {"beginSearch"}},
        {E::search, {P::visible, P::heldOpen}, P::searching, -1, {"beginSearch"}},
        {E::openSearch, {P::idle}, P::preparingSearch, 0, {"showOverlay forward", "beginSearch"}},
        {E::cancel, {P::pending}, P::idle, -1, {"cancelScheduledOverlay"}},
        {E::cancel, overlayPhases, P::idle, 0, {"cancel"}},
        {E::activate,
         {P::pending},
         P::idle,
         -1,
         {"cancelScheduledOverlay", "showOverlay p", "commitCurrentTarget"}},
        {E::activate,
         {P::preparing, P::visible, P::heldOpen},
         P::idle,
         -1,
         {"commitCurrentTarget"}},
        {E::activate, {P::preparingSearch, P::searching}, P::idle, -1, {"commitKeyboardSelection"}},
        {E::overlayPresented, {P::preparing}, P::visible, -1, {}},
        {E::overlayPresented, {P::preparingSearch}, P::searching, -1, {}},
        {E::presentationChanged, {P::visible}, std::nullopt, 1, {}},
        {E::sessionEnded, overlayPhases, P::idle, 0, {}},
    };
    return rows;
}

std::string directionName(SwitchDirection d) {
    return d == fwd ? "forward" : "backward";
}

std::string describe(const Action& a) {
    std::string text = rawValue(a.kind);
    switch (a.kind) {
        case A::showOverlay:
        case A::activateQuick:
        case A::move:
            return text + " " + directionName(a.direction);
        case A::activateNumber:
            return text + " " + std::to_string(a.number);
        case A::selectApplication:
            return text + " " + a.bundleIdentifier;
        default:
            return text;
    }
}

std::vector<std::string> describe(const std::vector<Action>& actions) {
    std::vector<std::string> texts;
    for (const Action& a : actions) {
        texts.push_back(describe(a));
    }
    return texts;
}

std::vector<std::string> expand(const std::vector<std::string>& templ, SwitchDirection p,
                                const Event& e) {
    std::vector<std::string> out;
    for (std::string s : templ) {
        auto replace = [&](const std::string& from, const std::string& to) {
            if (s.size() >= from.size() &&
                s.compare(s.size() - from.size(), from.size(), from) == 0) {
                s = s.substr(0, s.size() - from.size()) + to;
            }
        };
        replace(" p", " " + directionName(p));
        replace(" d", " " + directionName(e.direction));
        replace(" n", " " + std::to_string(e.number));
        replace(" id", " " + e.bundleIdentifier);
        out.push_back(s);
    }
    return out;
}

TEST(ShortcutStateMachineTest, EveryEventInEveryPhaseFollowsTheTransitionTable) {
    const std::vector<Event> events{Event::tab(fwd),
                                    Event::tab(back),
                                    Event::move(fwd),
                                    Event::move(back),
                                    Event::numberKey(3),
                                    Event::numberKey(12),
                                    Event::applicationKey("com.example.mail"),
                                    Event::of(E::delayElapsed),
                                    Event::of(E::modifiersReleased),
                                    Event::of(E::modifiersReleasedDuringDrag),
                                    Event::of(E::search),
                                    Event::of(E::openSearch),
                                    Event::of(E::cancel),
                                    Event::of(E::activate),
                                    Event::of(E::overlayPresented),
                                    Event::of(E::presentationChanged),
                                    Event::of(E::sessionEnded)};
    struct Start {
        Phase phase;
        bool flag;
    };
    const std::vector<Start> starts{{Phase::idle(), false},
                                    {Phase::pending(fwd), false},
                                    {Phase::pending(back), false},
                                    {Phase::preparing(), false},
                                    {Phase::preparingSearch(), false},
                                    {Phase::visible(), false},
                                    {Phase::heldOpen(), false},
                                    {Phase::searching(), false},
                                    {Phase::idle(), true},
                                    {Phase::visible(), true},
                                    {Phase::heldOpen(), true},
                                    {Phase::searching(), true}};

    int listed = 0;
    for (const Start& start : starts) {
        for (const Event& event : events) {
            Machine m = machineIn(start.phase, start.flag);
            const std::vector<Action> actions = m.handle(event);

            const Row* row = nullptr;
            for (const Row& r : table()) {
                if (r.event == event.kind && r.before.count(start.phase.kind) != 0 &&
                    (!r.flagBefore || *r.flagBefore == start.flag)) {
                    row = &r;
                    break;
                }
            }
            const std::string where = std::string(rawValue(start.phase.kind)) + "/" +
                                      directionName(start.phase.direction) +
                                      (start.flag ? " flag " : " ") + rawValue(event.kind) + " " +
                                      directionName(event.direction);
            if (row == nullptr) {
                EXPECT_TRUE(actions.empty()) << where;
                EXPECT_EQ(m.phase(), start.phase) << where;
                EXPECT_EQ(m.suppressesNextModifierRelease(), start.flag) << where;
                continue;
            }
            ++listed;
            EXPECT_EQ(describe(actions), expand(row->actions, start.phase.direction, event))
                << where;
            Phase expected = start.phase;
            if (row->after) {
                expected = *row->after == P::pending ? Phase::pending(event.direction)
                                                     : Phase{*row->after};
            }
            EXPECT_EQ(m.phase(), expected) << where;
            const bool flag = row->flag < 0 ? start.flag : row->flag == 1;
            EXPECT_EQ(m.suppressesNextModifierRelease(), flag) << where;
        }
    }
    EXPECT_GT(listed, 80);
}

std::vector<std::string> run(Machine& m, const std::vector<Event>& events) {
    std::vector<std::string> last;
    for (const Event& e : events) {
        last = describe(m.handle(e));
    }
    return last;
}

TEST(ShortcutStateMachineTest, QuickTapCarriesTheFirstPressDirection) {
    Machine m;
    EXPECT_EQ(run(m, {Event::tab(back)}), std::vector<std::string>{"scheduleOverlay"});
    EXPECT_EQ(run(m, {Event::tab(fwd)}),
              (std::vector<std::string>{"cancelScheduledOverlay", "showOverlay backward",
                                        "move forward"}));
    Machine quick;
    EXPECT_EQ(run(quick, {Event::tab(fwd), Event::of(E::modifiersReleased)}),
              (std::vector<std::string>{"cancelScheduledOverlay", "activateQuick forward"}));
    EXPECT_EQ(quick.phase(), Phase::idle());
    // A delay that fires after a second press asked for the overlay does nothing.
    EXPECT_TRUE(run(m, {Event::of(E::delayElapsed)}).empty());
}

TEST(ShortcutStateMachineTest, RegroupingSuppressesOnlyTheNextReleaseOfAVisibleOverlay) {
    const std::vector<Event> open{Event::tab(fwd), Event::of(E::delayElapsed),
                                  Event::of(E::overlayPresented)};
    Machine cancelled;
    run(cancelled, open);
    run(cancelled, {Event::of(E::presentationChanged)});
    EXPECT_EQ(run(cancelled, {Event::of(E::modifiersReleased)}),
              std::vector<std::string>{"cancel"});

    Machine moved;
    run(moved, open);
    run(moved, {Event::of(E::presentationChanged), Event::move(fwd)});
    EXPECT_EQ(run(moved, {Event::of(E::modifiersReleased)}), std::vector<std::string>{"commit"});

    // Regrouping before the overlay is on screen changes nothing.
    Machine early;
    run(early, {Event::tab(fwd), Event::of(E::delayElapsed), Event::of(E::presentationChanged),
                Event::of(E::overlayPresented)});
    EXPECT_EQ(run(early, {Event::of(E::modifiersReleased)}), std::vector<std::string>{"commit"});
}

TEST(ShortcutStateMachineTest, SuppressionEndsWithItsSessionEvenWhenReturnEndedIt) {
    Machine m;
    run(m, {Event::tab(fwd), Event::of(E::delayElapsed), Event::of(E::overlayPresented),
            Event::of(E::presentationChanged)});
    EXPECT_EQ(run(m, {Event::of(E::activate)}), std::vector<std::string>{"commitCurrentTarget"});
    // The panel's report of the end arrives in idle and changes nothing.
    run(m, {Event::of(E::sessionEnded)});
    EXPECT_EQ(m.phase(), Phase::idle());

    // The next plain session, held until the overlay shows and released, switches.
    run(m, {Event::tab(fwd), Event::of(E::delayElapsed), Event::of(E::overlayPresented)});
    EXPECT_EQ(run(m, {Event::of(E::modifiersReleased)}), std::vector<std::string>{"commit"});
}

TEST(ShortcutStateMachineTest, ReleasesNeverCommitOnceSearchingOrHeldOpen) {
    Machine held;
    run(held, {Event::tab(fwd), Event::of(E::delayElapsed), Event::of(E::overlayPresented),
               Event::of(E::modifiersReleasedDuringDrag)});
    EXPECT_TRUE(run(held, {Event::of(E::modifiersReleased)}).empty());
    EXPECT_EQ(held.phase(), Phase::heldOpen());
    run(held, {Event::of(E::sessionEnded)});
    EXPECT_EQ(held.phase(), Phase::idle());

    Machine searching;
    run(searching, {Event::of(E::openSearch), Event::of(E::overlayPresented)});
    EXPECT_TRUE(run(searching, {Event::of(E::modifiersReleased)}).empty());
    EXPECT_TRUE(run(searching, {Event::applicationKey("com.example.mail")}).empty());
    EXPECT_TRUE(run(searching, {Event::of(E::openSearch)}).empty());
    EXPECT_EQ(run(searching, {Event::of(E::activate)}),
              std::vector<std::string>{"commitKeyboardSelection"});
}

}  // namespace
}  // namespace vorsett
