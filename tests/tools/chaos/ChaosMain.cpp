// Runs seeded random lives of the switcher on the simulated desktop and
// reports, per seed, the steps lived, the settled checks and the outcome; a
// failing seed is shrunk to the shortest step list that still fails.
//
//   vorsett_chaos [--steps N] [--shrink-budget N] [--no-determinism] SEED|FIRST-LAST ...
//   vorsett_chaos [--check-from INDEX] --replay "launch 1 2,settle 0 0,..."
//   vorsett_chaos --mutants [--steps N] SEED ...   (each known fault injected in turn must
//                                                  be caught by its check; needs a build
//                                                  with the fault hooks)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChaosLife.h"

using namespace vorsett::chaos;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vorsett_chaos [--steps N] [--shrink-budget N] [--no-determinism] "
                 "SEED|FIRST-LAST ...\n"
                 "       vorsett_chaos --mutants [--steps N] SEED ...\n"
                 "       vorsett_chaos [--check-from INDEX] --replay \"STEP A B,STEP A B,...\"\n");
    return 2;
}

bool parseNumber(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

std::string percent(std::size_t part, std::size_t whole) {
    return std::to_string(whole == 0 ? 0 : (100 * part + whole / 2) / whole) + " %";
}

std::string describe(const Coverage& coverage) {
    return "awake at " + percent(coverage.awakeSettles, coverage.settles) + " of settles, " +
           percent(coverage.droppedTypedSteps, coverage.typedSteps) + " of typing dropped, " +
           "checked: " + std::to_string(coverage.recencyChecked) + " recency orders, " +
           std::to_string(coverage.commitsChecked) + " commits, " +
           std::to_string(coverage.quickSwitchesChecked) + " quick switches, " +
           std::to_string(coverage.sessionsChecked) + " open overlays, " +
           std::to_string(coverage.rowListsChecked) + " row lists, " +
           std::to_string(coverage.firstSelectionsChecked) + " first selections, " +
           std::to_string(coverage.tabCountsChecked) + " tab counts, " +
           std::to_string(coverage.searchesChecked) + " searches";
}

// Lives the seed once per mutant, with its fault injected: each must break the check that
// is there for it. Answers whether every one did.
bool liveMutants(std::uint64_t seed, std::uint64_t steps) {
    if (!canInjectFaults()) {
        std::printf(
            "mutants: this build has no fault hooks (configure with "
            "-DVORSETT_FAULT_INJECTION=ON; the sanitizer tree has them)\n");
        return false;
    }
    const std::vector<Step> life = makeLife(seed, steps);
    bool allCaught = true;
    for (const Mutant& mutant : mutants()) {
        const LifeResult result = liveWithFault(life, mutant.fault);
        const bool caught = result.failure && mutant.caughtBy(result.failure->invariant);
        allCaught = allCaught && caught;
        if (result.failure) {
            std::printf("mutant \"%s\": %s after step %zu by %s: %s\n", mutant.name,
                        caught ? "caught" : "NOT CAUGHT as expected", result.failure->step + 1,
                        result.failure->invariant.c_str(), result.failure->detail.c_str());
        } else {
            std::string expected;
            for (const std::string& invariant : mutant.invariants) {
                expected += (expected.empty() ? "" : " or ") + invariant;
            }
            std::printf("mutant \"%s\": NOT CAUGHT in %llu steps (%s expected)\n", mutant.name,
                        static_cast<unsigned long long>(steps), expected.c_str());
        }
        std::fflush(stdout);
    }
    return allCaught;
}

void printSteps(const std::vector<Step>& steps) {
    std::string replay;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::printf("    %zu. %s\n", i + 1, describe(steps[i]).c_str());
        replay += (i ? "," : "") + describe(steps[i]);
    }
    std::printf("  replay: vorsett_chaos --replay \"%s\"\n", replay.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t steps = 10000;
    std::uint64_t shrinkBudget = 400;
    bool determinism = true;
    std::vector<std::uint64_t> seeds;
    std::optional<std::string> replay;
    std::uint64_t checkFrom = 0;
    bool mutantsWanted = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--steps" || argument == "--shrink-budget") && i + 1 < argc) {
            if (!parseNumber(argv[++i], argument == "--steps" ? steps : shrinkBudget)) {
                return usage();
            }
        } else if (argument == "--no-determinism") {
            determinism = false;
        } else if (argument == "--mutants") {
            mutantsWanted = true;
        } else if (argument == "--check-from" && i + 1 < argc) {
            if (!parseNumber(argv[++i], checkFrom)) {
                return usage();
            }
        } else if (argument == "--replay" && i + 1 < argc) {
            replay = argv[++i];
        } else if (auto dash = argument.find('-'); dash != std::string::npos && dash > 0) {
            std::uint64_t first = 0;
            std::uint64_t last = 0;
            if (!parseNumber(argument.substr(0, dash), first) ||
                !parseNumber(argument.substr(dash + 1), last) || last < first) {
                return usage();
            }
            for (std::uint64_t seed = first; seed <= last; ++seed) {
                seeds.push_back(seed);
            }
        } else {
            std::uint64_t seed = 0;
            if (!parseNumber(argument, seed)) {
                return usage();
            }
            seeds.push_back(seed);
        }
    }

    if (replay) {
        auto parsed = parseSteps(*replay);
        if (!parsed) {
            return usage();
        }
        const LifeResult result = live(*parsed, checkFrom);
        if (result.failure) {
            std::printf("replay: FAILED after step %zu: %s: %s\n", result.failure->step + 1,
                        result.failure->invariant.c_str(), result.failure->detail.c_str());
            return 1;
        }
        std::printf("replay: passed (%zu steps)\n", parsed->size());
        return 0;
    }
    if (seeds.empty()) {
        return usage();
    }
    if (mutantsWanted) {
        bool allCaught = true;
        for (std::uint64_t seed : seeds) {
            allCaught = liveMutants(seed, steps) && allCaught;
        }
        return allCaught ? 0 : 1;
    }

    int failed = 0;
    for (std::uint64_t seed : seeds) {
        const auto began = std::chrono::steady_clock::now();
        const std::vector<Step> life = makeLife(seed, steps);
        const LifeResult result = live(life);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (result.failure) {
            failed += 1;
            std::printf("seed %llu: FAILED after step %zu of %llu (%.1f s): %s: %s\n",
                        static_cast<unsigned long long>(seed), result.failure->step + 1,
                        static_cast<unsigned long long>(steps), seconds,
                        result.failure->invariant.c_str(), result.failure->detail.c_str());
            std::fflush(stdout);
            const std::vector<Step> shortest =
                shrink(life, result.failure->invariant, shrinkBudget,
                       [](const std::vector<Step>& steps) { return live(steps); });
            const LifeResult again = live(shortest);
            std::printf("  shortest failing list found: %zu steps (%s)\n", shortest.size(),
                        again.failure ? again.failure->detail.c_str() : "no longer fails");
            printSteps(shortest);
            std::fflush(stdout);
            continue;
        }
        std::string sameLife = "";
        if (determinism) {
            const LifeResult twin = live(life);
            if (twin.failure || twin.digest != result.digest) {
                failed += 1;
                std::printf("seed %llu: FAILED: the same seed lived a different life\n",
                            static_cast<unsigned long long>(seed));
                continue;
            }
            sameLife = ", lived twice alike";
        }
        std::printf("seed %llu: passed, %llu steps, %zu settled checks (%.1f s%s); %s\n",
                    static_cast<unsigned long long>(seed), static_cast<unsigned long long>(steps),
                    result.settledChecks, seconds, sameLife.c_str(),
                    describe(result.coverage).c_str());
        std::fflush(stdout);
    }
    std::printf("chaos: %zu seeds, %d failed\n", seeds.size(), failed);
    return failed == 0 ? 0 : 1;
}
