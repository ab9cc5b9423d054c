#include "inventory/WindowListOperations.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "support/WindowIdentities.h"

namespace vorsett {
namespace {

struct FixedNode : AXNode {
    explicit FixedNode(uint64_t h) : hash(h) {}
    bool isEqual(const AXNode& other) const override { return other.hashValue() == hash; }
    uint64_t hashValue() const override { return hash; }
    uint64_t hash;
};

AXElement element(uint64_t hash) {
    return AXElement(std::make_shared<FixedNode>(hash));
}

using test::id;

WindowModel plain(int32_t pid, uint32_t number, Rect frame = Rect{0, 0, 400, 300}) {
    WindowModel m;
    m.identity = id(pid, number);
    m.frame = frame;
    m.applicationBundleIdentifier = "com.example.app";
    m.accessibilityElement = element(number);
    return m;
}

WindowModel target(int32_t pid, uint32_t number, uint64_t key, Rect frame = Rect{0, 0, 400, 300}) {
    WindowModel m = plain(pid, number, frame);
    m.identity = id(pid, number, key);
    m.accessibilityActionElement = element(1000 + key);
    m.parentIdentity = id(pid, number);
    return m;
}

WindowModel discordServer(uint32_t number, uint64_t key) {
    WindowModel m = target(9, number, key);
    m.applicationBundleIdentifier = "com.hnc.Discord";
    m.destinationKind = WindowDestinationKind::windowLevelDestination;
    m.countsAsSeparateWindow = true;
    m.containerIdentity = id(9, number);
    return m;
}

std::vector<WindowIdentity> identities(const std::vector<WindowModel>& models) {
    std::vector<WindowIdentity> result;
    for (const WindowModel& m : models) {
        result.push_back(m.identity);
    }
    return result;
}

using Ids = std::vector<WindowIdentity>;

TEST(WindowListOperationsTest, UnknownVisibleWindowsAreThoseNoTargetCovers) {
    const Rect frame{0, 0, 400, 300};
    std::vector<WindowModel> known{target(1, 10, 5, frame), plain(2, 20, frame)};
    std::vector<WindowModel> visible{plain(1, 10, Rect{900, 0, 10, 10}),  // same window
                                     plain(1, 11, Rect{2, 2, 402, 298}),  // frame within 2.0
                                     plain(1, 12, Rect{2.5, 0, 400, 300}),
                                     plain(2, 20, frame),  // plain known models cover nothing
                                     plain(3, 30, frame)};
    EXPECT_EQ(identities(unknownVisibleWindows(visible, known)),
              (Ids{id(1, 12), id(2, 20), id(3, 30)}));
}

TEST(WindowListOperationsTest, AppendingNewWindowsNeverDuplicates) {
    auto result = appendingNewWindows({plain(1, 12), plain(1, 10), plain(1, 11), plain(1, 12)},
                                      {plain(1, 10)});
    EXPECT_EQ(identities(result), (Ids{id(1, 10), id(1, 12), id(1, 11)}));
}

TEST(WindowListOperationsTest, ShadowedPlainWindowsGiveWayToTargets) {
    std::vector<WindowModel> others{target(1, 10, 5)};
    auto result = droppingShadowedWindows({plain(1, 10), target(1, 10, 6), plain(1, 11)}, others);
    EXPECT_EQ(identities(result), (Ids{id(1, 10, 6), id(1, 11)}));
}

TEST(WindowListOperationsTest, CarriedPreviousModels) {
    const WindowModel serverA = discordServer(90, 1);
    const WindowModel serverB = discordServer(90, 2);
    const WindowModel otherWindowServer = discordServer(91, 3);
    std::vector<WindowModel> previous{plain(1, 10), plain(1, 11), serverA, serverB,
                                      otherWindowServer};
    std::vector<WindowModel> current{target(1, 11, 7), serverA};

    // The ambiguous window goes; server B left the sidebar of a window read this time; the
    // server of a window not read this time stays; the plain window 11 is shadowed.
    EXPECT_EQ(identities(carriedPreviousModels(previous, current, {id(1, 10)}, false)),
              (Ids{serverA.identity, otherWindowServer.identity}));
    EXPECT_EQ(identities(carriedPreviousModels(previous, current, {id(1, 10)}, true)),
              (Ids{id(1, 11), serverA.identity, otherWindowServer.identity}));
}

TEST(WindowListOperationsTest, ListingSetsFromTheWindowListAndIndexes) {
    std::vector<GraphicsWindow> list{{10, 1, Rect{}, "A", "", 0, true},
                                     {11, 1, Rect{}, "A", "", 0, false}};
    std::map<int32_t, AccessibilityWindowIndex> indexes;
    indexes[1] = AccessibilityWindowIndex{};
    indexes[2] = AccessibilityWindowIndex::failed();
    indexes[3].rejected.push_back(element(3));
    indexes[4].all.push_back(element(4));
    auto sets = listingSets(list, indexes);
    EXPECT_EQ(sets.listed, (WindowIdentitySet{id(1, 10), id(1, 11)}));
    EXPECT_EQ(sets.onScreen, (WindowIdentitySet{id(1, 10)}));
    EXPECT_EQ(sets.answeredWithNoWindow, (std::set<int32_t>{1}));
}

TEST(WindowListOperationsTest, StaleWindowEntriesGiveWayToCarriedTargets) {
    const WindowModel carriedTab = target(1, 10, 5);
    std::vector<WindowModel> current{plain(1, 10), plain(1, 11)};
    std::vector<WindowModel> stabilised{plain(1, 10), plain(1, 11), carriedTab};
    EXPECT_EQ(identities(droppingStaleWindowEntries(stabilised, current, {})),
              (Ids{id(1, 11), carriedTab.identity}));
    // Kept when it was already in the previous snapshot.
    EXPECT_EQ(identities(droppingStaleWindowEntries(stabilised, current, {plain(1, 10)})),
              identities(stabilised));
    // Nothing carried: unchanged.
    EXPECT_EQ(identities(droppingStaleWindowEntries(current, current, {})), identities(current));
}

TEST(WindowListOperationsTest, ScreenTimeBlocksRemoveAndCarry) {
    std::vector<WindowModel> models{plain(1, 10), plain(1, 11), plain(2, 20)};
    EXPECT_EQ(identities(applyingScreenTimeBlocks(models, {plain(3, 30)}, {}, {})),
              identities(models));

    std::vector<WindowModel> previous{plain(1, 12), plain(1, 13), plain(1, 10), plain(2, 21),
                                      plain(1, 11)};
    auto result = applyingScreenTimeBlocks(models, previous, {{1, {10}}}, {{1, {10, 11, 12}}});
    // 13 is not listed any more; 10 is blocked; 2 has no block.
    EXPECT_EQ(identities(result), (Ids{id(1, 11), id(2, 20), id(1, 12)}));
}

TEST(WindowListOperationsTest, ScreenTimeStateIsSetExactlyOnBlockedProcesses) {
    WindowModel blockedUnmarked = plain(1, 10);
    blockedUnmarked.state = WindowState::minimized();
    WindowModel freeMarked = plain(2, 20);
    freeMarked.state = WindowState{WindowState::hidden(), WindowState::screenTime()};
    // Models that already agree are not copied: no bundle identifier is looked up for them
    // (there is no workspace in this test to look it up from).
    WindowModel agreeing = plain(3, 30);
    agreeing.applicationBundleIdentifier.reset();
    agreeing.state = WindowState::screenTime();

    auto result = markingScreenTimeState({blockedUnmarked, freeMarked, agreeing}, {1, 3});
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].state, (WindowState{WindowState::minimized(), WindowState::screenTime()}));
    EXPECT_EQ(result[1].state, WindowState::hidden());
    EXPECT_EQ(result[2].state, WindowState::screenTime());
    EXPECT_FALSE(result[2].applicationBundleIdentifier);
}

