// Micro-benchmarks of the switch model: building a session, moving the
// selection, typing a search, and reading the recency store's snapshot, over
// made-up inventories of 1,000, 10,000 and 100,000 records.
//
//   vorsett_bench [--smoke] [benchmark flags]
//
// --smoke runs every benchmark once at 1,000 records, to show that they still
// run; the numbers of such a run mean nothing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/SyntheticInventory.h"
#include "inventory/MRUStore.h"
#include "platform/HeapSettings.h"
#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "switching/SwitchSession.h"

namespace vorsett::bench {
namespace {

// The word typed, one character per keystroke.
constexpr std::string_view typedWord = "docum";

const std::vector<WindowModel>& inventory(std::size_t count) {
    static std::map<std::size_t, std::vector<WindowModel>> made;
    auto found = made.find(count);
    if (found == made.end()) {
        found = made.emplace(count, syntheticInventory(count)).first;
    }
    return found->second;
}

// Built as the benchmark mode builds its sessions: no running applications,
// no frontmost application, forward, nothing collapsed, the default
// providers, hidden and minimized windows grouped last. The records are
// shared, as the session holds them.
std::optional<SwitchSession> buildSession(const std::vector<WindowRecord>& windows) {
    SwitchSession::Inputs inputs;
    inputs.windows = windows;
    inputs.nonVisibleTargets = SwitchSession::NonVisibleTargets::groupedLast;
    return SwitchSession::make(std::move(inputs));
}

// The records as the recency store hands them out: all sharing one owner,
// so that copying the list counts references in one place rather than in
// each record.
const std::vector<WindowRecord>& records(std::size_t count) {
    static std::map<std::size_t, std::vector<WindowRecord>> made;
    auto found = made.find(count);
    if (found == made.end()) {
        const auto owner =
            std::make_shared<const std::vector<WindowRecord>>(makeWindowRecords(inventory(count)));
        std::vector<WindowRecord> shared;
        shared.reserve(owner->size());
        for (const WindowRecord& record : *owner) {
            shared.emplace_back(owner, record.get());
        }
        found = made.emplace(count, std::move(shared)).first;
    }
    return found->second;
}

void sessionBuild(benchmark::State& state, std::size_t count) {
    const auto& windows = records(count);
    for (auto _ : state) {
        auto session = buildSession(windows);
        benchmark::DoNotOptimize(session);
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}

// Passes over memory well beyond the caches, so that nothing the previous
// iteration left in them survives: what a build costs when the overlay opens
// after the user worked in other applications for a while.
void evictCaches() {
    static std::vector<std::uint64_t> sweep(64 * 1024 * 1024 / sizeof(std::uint64_t));
    for (std::size_t i = 0; i < sweep.size(); i += 8) {
        sweep[i] += 1;
    }
    benchmark::DoNotOptimize(sweep.data());
    benchmark::ClobberMemory();
}

// A build from caches emptied before each iteration. At 1,000 and 10,000
// records the warm build runs mostly from the cache, at 100,000 it cannot;
// this one pays for its memory at every size.
void sessionBuildCold(benchmark::State& state, std::size_t count) {
    const auto& windows = records(count);
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        auto session = buildSession(windows);
        benchmark::DoNotOptimize(session);
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}

void selectionMove(benchmark::State& state, std::size_t count) {
    auto session = buildSession(records(count));
    for (auto _ : state) {
        session->moveSelection(SwitchDirection::forward);
        benchmark::DoNotOptimize(session->highlightedTarget());
    }
}

// A query no keystroke of `typedWord` extends, searched between iterations so
// that the session keeps nothing the measured keystroke could reuse.
constexpr std::string_view otherQuery = "x";

// One keystroke that adds the `length`th character to the query.
void keystroke(benchmark::State& state, std::size_t count, std::size_t length) {
    auto session = buildSession(records(count));
    session->beginSearch();
    const std::string before(typedWord.substr(0, length - 1));
    const std::string after(typedWord.substr(0, length));
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, typing the first character again after clearing the
        // query would take the matches kept from the previous iteration and
        // measure only the rows.
        session->setSearchQuery(std::string(otherQuery));
        session->setSearchQuery(before);
        state.ResumeTiming();
        session->setSearchQuery(after);
        benchmark::DoNotOptimize(session->highlightedTarget());
    }
}

// Entering search in a fresh session and typing the first character: the
// search index is built on the way.
void firstKeystroke(benchmark::State& state, std::size_t count) {
    const auto& windows = records(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto session = buildSession(windows);
        state.ResumeTiming();
        session->beginSearch();
        session->setSearchQuery(std::string(typedWord.substr(0, 1)));
        benchmark::DoNotOptimize(session->highlightedTarget());
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}

// What a caller holding plain window values pays to share them as records.
void shareRecords(benchmark::State& state, std::size_t count) {
    const auto& windows = inventory(count);
    for (auto _ : state) {
        auto shared = makeWindowRecords(windows);
        benchmark::DoNotOptimize(shared);
    }
}

// What a session is built from: the recency store's windows in order and
// its application recency list, read after the order changed (a focus
// change), so that the store makes its list anew.
void switchSnapshot(benchmark::State& state, std::size_t count) {
    MRUStore store;
    const auto& windows = inventory(count);
    store.reconcileWindows(windows, std::nullopt);
    // The first read after a reconcile makes the list from scratch; every
    // read measured here follows a focus change, as the name says.
    benchmark::DoNotOptimize(store.orderedWindowRecords());
    std::size_t focused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.noteFocusedWindow(windows[focused++ % windows.size()].identity);
        state.ResumeTiming();
        auto ordered = store.orderedWindowRecords();
        auto recency = store.applicationRecencyList();
        benchmark::DoNotOptimize(ordered);
        benchmark::DoNotOptimize(recency);
    }
}

// The same read as plain window values, for the readers that change them.
void switchSnapshotValues(benchmark::State& state, std::size_t count) {
    MRUStore store;
    store.reconcileWindows(inventory(count), std::nullopt);
    for (auto _ : state) {
        auto windows = store.orderedWindows();
        auto recency = store.applicationRecencyList();
        benchmark::DoNotOptimize(windows);
        benchmark::DoNotOptimize(recency);
    }
}

void registerAll(bool smoke) {
    const std::vector<std::size_t> counts =
        smoke ? std::vector<std::size_t>{1000} : std::vector<std::size_t>{1000, 10000, 100000};
    // Fixed iteration counts keep the slow cases of the largest inventory
    // within minutes; each run is repeated by the caller for medians.
    const auto iterations = [smoke](std::size_t count, int small) -> benchmark::IterationCount {
        if (smoke) {
            return 1;
        }
        return count >= 100000  ? std::max(1, small / 100)
               : count >= 10000 ? std::max(2, small / 10)
                                : small;
    };
    const auto add = [](const std::string& name, auto function, benchmark::IterationCount n) {
        benchmark::RegisterBenchmark(name.c_str(), function)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(n);
    };
    for (std::size_t count : counts) {
        const std::string suffix = "/" + std::to_string(count);
        add(
            "SessionBuild" + suffix, [count](benchmark::State& s) { sessionBuild(s, count); },
            iterations(count, 1000));
        add(
            "SessionBuildCold" + suffix,
            [count](benchmark::State& s) { sessionBuildCold(s, count); }, smoke ? 1 : 10);
        add(
            "SelectionMove" + suffix, [count](benchmark::State& s) { selectionMove(s, count); },
            smoke ? 1 : 100000);
        for (std::size_t length : {1, 2, 3, 5}) {
            add(
                "Keystroke" + suffix + "/" + std::to_string(length),
                [count, length](benchmark::State& s) { keystroke(s, count, length); },
                iterations(count, 200));
        }
        add(
            "FirstKeystroke" + suffix, [count](benchmark::State& s) { firstKeystroke(s, count); },
            iterations(count, 100));
        add(
            "ShareRecords" + suffix, [count](benchmark::State& s) { shareRecords(s, count); },
            iterations(count, 200));
        add(
            "SwitchSnapshot" + suffix, [count](benchmark::State& s) { switchSnapshot(s, count); },
            iterations(count, 200));
        add(
            "SwitchSnapshotValues" + suffix,
            [count](benchmark::State& s) { switchSnapshotValues(s, count); },
            iterations(count, 200));
    }
}

}  // namespace
}  // namespace vorsett::bench

int main(int argc, char** argv) {
    // The heap as the program sets it up: without this, whether the largest
    // builds fault their tables in afresh each time depends on what the
    // benchmarks before them happened to free.
    vorsett::keepLargeBlocksInHeap();
    bool smoke = false;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            smoke = true;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());

    // A session may ask the workspace about a record without a bundle
    // identifier; the simulated desktop answers.
    auto runtime = std::make_shared<vorsett::VirtualRuntime>();
    vorsett::ScopedInstall<vorsett::Runtime> installRuntime(runtime);
    auto desktop = vorsett::SimulatedDesktop::make(runtime);
    auto installation = desktop->install();

    vorsett::bench::registerAll(smoke);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
