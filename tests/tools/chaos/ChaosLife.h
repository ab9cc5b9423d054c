#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorsett::chaos {

// What one step of a random life does to the desktop or to the switcher.
enum class StepKind : std::uint8_t {
    launch,
    quit,
    hang,
    recover,
    crash,
    slowAnswers,
    failAnswers,
    openWindow,
    closeWindow,
    retitle,
    move,
    minimize,
    restore,
    changeSpace,
    switchSpace,
    focusWindow,
    addTabs,
    selectTab,
    disableTap,
    sleepOrWake,
    lockOrUnlock,
    displaysSleepOrWake,
    pressShortcut,
    pressReverse,
    tabOn,
    arrowKey,
    releaseModifiers,
    escape,
    returnKey,
    searchKey,
    typeSearch,
    hover,
    click,
    quickSwitch,
    changeSetting,
    wait,
    settle,
};

// A step's parameters are plain random numbers read against the world as it
// is when the step runs (the n-th running application, the m-th window), so
// that any subsequence of a life is a life too and a failing one can shrink.
struct Step {
    StepKind kind = StepKind::wait;
    std::uint32_t a = 0;
    std::uint32_t b = 0;

    friend bool operator==(const Step&, const Step&) = default;
};

std::string stepName(StepKind kind);
// "closeWindow 17 4", the form `parseSteps` reads back.
std::string describe(const Step& step);
// Reads a comma-separated list of `describe` forms; nothing when one is malformed.
std::optional<std::vector<Step>> parseSteps(const std::string& text);

// The same seed always gives the same life.
std::vector<Step> makeLife(std::uint64_t seed, std::size_t count);

struct Failure {
    // Index of the step after which the check failed.
    std::size_t step = 0;
    // The invariant that broke, by name; shrinking keeps it the same.
    std::string invariant;
    std::string detail;
};

// How much of a life the checks could look at.
struct Coverage {
    // Settling steps, and those with the machine awake, unlocked and its displays on.
    std::size_t settles = 0;
    std::size_t awakeSettles = 0;
    // Steps of the user's typing, and those dropped because the machine slept or was locked.
    std::size_t typedSteps = 0;
    std::size_t droppedTypedSteps = 0;
    // Switches whose committed window was compared with the highlighted row, quick switches
    // compared with the window the user was on before, settled steps
    // whose recency order was compared with the user's focus, and open overlays whose rows
    // were compared with the inventory.
    std::size_t commitsChecked = 0;
    std::size_t quickSwitchesChecked = 0;
    std::size_t recencyChecked = 0;
    std::size_t sessionsChecked = 0;
    // What the oracle of the rows compared: open overlays' row lists, first selections,
    // tab counts and searches.
    std::size_t rowListsChecked = 0;
    std::size_t firstSelectionsChecked = 0;
    std::size_t tabCountsChecked = 0;
    std::size_t searchesChecked = 0;
};

struct LifeResult {
    std::optional<Failure> failure;
    // Steps that settled and were checked in full.
    std::size_t settledChecks = 0;
    Coverage coverage;
    // A digest of what the user could see after each settled step; the same
    // life must give the same digest.
    std::uint64_t digest = 0;
};

// Lives the steps on a fresh simulated desktop in virtual time with the whole
// switcher running over it, checking the invariants as it goes; stops at the
// first broken one.
// With `checkFrom`, steps before that index are lived unchecked (to see
// whether a failure is for good or only for a while).
LifeResult live(const std::vector<Step>& steps, std::size_t checkFrom = 0);

// A fault the program can be built to carry (the sanitizer tree has the hooks), and the
// check that must catch it (or the checks: a title is checked in the inventory and, while
// the overlay is open, in its rows).
struct Mutant {
    const char* name;
    unsigned fault;
    std::vector<std::string> invariants;

    bool caughtBy(const std::string& invariant) const {
        return std::find(invariants.begin(), invariants.end(), invariant) != invariants.end();
    }
};
const std::vector<Mutant>& mutants();
// Whether this build carries the hooks that inject the mutants' faults.
bool canInjectFaults();
// Lives `steps` with `fault` injected (0: none).
LifeResult liveWithFault(const std::vector<Step>& steps, unsigned fault);

// The shortest list found that still breaks `invariant`: the failing prefix,
// then chunks and single steps taken out while the failure holds
// (delta debugging), within `trialBudget` lives.
std::vector<Step> shrink(std::vector<Step> steps, const std::string& invariant,
                         std::size_t trialBudget,
                         const std::function<LifeResult(const std::vector<Step>&)>& run);

}  // namespace vorsett::chaos
