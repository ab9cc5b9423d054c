#include "inventory/WindowMatching.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

using Outcome = IncrementalWindowIdentityMatcher::Outcome;
using Result = IncrementalWindowIdentityMatcher::Result;

const Rect frame{100, 200, 800, 600};

TEST(WindowMatchingTest, FramesNearlyEqualIsInclusiveAtTwoPoints) {
    EXPECT_TRUE(framesNearlyEqual(frame, Rect{102, 198, 802, 598}));
    EXPECT_FALSE(framesNearlyEqual(frame, Rect{102.0001, 200, 800, 600}));
    EXPECT_FALSE(framesNearlyEqual(frame, Rect{100, 200, 800, 602.0001}));
    // Compared by minimum corner and magnitude, as the window list would report them.
    EXPECT_TRUE(framesNearlyEqual(frame, Rect{900, 800, -800, -600}));
}

// One row per scoring rule: which candidates count, and whether a unique best remains.
TEST(WindowMatchingTest, ScoringAndChoosingRules) {
    const Rect near{101, 201, 801, 601};
    const Rect sameOriginOtherHeight{100, 200, 800, 300};
    const Rect elsewhere{500, 500, 800, 600};
    struct Case {
        const char* name;
        std::string title;
        std::optional<Rect> frame;
        std::vector<WindowMetadata> candidates;
        std::optional<int64_t> expected;
    };
    const Case cases[] = {
        {"title and frame beat frame only", "Doc", frame, {{"Doc", near}, {"Other", near}}, 0},
        {"two full matches are ambiguous", "Doc", frame, {{"Doc", near}, {"Doc", frame}}, {}},
        {"title only and frame only tie", "Doc", frame, {{"Doc", elsewhere}, {"X", near}}, {}},
        {"frame only is a match", "Doc", frame, {{"X", elsewhere}, {"Y", near}}, 1},
        {"empty title never matches a title", "", frame, {{"", elsewhere}}, {}},
        {"empty title matches by frame", "", frame, {{"", near}}, 0},
        {"no frame counts through title", "Doc", frame, {{"Doc", std::nullopt}}, 0},
        {"no frame and other title", "Doc", frame, {{"X", std::nullopt}}, {}},
        {"absent own frame", "Doc", std::nullopt, {{"Doc", near}, {"X", near}}, 0},
        {"origin match but other height", "", frame, {{"", sameOriginOtherHeight}}, {}},
        {"title with other height scores 1",
         "Doc",
         frame,
         {{"Doc", sameOriginOtherHeight}, {"X", near}},
         {}},
        {"title is compared exactly", "Doc", frame, {{"doc", elsewhere}, {"Doc ", elsewhere}}, {}},
        {"no candidates", "Doc", frame, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bestUniqueMatch(c.title, c.frame, c.candidates), c.expected) << c.name;
        if (c.frame) {
            IncrementalWindowIdentityMatcher matcher(c.title, *c.frame, c.candidates, {}, false);
            Result result = matcher.advance(1e9, [] { return 0.0; });
            Result expected =
                c.expected ? Result{Outcome::match, *c.expected} : Result{Outcome::noMatch};
            EXPECT_EQ(result, expected) << c.name;
        }
    }
}

TEST(WindowMatchingTest, RequiredTitleMatchIgnoresFrameOnlyCandidates) {
    const Rect near{101, 201, 801, 601};
    IncrementalWindowIdentityMatcher frameOnly("Doc", frame, {{"X", near}, {"Doc", near}}, {},
                                               true);
    EXPECT_EQ(frameOnly.advance(1e9, [] { return 0.0; }), (Result{Outcome::match, 1}));

    IncrementalWindowIdentityMatcher untitled("", frame, {{"", near}}, {}, true);
    EXPECT_EQ(untitled.advance(1e9, [] { return 0.0; }), (Result{Outcome::noMatch}));
}

TEST(WindowMatchingTest, MatcherResumesWhereTheDeadlineStoppedIt) {
    const Rect near{101, 201, 801, 601};
    IncrementalWindowIdentityMatcher matcher(
        "Doc", frame, {{"A", std::nullopt}, {"Doc", near}, {"B", std::nullopt}}, {}, false);

    int reads = 0;
    EXPECT_EQ(matcher.advance(5, [&] { return ++reads, 5.0; }), (Result{Outcome::unfinished}));
    EXPECT_EQ(matcher.nextIndex, 0);
    EXPECT_EQ(reads, 1);

    // The clock allows exactly two candidates before the deadline.
    double clock = 0;
    EXPECT_EQ(matcher.advance(2, [&] { return clock++; }), (Result{Outcome::unfinished}));
    EXPECT_EQ(matcher.nextIndex, 2);
    EXPECT_EQ(matcher.bestIndex, 1);

    EXPECT_EQ(matcher.advance(10, [] { return 0.0; }), (Result{Outcome::match, 1}));
    // Finished matchers keep their answer, even past their deadline.
    EXPECT_EQ(matcher.advance(0, [] { return 1.0; }), (Result{Outcome::match, 1}));
}

TEST(WindowMatchingTest, ExcludedCandidatesAreSkippedButStillReadTheClock) {
    const Rect near{101, 201, 801, 601};
    IncrementalWindowIdentityMatcher matcher("Doc", frame, {{"X", std::nullopt}, {"Doc", near}},
                                             {1}, false);
    int reads = 0;
    EXPECT_EQ(matcher.advance(10, [&] { return ++reads, 0.0; }), (Result{Outcome::noMatch}));
    EXPECT_EQ(reads, 2);
}