TEST(WindowListOperationsTest, FoldedTabHostsAreLogged) {
    std::vector<WindowModel> previous{target(1, 10, 1), target(1, 10, 2), target(1, 11, 3),
                                      target(1, 12, 4)};
    std::vector<WindowModel> current{plain(1, 10), plain(1, 11), plain(1, 12), target(1, 12, 4)};
    auto folded = foldedTabHosts(previous, current);
    ASSERT_EQ(folded.size(), 2u);
    EXPECT_EQ(folded[0].first.identity, id(1, 10));
    EXPECT_EQ(folded[0].second, 2);
    EXPECT_EQ(folded[1].first.identity, id(1, 11));
    EXPECT_EQ(folded[1].second, 1);

    std::map<int32_t, AccessibilityWindowIndex> indexes;
    indexes[1].tabReadOutcomesByIdentifier[10] = TabReadOutcome::failed(AXError::cannotComplete);
    indexes[1].tabTargetsByIdentifier[11] = {
        AccessibilityTabTarget{element(7), "t", false, TabTargetLevel::nested, std::nullopt}};
    LogCapture capture;
    logFoldedTabs(previous, current, indexes);
    EXPECT_EQ(capture.messages("WindowTracker"),
              (std::vector<std::string>{"Tabs folded into host, tabs 2 -> 0 read error -25204",
                                        "Tabs folded into host, tabs 1 -> 1 read unknown"}));
    ASSERT_FALSE(capture.records().empty());
    EXPECT_EQ(capture.records().front().level, LogLevel::debug);
}

TEST(WindowListOperationsTest, ObservationTargets) {
    WindowModel serverWithoutElement = discordServer(91, 3);
    serverWithoutElement.accessibilityElement.reset();
    WindowModel bare = plain(1, 12);
    bare.accessibilityElement.reset();
    std::vector<WindowModel> models{plain(1, 10),         target(1, 11, 5),
                                    discordServer(90, 1), discordServer(90, 2),
                                    serverWithoutElement, bare};
    LogCapture capture;
    auto targets = windowObservationTargets(models);
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0].identity, id(1, 10));
    EXPECT_EQ(targets[0].element, element(10));
    EXPECT_EQ(targets[1].identity, id(1, 11, 5));
    EXPECT_EQ(targets[1].element, element(1005));
    // Both servers observe their host window through the same element: no fault.
    EXPECT_EQ(targets[2].identity, id(9, 90));
    EXPECT_EQ(targets[2].element, element(90));
    EXPECT_TRUE(capture.messages().empty());

    WindowModel clash = plain(1, 10);
    clash.accessibilityElement = element(77);
    targets = windowObservationTargets({plain(1, 10), clash});
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].element, element(10));
    EXPECT_EQ(capture.messages("WindowTracker"),
              (std::vector<std::string>{
                  "Duplicate window identity while installing accessibility observers"}));
}

}  // namespace
}  // namespace vorsett
