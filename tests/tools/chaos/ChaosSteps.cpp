// The steps of a random life: their names, their text form, how a seed makes
// a life, and how a failing life shrinks.

#include <algorithm>
#include <array>
#include <random>
#include <sstream>
#include <utility>

#include "ChaosLife.h"

namespace vorsett::chaos {
namespace {

struct KindInfo {
    StepKind kind;
    const char* name;
    // How often the kind comes up, relative to the others.
    unsigned weight;
};

// Switching and window changes make up most of a life; the rarer upsets
// (crashes, sleep, a lock) come often enough to meet every other state.
constexpr std::array<KindInfo, 37> kinds{{
    {StepKind::launch, "launch", 3},
    {StepKind::quit, "quit", 2},
    {StepKind::hang, "hang", 1},
    {StepKind::recover, "recover", 2},
    {StepKind::crash, "crash", 1},
    {StepKind::slowAnswers, "slowAnswers", 1},
    {StepKind::failAnswers, "failAnswers", 1},
    {StepKind::openWindow, "openWindow", 6},
    {StepKind::closeWindow, "closeWindow", 5},
    {StepKind::retitle, "retitle", 5},
    {StepKind::move, "move", 3},
    {StepKind::minimize, "minimize", 2},
    {StepKind::restore, "restore", 2},
    {StepKind::changeSpace, "changeSpace", 2},
    {StepKind::switchSpace, "switchSpace", 1},
    {StepKind::focusWindow, "focusWindow", 4},
    {StepKind::addTabs, "addTabs", 2},
    {StepKind::selectTab, "selectTab", 2},
    {StepKind::disableTap, "disableTap", 1},
    {StepKind::sleepOrWake, "sleepOrWake", 1},
    {StepKind::lockOrUnlock, "lockOrUnlock", 1},
    {StepKind::displaysSleepOrWake, "displaysSleepOrWake", 1},
    {StepKind::pressShortcut, "pressShortcut", 8},
    {StepKind::pressReverse, "pressReverse", 2},
    {StepKind::tabOn, "tabOn", 6},
    {StepKind::arrowKey, "arrowKey", 3},
    {StepKind::releaseModifiers, "releaseModifiers", 7},
    {StepKind::escape, "escape", 2},
    {StepKind::returnKey, "returnKey", 2},
    {StepKind::searchKey, "searchKey", 2},
    {StepKind::typeSearch, "typeSearch", 3},
    {StepKind::hover, "hover", 3},
    {StepKind::click, "click", 2},
    {StepKind::quickSwitch, "quickSwitch", 4},
    {StepKind::changeSetting, "changeSetting", 2},
    {StepKind::wait, "wait", 6},
    {StepKind::settle, "settle", 6},
}};

const KindInfo& info(StepKind kind) {
    return kinds.at(static_cast<std::size_t>(kind));
}

}  // namespace

std::string stepName(StepKind kind) {
    return info(kind).name;
}

std::string describe(const Step& step) {
    return stepName(step.kind) + " " + std::to_string(step.a) + " " + std::to_string(step.b);
}

std::optional<std::vector<Step>> parseSteps(const std::string& text) {
    std::vector<Step> steps;
    std::istringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        std::istringstream fields(item);
        std::string name;
        unsigned long a = 0;
        unsigned long b = 0;
        if (!(fields >> name >> a >> b)) {
            return std::nullopt;
        }
        auto found = std::find_if(kinds.begin(), kinds.end(),
                                  [&](const KindInfo& k) { return name == k.name; });
        if (found == kinds.end()) {
            return std::nullopt;
        }
        steps.push_back(
            Step{found->kind, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
    }
    return steps;
}

std::vector<Step> makeLife(std::uint64_t seed, std::size_t count) {
    static_assert(kinds.size() == static_cast<std::size_t>(StepKind::settle) + 1);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (static_cast<std::size_t>(kinds[i].kind) != i) {
            return {};  // the table must follow the enumeration
        }
    }
    unsigned total = 0;
    for (const KindInfo& k : kinds) {
        total += k.weight;
    }
    // The engine's output is fixed by the standard; the distributions are not,
    // so the draws are made by hand from its raw numbers.
    std::mt19937_64 engine(seed);
    std::vector<Step> steps;
    steps.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        unsigned pick = static_cast<unsigned>(engine() % total);
        StepKind kind = StepKind::wait;
        for (const KindInfo& k : kinds) {
            if (pick < k.weight) {
                kind = k.kind;
                break;
            }
            pick -= k.weight;
        }
        const std::uint64_t parameters = engine();
        steps.push_back(Step{kind, static_cast<std::uint32_t>(parameters),
                             static_cast<std::uint32_t>(parameters >> 32)});
    }
    return steps;
}

std::vector<Step> shrink(std::vector<Step> steps, const std::string& invariant,
                         std::size_t trialBudget,
                         const std::function<LifeResult(const std::vector<Step>&)>& run) {
    std::size_t trials = 0;
    // Answers whether `candidate` still breaks the same invariant, and cuts it
    // to its failing prefix when it does.
    auto stillFails = [&](std::vector<Step>& candidate) {
        trials += 1;
        const LifeResult result = run(candidate);
        if (!result.failure || result.failure->invariant != invariant) {
            return false;
        }
        candidate.resize(std::min(candidate.size(), result.failure->step + 1));
        return true;
    };
    if (!stillFails(steps)) {
        return steps;
    }
    std::size_t chunk = std::max<std::size_t>(steps.size() / 2, 1);
    while (trials < trialBudget) {
        bool removedAny = false;
        for (std::size_t start = 0; start < steps.size() && trials < trialBudget;) {
            std::vector<Step> candidate;
            candidate.reserve(steps.size());
            const std::size_t end = std::min(steps.size(), start + chunk);
            candidate.insert(candidate.end(), steps.begin(), steps.begin() + start);
            candidate.insert(candidate.end(), steps.begin() + end, steps.end());
            if (!candidate.empty() && stillFails(candidate)) {
                steps = std::move(candidate);
                removedAny = true;
            } else {
                start = end;
            }
        }
        if (chunk == 1 && !removedAny) {
            break;
        }
        if (!removedAny) {
            chunk = std::max<std::size_t>(chunk / 2, 1);
        }
    }
    return steps;
}

}  // namespace vorsett::chaos
