#include "inventory/WindowSnapshotStabilizer.h"

#include <gtest/gtest.h>

#include "inventory/WindowMatching.h"

namespace vorsett {
namespace {

WindowModel snapshotWindow(int32_t pid, uint32_t number, std::string title = "",
                           Rect frame = Rect{0, 0, 100, 100}) {
    WindowModel m;
    m.identity = WindowIdentity{pid, number, std::nullopt};
    m.title = std::move(title);
    m.frame = frame;
    return m;
}

std::vector<uint32_t> numbers(const std::vector<WindowModel>& models) {
    std::vector<uint32_t> result;
    for (const WindowModel& m : models) {
        result.push_back(m.identity.windowIdentifier);
    }
    return result;
}

WindowIdentity listed(int32_t pid, uint32_t number) {
    return WindowIdentity{pid, number, std::nullopt};
}

// The fate of one window missing from a refresh of its application, by how the
// application was read this time.
TEST(WindowSnapshotStabilizerTest, MissingWindowRules) {
    struct Case {
        const char* name;
        bool refreshed = true;
        bool failed = false;
        bool fresh = false;
        bool empty = false;
        bool hold = false;
        bool onScreen = false;
        bool carried;
        bool provisional;
        std::optional<int64_t> count = std::nullopt;  // after the refresh
    };
    const Case cases[] = {
        {.name = "not refreshed", .refreshed = false, .carried = false, .provisional = false},
        {.name = "hold", .fresh = true, .hold = true, .carried = true, .provisional = false},
        {.name = "query failed",
         .failed = true,
         .fresh = true,
         .carried = true,
         .provisional = false},
        {.name = "empty query, window on screen",
         .fresh = true,
         .empty = true,
         .onScreen = true,
         .carried = true,
         .provisional = false},
        {.name = "empty query, window off screen",
         .fresh = true,
         .empty = true,
         .carried = true,
         .provisional = true,
         .count = 1},
        {.name = "fresh miss", .fresh = true, .carried = true, .provisional = true, .count = 1},
        {.name = "cached data", .carried = true, .provisional = true, .count = 0},
    };
    for (const Case& c : cases) {
        WindowSnapshotStabilizer stabilizer;
        const WindowModel kept = snapshotWindow(1, 10);
        const WindowModel missing = snapshotWindow(1, 11);
        std::set<int32_t> refreshed, failed, fresh, empty;
        if (c.refreshed)
            refreshed.insert(1);
        if (c.failed)
            failed.insert(1);
        if (c.fresh)
            fresh.insert(1);
        if (c.empty)
            empty.insert(1);
        std::unordered_set<WindowIdentity> onScreen;
        if (c.onScreen)
            onScreen = {listed(1, 10), listed(1, 11)};
        std::vector<WindowModel> current =
            c.empty ? std::vector<WindowModel>{} : std::vector<WindowModel>{kept};
        auto result = stabilizer.stabilize(current, {kept, missing}, refreshed, failed, fresh,
                                           c.hold, {listed(1, 10), listed(1, 11)}, onScreen, empty);
        const bool carried =
            !result.models.empty() && result.models.back().identity == missing.identity;
        EXPECT_EQ(carried, c.carried) << c.name;
        EXPECT_EQ(result.provisionalProcesses.contains(1), c.provisional) << c.name;
        auto count = stabilizer.missingConfirmationCounts.find(missing.identity);
        std::optional<int64_t> stored;
        if (count != stabilizer.missingConfirmationCounts.end())
            stored = count->second;
        EXPECT_EQ(stored, c.count) << c.name;
        EXPECT_TRUE(result.massLossProcesses.empty()) << c.name;
    }
}

TEST(WindowSnapshotStabilizerTest, SecondFreshMissDropsAndCachedMissesDoNotCount) {
    WindowSnapshotStabilizer stabilizer;
    const std::vector<WindowModel> previous{snapshotWindow(1, 10), snapshotWindow(1, 11)};
    const std::vector<WindowModel> current{snapshotWindow(1, 10)};
    const auto refresh = [&](bool fresh) {
        return stabilizer.stabilize(current, previous, {1}, {},
                                    fresh ? std::set<int32_t>{1} : std::set<int32_t>{}, false, {},
                                    {}, {});
    };
    EXPECT_EQ(numbers(refresh(true).models), (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(numbers(refresh(false).models), (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(stabilizer.missingConfirmationCounts.at(listed(1, 11)), 1);
    EXPECT_EQ(numbers(refresh(true).models), (std::vector<uint32_t>{10}));
    EXPECT_FALSE(stabilizer.missingConfirmationCounts.contains(listed(1, 11)));

    // A held publication between two fresh misses neither drops the window nor forgets
    // the first miss.
    refresh(true);
    EXPECT_EQ(
        numbers(stabilizer.stabilize(current, previous, {1}, {}, {1}, true, {}, {}, {}).models),
        (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(stabilizer.missingConfirmationCounts.at(listed(1, 11)), 1);
    EXPECT_EQ(numbers(refresh(true).models), (std::vector<uint32_t>{10}));

    // A window that comes back loses its count; forget() clears one by name.
    refresh(true);
    stabilizer.stabilize(previous, previous, {1}, {}, {1}, false, {}, {}, {});
    EXPECT_TRUE(stabilizer.missingConfirmationCounts.empty());
    refresh(true);
    stabilizer.forget(listed(1, 11));
    EXPECT_EQ(numbers(refresh(true).models), (std::vector<uint32_t>{10, 11}));
}

TEST(WindowSnapshotStabilizerTest, CountsOfProcessesLeftOutOfTheRefreshAreDropped) {
    WindowSnapshotStabilizer stabilizer;
    stabilizer.stabilize({}, {snapshotWindow(2, 20)}, {2}, {}, {2}, false, {}, {}, {});
    EXPECT_TRUE(stabilizer.missingConfirmationCounts.contains(listed(2, 20)));
    stabilizer.stabilize({}, {}, {1}, {}, {1}, false, {}, {}, {});
    EXPECT_TRUE(stabilizer.missingConfirmationCounts.empty());
}

TEST(WindowSnapshotStabilizerTest, MassLossNeedsThreeApplicationsWithListedWindows) {
    const auto run = [](int applications, bool stillListed) {
        WindowSnapshotStabilizer stabilizer;
        std::vector<WindowModel> previous;
        std::set<int32_t> pids;
        std::unordered_set<WindowIdentity> listedSet;
        for (int32_t pid = 1; pid <= applications; ++pid) {
            previous.push_back(snapshotWindow(pid, static_cast<uint32_t>(pid * 10)));
            pids.insert(pid);
            if (stillListed)
                listedSet.insert(listed(pid, static_cast<uint32_t>(pid * 10)));
        }
        // Second fresh miss: only the mass-loss rule can keep them.
        for (const WindowModel& m : previous) {
            stabilizer.missingConfirmationCounts[m.identity] = 1;
        }
        return stabilizer.stabilize({}, previous, pids, {}, pids, false, listedSet, {}, pids);
    };
    auto two = run(2, true);
    EXPECT_TRUE(two.massLossProcesses.empty());
    EXPECT_TRUE(two.models.empty());

    auto three = run(3, true);
    EXPECT_EQ(three.massLossProcesses, (std::set<int32_t>{1, 2, 3}));
    EXPECT_EQ(numbers(three.models), (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_TRUE(three.provisionalProcesses.empty());

    EXPECT_TRUE(run(3, false).massLossProcesses.empty());
}

TEST(WindowSnapshotStabilizerTest, TargetsUseTheirContainerAsHostWindow) {
    WindowModel tab = snapshotWindow(1, 0);
    tab.identity.accessibilityIdentifier = 5;
    tab.containerIdentity = listed(1, 10);
    WindowSnapshotStabilizer stabilizer;
    auto result =
        stabilizer.stabilize({}, {tab}, {1}, {}, {1}, false, {listed(1, 10)}, {listed(1, 10)}, {1});
    ASSERT_EQ(result.models.size(), 1u);
    EXPECT_TRUE(result.provisionalProcesses.empty());
}

TEST(WindowSnapshotStabilizerTest, MatchingWindowIdentityLooksOnlyAtTheProcess) {
    const Rect frame{10, 10, 500, 400};
    std::vector<WindowModel> models{snapshotWindow(1, 10, "Doc", frame),
                                    snapshotWindow(2, 20, "Doc", frame),
                                    snapshotWindow(1, 11, "Other", Rect{600, 0, 300, 300})};
    EXPECT_EQ(matchingWindowIdentity(1, "Doc", frame, models), listed(1, 10));
    EXPECT_EQ(matchingWindowIdentity(2, "Doc", std::nullopt, models), listed(2, 20));
    EXPECT_EQ(matchingWindowIdentity(3, "Doc", frame, models), std::nullopt);
    models.push_back(snapshotWindow(1, 12, "Doc", frame));
    EXPECT_EQ(matchingWindowIdentity(1, "Doc", frame, models), std::nullopt);
}

struct HashOnlyNode : AXNode {
    explicit HashOnlyNode(uint64_t h) : hash(h) {}
    uint64_t hashValue() const override { return hash; }
    uint64_t hash;
};

TEST(WindowSnapshotStabilizerTest, ElementHashesOfFiledWindows) {
    std::map<uint32_t, AXElement> elements{{10, AXElement(std::make_shared<HashOnlyNode>(100))},
                                           {11, AXElement(std::make_shared<HashOnlyNode>(111))}};
    EXPECT_EQ(elementHashes({11, 12}, elements), (std::set<uint64_t>{111}));
    EXPECT_TRUE(elementHashes({}, elements).empty());
}

}  // namespace
}  // namespace vorsett