TEST(WindowMatchingTest, StageManagerThumbnailRule) {
    const Rect full{0, 0, 1000, 800};
    EXPECT_TRUE(isStageManagerThumbnail(full, true, Rect{0, 0, 200, 150}));
    EXPECT_FALSE(isStageManagerThumbnail(full, false, Rect{0, 0, 200, 150}));
    EXPECT_FALSE(isStageManagerThumbnail(std::nullopt, true, Rect{0, 0, 200, 150}));
    EXPECT_FALSE(isStageManagerThumbnail(Rect{0, 0, 0, 800}, true, Rect{0, 0, 200, 150}));
    EXPECT_FALSE(isStageManagerThumbnail(full, true, Rect{0, 0, 0, 150}));
    // Exactly 0.8 of the area is not below it.
    EXPECT_FALSE(isStageManagerThumbnail(full, true, Rect{0, 0, 800, 800}));
    EXPECT_TRUE(isStageManagerThumbnail(full, true, Rect{0, 0, 799, 800}));
}

GraphicsWindow listed(uint32_t number, int32_t pid, Rect bounds, std::string owner = "App",
                      std::string title = "", int64_t layer = 0, bool onScreen = true) {
    return GraphicsWindow{number, pid, bounds, std::move(owner), std::move(title), layer, onScreen};
}

TEST(WindowMatchingTest, ScreenTimeOverlayBlocksTheNewestWindowItCovers) {
    const Rect window{0, 100, 800, 600};  // max y 700
    const Rect overlay{0, 128, 800, 572};
    std::vector<GraphicsWindow> list{
        listed(10, 7, window),
        listed(11, 7, window),
        listed(12, 8, window, "App", "Titled"),
        listed(13, 8, window, "App", "", 3),
        listed(14, 8, window, "App", "", 0, false),
        listed(20, 99, overlay, "ScreenTimeViewService"),
    };
    auto blocked = detectScreenTimeBlocks(list);
    EXPECT_EQ(blocked, (std::map<int32_t, std::set<uint32_t>>{{7, {11}}}));

    EXPECT_TRUE(detectScreenTimeBlocks({listed(10, 7, window)}).empty());
}

TEST(WindowMatchingTest, ScreenTimeOverlayReachAndNumberLimits) {
    const Rect window{0, 100, 800, 600};
    struct Case {
        const char* name;
        uint32_t overlayNumber;
        Rect overlay;
        bool blocks;
    };
    const Case cases[] = {
        {"60 points below", 20, Rect{0, 160, 800, 540}, true},
        {"61 points below", 20, Rect{0, 161, 800, 539}, false},
        {"same top", 20, Rect{0, 100, 800, 600}, true},
        {"above the window", 20, Rect{0, 99, 800, 601}, false},
        {"other bottom", 20, Rect{0, 120, 800, 600}, false},
        {"other width", 20, Rect{0, 120, 801, 580}, false},
        {"older overlay", 5, Rect{0, 120, 800, 580}, false},
    };
    for (const Case& c : cases) {
        auto blocked =
            detectScreenTimeBlocks({listed(10, 7, window), listed(c.overlayNumber, 99, c.overlay,
                                                                  "ScreenTimeViewService")});
        EXPECT_EQ(!blocked.empty(), c.blocks) << c.name;
    }
}

TEST(WindowMatchingTest, TabsArePairedWithWindowsOfTheHostFrame) {
    const Rect host{0, 0, 900, 700};
    const Rect moved{300, 0, 900, 700};
    std::vector<TabHostListedWindow> windows{
        {5, "A", host}, {6, "A", Rect{1, 1, 901, 699}}, {7, "B", host}, {8, "C", moved}};
    EXPECT_EQ(tabWindowIdentifiers({"A", "A", "B"}, {false, true}, 5, host, windows),
              (std::vector<uint32_t>{6, 5, 7}));
    // A title on two windows but one tab cannot be told; a window elsewhere is not a tab.
    EXPECT_EQ(tabWindowIdentifiers({"A", "C", "D"}, {}, 5, host, windows),
              (std::vector<uint32_t>{0, 0, 0}));
    // Without a selected duplicate, duplicates stay unknown.
    EXPECT_EQ(tabWindowIdentifiers({"A", "A"}, {false, false}, 5, host, windows),
              (std::vector<uint32_t>{0, 0}));
    // The selected duplicate takes the host only when the host shows that title.
    EXPECT_EQ(tabWindowIdentifiers({"B", "B"}, {true}, 5, host, windows),
              (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(tabWindowIdentifiers({"B", "B"}, {true}, 7, host, windows),
              (std::vector<uint32_t>{7, 0}));
}

TEST(WindowMatchingTest, FrontTabOrderAndCaptureNumbers) {
    EXPECT_EQ(frontTabFirstOrder({}), std::vector<size_t>{});
    EXPECT_EQ(frontTabFirstOrder({false, false, true, true}), (std::vector<size_t>{2, 0, 1, 3}));
    EXPECT_EQ(frontTabFirstOrder({false, false}), (std::vector<size_t>{0, 1}));

    EXPECT_EQ(tabCaptureWindowIdentifiers({0, 5, 9, 5}, {true, false, true}, 5),
              (std::vector<uint32_t>{5, 0, 9, 0}));
    EXPECT_EQ(tabCaptureWindowIdentifiers({5}, {true}, 5), (std::vector<uint32_t>{5}));
}

}  // namespace
}  // namespace vorsett
