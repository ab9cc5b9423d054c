#include "inventory/MRUStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/VirtualRuntime.h"
#include "support/WindowIdentities.h"

namespace vorsett {
namespace {

using test::id;

WindowModel storedWindow(const WindowIdentity& identity,
                         std::optional<WindowIdentity> parent = std::nullopt) {
    WindowModel model;
    model.identity = identity;
    model.title = std::to_string(identity.windowIdentifier);
    model.parentIdentity = parent;
    return model;
}

std::vector<WindowModel> windows(std::initializer_list<WindowIdentity> identities) {
    std::vector<WindowModel> list;
    for (const WindowIdentity& identity : identities) {
        list.push_back(storedWindow(identity));
    }
    return list;
}

// The order as window numbers, which are unique within each test.
std::vector<uint32_t> order(const MRUStore& store) {
    std::vector<uint32_t> numbers;
    for (const WindowModel& model : store.orderedWindows()) {
        numbers.push_back(model.identity.windowIdentifier);
    }
    return numbers;
}

using Numbers = std::vector<uint32_t>;

const WindowIdentity A = id(1, 10), B = id(1, 11), C = id(1, 12), D = id(1, 13);

TEST(MRUStoreTest, DroppedWindowWithoutTickReturnsToItsPosition) {
    MRUStore store;
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    EXPECT_EQ(order(store), (Numbers{10, 11, 12}));
    store.reconcileWindows(windows({C, A}), std::nullopt);
    EXPECT_EQ(order(store), (Numbers{10, 12}));
    store.reconcileWindows(windows({C, A, B}), std::nullopt);
    EXPECT_EQ(order(store), (Numbers{10, 11, 12}));
}

// A store that only knows the order its windows were read in takes the order it is given;
// windows focused since keep their recency ahead of the rest, and the focused one leads.
TEST(MRUStoreTest, AGivenOrderReplacesTheReadOrderButNotTheRecencyOfFocusedWindows) {
    MRUStore store;
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    store.reconcileWindowsInGivenOrder(windows({C, D, B, A}), std::nullopt);
    EXPECT_EQ(order(store), (Numbers{12, 13, 11, 10}));

    store.noteFocusedWindow(A);
    store.reconcileWindowsInGivenOrder(windows({D, C, B, A}), B);
    EXPECT_EQ(order(store), (Numbers{11, 10, 13, 12}));

    // A plain reconcile keeps the order from then on.
    store.reconcileWindows(windows({A, B, C, D}), std::nullopt);
    EXPECT_EQ(order(store), (Numbers{11, 10, 13, 12}));
}

TEST(MRUStoreTest, DroppedWindowWithTickReturnsAmongNewerWindows) {
    MRUStore store;
    store.reconcileWindows(windows({A, B, C, D}), std::nullopt);
    store.noteFocusedWindow(B);
    EXPECT_EQ(order(store), (Numbers{11, 10, 12, 13}));
    store.reconcileWindows(windows({A, C, D}), std::nullopt);
    store.noteFocusedWindow(C);
    store.noteFocusedWindow(D);
    EXPECT_EQ(order(store), (Numbers{13, 12, 10}));
    store.reconcileWindows(windows({A, B, C, D}), std::nullopt);
    // After the two newer windows, before everything older than its own tick.
    EXPECT_EQ(order(store), (Numbers{13, 12, 11, 10}));
}

TEST(MRUStoreTest, WindowFocusedBeforeItWasKnownTakesThePlaceOfTheReport) {
    const WindowIdentity X = id(2, 20);
    MRUStore store;
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    store.noteFocusedWindow(A);
    store.noteFocusedWindow(B);
    store.noteFocusedWindow(X);  // unknown yet
    store.noteFocusedWindow(C);
    EXPECT_EQ(order(store), (Numbers{12, 11, 10}));
    store.reconcileWindows(windows({C, B, A, X}), std::nullopt);
    EXPECT_EQ(order(store), (Numbers{12, 20, 11, 10}));
    // The report was consumed: the window now behaves like any other with that tick.
    store.reconcileWindows(windows({C, B, A}), std::nullopt);
    store.reconcileWindows(windows({C, B, A, X}), std::nullopt);
    EXPECT_EQ(order(store), (Numbers{12, 20, 11, 10}));
}

TEST(MRUStoreTest, NewlyVisibleActivatedApplicationIsPlacedAtItsActivation) {
    const WindowIdentity N1 = id(2, 20), N2 = id(2, 21);
    MRUStore store;
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    store.noteFocusedWindow(A);
    store.noteApplicationActivated(2);
    store.noteFocusedWindow(B);
    EXPECT_EQ(order(store), (Numbers{11, 10, 12}));
    // Together and in list order, after B (newer) and before A (older).
    store.reconcileWindows(windows({A, N1, B, N2, C}), std::nullopt);
    EXPECT_EQ(order(store), (Numbers{11, 20, 21, 10, 12}));
}

TEST(MRUStoreTest, NewWindowOfKnownApplicationIsAppended) {
    const WindowIdentity N = id(1, 14);
    MRUStore store;
    store.reconcileWindows(windows({A, B}), std::nullopt);
    store.noteApplicationActivated(1);
    store.reconcileWindows(windows({N, A, B}), std::nullopt);
    EXPECT_EQ(order(store), (Numbers{10, 11, 14}));

    // An application that was never activated is appended as well.
    store.reconcileWindows(windows({N, A, B, id(4, 40)}), std::nullopt);
    EXPECT_EQ(order(store), (Numbers{10, 11, 14, 40}));
}

TEST(MRUStoreTest, PendingActivationPromotesOnlyItsWindow) {
    auto runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    MRUStore store;
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    store.beginWindowActivation(C);
    EXPECT_EQ(order(store), (Numbers{12, 10, 11}));

    store.noteFocusedWindow(B);
    store.reconcileWindows(windows({A, B, C}), B);
    EXPECT_EQ(order(store), (Numbers{12, 10, 11}));

    store.noteFocusedWindow(A);
    store.noteFocusedWindow(C);
    EXPECT_EQ(order(store), (Numbers{12, 10, 11}));

    // Ending another window's activation leaves the mark; ending this one lifts it.
    store.endWindowActivation(B);
    store.noteFocusedWindow(B);
    EXPECT_EQ(order(store), (Numbers{12, 10, 11}));
    store.endWindowActivation(C);
    store.noteFocusedWindow(B);
    EXPECT_EQ(order(store), (Numbers{11, 12, 10}));
}

// A window that held the focus for a moment during a switch (the window a window
// manager falls back to while it changes desktops) is not one the user chose: while the
// switch is pending it does not move, by a focus report or by a refresh that reads it
// focused. Once the switch is over, a focus counts again at once: a window the user
// focuses right after a switch is where the next quick Alt-Tab starts.
TEST(MRUStoreTest, AFocusPassingDuringASwitchLeavesTheOrder) {
    MRUStore store;
    store.reconcileWindows(windows({A, B, C, D}), std::nullopt);
    store.beginWindowActivation(C);
    store.noteFocusedWindow(B);
    store.reconcileWindows(windows({A, B, C, D}), B);
    EXPECT_EQ(order(store), (Numbers{12, 10, 11, 13}));
    store.noteFocusedWindow(C);
    store.endWindowActivation(C);
    EXPECT_EQ(order(store), (Numbers{12, 10, 11, 13}));

    store.noteFocusedWindow(D);
    EXPECT_EQ(order(store), (Numbers{13, 12, 10, 11}));
    store.reconcileWindows(windows({A, B, C, D}), B);
    EXPECT_EQ(order(store), (Numbers{11, 13, 12, 10}));
}

TEST(MRUStoreTest, PendingActivationEndsWhenItsWindowLeaves) {
    MRUStore store;
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    store.beginWindowActivation(C);
    store.reconcileWindows(windows({A, B}), std::nullopt);
    store.noteFocusedWindow(B);
    EXPECT_EQ(order(store), (Numbers{11, 10}));

    store.beginWindowActivation(A);
    store.removeWindow(A);
    store.noteFocusedWindow(B);
    EXPECT_EQ(order(store), (Numbers{11}));

    // Beginning the activation of an unknown window marks nothing.
    store.beginWindowActivation(id(9, 90));
    store.reconcileWindows(windows({A, B, C}), C);
    EXPECT_EQ(order(store).front(), 12u);
}

TEST(MRUStoreTest, AnActivationThatCannotMarkItsWindowClearsTheOlderMark) {
    MRUStore store;
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    store.beginWindowActivation(C);
    // A newer request for a window that has left the inventory supersedes
    // the one for C; C's mark must not outlive it.
    store.beginWindowActivation(id(9, 90));
    store.noteFocusedWindow(B);
    EXPECT_EQ(order(store).front(), 11u);
}

// A switch that did not land is no visit: the window, and the host a tab
// brought along, go back where they were, unless the window was reported
// focused meanwhile.
TEST(MRUStoreTest, AnActivationThatDidNotLandLeavesTheOrderAsItWas) {
    // An activation that lands starts the settle, which reads the runtime's clock.
    auto runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    const WindowIdentity host = id(5, 50);
    const WindowIdentity tab = id(5, 51, 7);
    const std::vector<WindowModel> stored{storedWindow(A), storedWindow(B), storedWindow(host),
                                          storedWindow(tab, host), storedWindow(C)};
    MRUStore store;
    store.reconcileWindows(stored, std::nullopt);
    store.noteFocusedWindow(B);
    store.noteFocusedWindow(A);
    const Numbers before{10, 11, 50, 51, 12};
    ASSERT_EQ(order(store), before);

    store.beginWindowActivation(tab);
    EXPECT_EQ(order(store), (Numbers{50, 51, 10, 11, 12}));
    // Another window's end leaves the mark alone.
    store.abandonWindowActivation(C);
    store.abandonWindowActivation(tab);
    EXPECT_EQ(order(store), before);
    // The recency is what it was too: a focus report of an older window
    // still puts it in front of the ones after it.
    store.noteFocusedWindow(B);
    EXPECT_EQ(order(store), (Numbers{11, 10, 50, 51, 12}));

    struct Landing {
        const char* how;
        std::function<void(MRUStore&)> report;
    };
    const std::vector<Landing> landings = {
        {"its focus was reported", [](MRUStore& s) { s.noteFocusedWindow(C); }},
        {"a refresh found it focused", [&](MRUStore& s) { s.reconcileWindows(stored, C); }},
    };
    for (const Landing& landing : landings) {
        SCOPED_TRACE(landing.how);
        MRUStore landed;
        landed.reconcileWindows(stored, std::nullopt);
        landed.beginWindowActivation(C);
        landing.report(landed);
        landed.abandonWindowActivation(C);
        EXPECT_EQ(order(landed).front(), 12u);
    }

    // Once ended, the activation is no longer there to abandon.
    store.beginWindowActivation(C);
    store.endWindowActivation(C);
    store.abandonWindowActivation(C);
    EXPECT_EQ(order(store).front(), 12u);
}

TEST(MRUStoreTest, PromotingATabPutsItsParentFirst) {
    const WindowIdentity host = id(5, 50);
    const WindowIdentity tab = id(5, 50, 7);
    const WindowIdentity orphan = id(5, 51, 8);
    MRUStore store;
    store.reconcileWindows({storedWindow(A), storedWindow(host), storedWindow(tab, host),
                            storedWindow(orphan, id(5, 99))},
                           std::nullopt);
    store.noteFocusedWindow(tab);
    auto ordered = store.orderedWindows();
    ASSERT_EQ(ordered.size(), 4u);
    EXPECT_EQ(ordered[0].identity, host);
    EXPECT_EQ(ordered[1].identity, tab);
    // A parent the store does not hold is not promoted.
    store.noteFocusedWindow(orphan);
    EXPECT_EQ(store.orderedWindows()[0].identity, orphan);
    EXPECT_EQ(store.orderedWindows()[1].identity, host);
}

TEST(MRUStoreTest, UnknownFocusMemoryIsBounded) {
    MRUStore store;
    for (uint32_t n = 100; n < 117; ++n) {  // 17 distinct reports
        store.noteFocusedWindow(id(2, n));
    }
    store.reconcileWindows(windows({A}), std::nullopt);
    std::vector<WindowModel> list = windows({A});
    for (uint32_t n = 100; n < 117; ++n) {
        list.push_back(storedWindow(id(2, n)));
    }
    store.reconcileWindows(list, std::nullopt);
    // Only the 17th report survived the emptying: it alone is placed by its tick.
    Numbers expected{116, 10};
    for (uint32_t n = 100; n < 116; ++n) {
        expected.push_back(n);
    }
    EXPECT_EQ(order(store), expected);
}

TEST(MRUStoreTest, DroppedMemoryIsEmptiedWhenItHoldsMoreThan512) {
    for (uint32_t count : {512u, 513u}) {
        MRUStore store;
        std::vector<WindowModel> all;
        for (uint32_t n = 1; n <= count; ++n) {
            all.push_back(storedWindow(id(1, n)));
        }
        const WindowIdentity first = id(1, 1), last = id(1, count);
        store.reconcileWindows(all, last);
        store.reconcileWindows({}, std::nullopt);
        store.reconcileWindows({storedWindow(first), storedWindow(last)}, std::nullopt);
        // Remembered, the focused window returns ahead of the one without a tick; forgotten,
        // both are placed as new windows in list order.
        const Numbers expected = count == 512 ? Numbers{count, 1} : Numbers{1, count};
        EXPECT_EQ(order(store), expected) << count;
    }
}

TEST(MRUStoreTest, EmptyReconcileForgetsOrderButRemembersWindows) {
    MRUStore store;
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    store.noteFocusedWindow(C);
    store.beginWindowActivation(B);
    store.reconcileWindows({}, B);
    EXPECT_TRUE(store.orderedWindows().empty());
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    // B had the newest tick, then C; A returns to its position without a tick.
    EXPECT_EQ(order(store), (Numbers{11, 12, 10}));
    // The pending activation was cleared by the empty reconcile.
    store.noteFocusedWindow(A);
    EXPECT_EQ(order(store), (Numbers{10, 11, 12}));
}

TEST(MRUStoreTest, RemovedWindowComesBackAsNew) {
    MRUStore store;
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    store.noteFocusedWindow(B);
    store.reconcileWindows(windows({A, C}), std::nullopt);
    store.removeWindow(B);
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    EXPECT_EQ(order(store), (Numbers{10, 12, 11}));

    store.removeWindow(C);
    EXPECT_EQ(order(store), (Numbers{10, 11}));
    store.removeWindow(id(9, 9));  // unknown: nothing changes
    EXPECT_EQ(order(store), (Numbers{10, 11}));
}

TEST(MRUStoreTest, DuplicateIdentitiesKeepTheFirstRecordAndLogAFault) {
    LogCapture capture;
    WindowModel first = storedWindow(A);
    first.title = "first";
    WindowModel second = storedWindow(A);
    second.title = "second";
    MRUStore store;
    store.reconcileWindows({first, storedWindow(B), second, second}, std::nullopt);
    auto ordered = store.orderedWindows();
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[0].title, "first");
    auto faults = capture.messages("MRUStore");
    EXPECT_EQ(faults,
              std::vector<std::string>(2, "Duplicate window identity while reconciling MRU store"));
}

TEST(MRUStoreTest, ApplicationRecencyNamesTheNextOlderWindow) {
    MRUStore store;
    EXPECT_TRUE(store.applicationRecencyList().empty());
    store.noteApplicationActivated(7);  // tick 1: older than every window tick
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    store.noteFocusedWindow(A);
    store.noteApplicationActivated(8);
    store.noteFocusedWindow(C);
    store.noteApplicationActivated(9);
    // Order C (newest), A, B (no tick).
    EXPECT_EQ(store.applicationRecencyList(),
              (std::vector<ApplicationRecency>{{9, C}, {8, A}, {7, B}}));

    store.forgetApplication(8);
    store.reconcileWindows(windows({C, A}), std::nullopt);
    store.noteApplicationActivated(7);
    EXPECT_EQ(store.applicationRecencyList(), (std::vector<ApplicationRecency>{{7, C}, {9, C}}));
}

std::vector<uint32_t> numbersOf(const MRUStore::OrderedRecords& records) {
    std::vector<uint32_t> numbers;
    for (const auto& record : records) {
        numbers.push_back(record->identity.windowIdentifier);
    }
    return numbers;
}

// Readers share one list until the order or the windows change; a list
// already handed out never changes under its reader.
TEST(MRUStoreTest, OrderedRecordsAreSharedUntilAChangeAndStayAsHandedOut) {
    MRUStore store;
    store.reconcileWindows(windows({A, B, C}), std::nullopt);
    auto held = store.orderedWindowRecords();
    EXPECT_EQ(store.orderedWindowRecords(), held);
    store.noteApplicationActivated(1);  // the window order is untouched
    EXPECT_EQ(store.orderedWindowRecords(), held);

    struct Change {
        const char* name;
        std::function<void(MRUStore&)> apply;
    };
    std::vector<WindowModel> retitled = windows({A, B, C, D});
    retitled[1].title = "renamed";
    const std::vector<Change> changes = {
        {"focus", [](MRUStore& s) { s.noteFocusedWindow(C); }},
        {"activation", [](MRUStore& s) { s.beginWindowActivation(B); }},
        {"removal", [](MRUStore& s) { s.removeWindow(A); }},
        {"reconcile", [&](MRUStore& s) { s.reconcileWindows(retitled, std::nullopt); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        const Numbers before = numbersOf(*held);
        change.apply(store);
        EXPECT_EQ(numbersOf(*held), before);
        auto fresh = store.orderedWindowRecords();
        EXPECT_NE(fresh, held);
        EXPECT_EQ(numbersOf(*fresh), order(store));
        held = fresh;
    }
    // The reconcile's records carry its windows' values; the values read
    // out are copies of the same records.
    const auto values = store.orderedWindows();
    ASSERT_EQ(values.size(), held->size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].title, (*held)[i]->title);
    }
    EXPECT_NE(std::find_if(held->begin(), held->end(),
                           [](const auto& record) { return record->title == "renamed"; }),
              held->end());
}

// The list after focus changes is made from the last one; it must be the
// order a plain move-to-front gives, however many focus changes (repeated
// windows, tabs that bring their parent along) fall between two reads.
TEST(MRUStoreTest, OrderedRecordsFollowFocusChangesBetweenReads) {
    std::vector<WindowModel> models;
    for (uint32_t number = 0; number < 40; ++number) {
        // Every fifth window is a tab of the window before it.
        std::optional<WindowIdentity> parent;
        if (number % 5 == 4) {
            parent = id(2, number - 1);
        }
        models.push_back(storedWindow(id(2, number), parent));
    }
    MRUStore store;
    store.reconcileWindows(models, std::nullopt);
    Numbers expected;
    for (const auto& model : models) {
        expected.push_back(model.identity.windowIdentifier);
    }
    const auto moveToFront = [&](uint32_t number) {
        expected.erase(std::find(expected.begin(), expected.end(), number));
        expected.insert(expected.begin(), number);
    };
    uint64_t state = 12345;
    const auto below = [&](uint64_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % bound;
    };
    for (int read = 0; read < 60; ++read) {
        // Mostly a few focus changes, sometimes many, sometimes none.
        const uint64_t changes = below(4) == 0 ? below(80) : below(4);
        for (uint64_t change = 0; change < changes; ++change) {
            const auto number = static_cast<uint32_t>(below(models.size()));
            store.noteFocusedWindow(id(2, number));
            moveToFront(number);
            if (number % 5 == 4) {
                moveToFront(number - 1);
            }
        }
        ASSERT_EQ(numbersOf(*store.orderedWindowRecords()), expected) << "read " << read;
    }
}

TEST(MRUStoreTest, ConcurrentCallersSeeWholeReconciles) {
    auto runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    MRUStore store;
    const std::vector<WindowModel> even = windows({A, C});
    const std::vector<WindowModel> odd = windows({B, D, id(2, 20)});
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) {
            store.reconcileWindows(i % 2 ? odd : even, i % 2 ? B : A);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) {
            store.noteFocusedWindow(i % 2 ? C : D);
            store.noteApplicationActivated(i % 5);
            store.beginWindowActivation(A);
            store.endWindowActivation(A);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) {
            size_t size = store.orderedWindows().size();
            if (size != 0 && size != even.size() && size != odd.size()) {
                torn = true;
            }
            store.applicationRecencyList();
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(torn);
    EXPECT_EQ(store.orderedWindows().size(), odd.size());
}

}  // namespace
}  // namespace vorsett
