#include "previews/PreviewCache.h"

#include <gtest/gtest.h>

#include "previews/PreviewTestSupport.h"

namespace vorsett {
namespace {

using test::solidImage;
using test::tabModel;
using test::windowModel;

class PreviewCacheTest : public test::PreviewWorld {
  protected:
    WindowModel window(WindowNumber number, Rect frame = Rect{0, 0, 800, 600}) {
        return windowModel(process, number, frame);
    }
};

TEST_F(PreviewCacheTest, TheThirteenthWindowImageEvictsTheLeastRecentlyUsed) {
    for (WindowNumber number = 1; number <= 12; ++number) {
        api.storeWindowImage(window(number).identity, solidImage(4, 4), now());
    }
    // Asking about a window's saved age or freshness counts as a use and
    // protects it.
    EXPECT_EQ(cache->savedPreviewAge(window(1), true, true, now()), std::nullopt);
    api.storeWindowImage(window(13).identity, solidImage(4, 4), now());
    EXPECT_TRUE(cache->entry(window(1).identity));
    EXPECT_FALSE(cache->entry(window(2).identity));
    EXPECT_TRUE(cache->entry(window(13).identity));

    EXPECT_TRUE(cache->hasFreshPreview(window(3, Rect{0, 0, 4, 4}), Size{4, 4}));
    api.storeWindowImage(window(14).identity, solidImage(4, 4), now());
    EXPECT_TRUE(cache->entry(window(3).identity));
    EXPECT_FALSE(cache->entry(window(4).identity));
    EXPECT_EQ(cache->storedImageCount(), 12);
}

TEST_F(PreviewCacheTest, AnImageCostingMoreThanTheLimitLeavesTheWindowCacheEmpty) {
    api.storeWindowImage(window(1).identity, solidImage(4, 4), now());
    api.storeWindowImage(window(2).identity, solidImage(4, 4), now(),
                         PreviewCache::windowCacheCostLimit + 1);
    EXPECT_EQ(cache->storedImageCount(), 0);
    EXPECT_EQ(cache->storedImageCost(), 0);
}

TEST_F(PreviewCacheTest, FreshnessDependsOnAgeAndPixelsAgainstTheNeededSize) {
    struct Case {
        const char* name;
        double age;
        Rect frame;
        Size maximum;
        int pixelWidth;
        int pixelHeight;
        bool fresh;
    };
    const Rect wide{0, 0, 1600, 1000};
    const Rect small{0, 0, 300, 200};
    const Rect empty{0, 0, 0, 0};
    const Case cases[] = {
        {"1.9 s old", 1.9, wide, {800, 800}, 800, 500, true},
        {"2.0 s old", 2.0, wide, {800, 800}, 800, 500, false},
        {"one pixel short on both sides", 0, wide, {800, 800}, 799, 499, true},
        {"two pixels short in width", 0, wide, {800, 800}, 798, 500, false},
        {"small window needs its own size", 0, small, {1000, 1000}, 299, 199, true},
        {"small window two short", 0, small, {1000, 1000}, 298, 200, false},
        {"empty frame needs the maximum", 0, empty, {800, 800}, 799, 799, true},
        {"empty frame two short", 0, empty, {800, 800}, 798, 800, false},
    };
    WindowNumber number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowModel model = window(number++, c.frame);
        api.storeWindowImage(model.identity, solidImage(c.pixelWidth, c.pixelHeight),
                             now() - c.age);
        EXPECT_EQ(cache->hasFreshPreview(model, c.maximum), c.fresh);
    }
}

TEST_F(PreviewCacheTest, AnImageFromBeforeTheSessionIsNeverFresh) {
    const WindowModel before = window(1);
    const WindowModel during = window(2);
    api.storeWindowImage(before.identity, solidImage(800, 600), now());
    // With no session open, age and size decide.
    EXPECT_TRUE(cache->hasFreshPreview(before, Size{800, 800}));

    runtime->advance(0.5);
    cache->beginSession();
    api.storeWindowImage(during.identity, solidImage(800, 600), now());
    EXPECT_FALSE(cache->hasFreshPreview(before, Size{800, 800}));
    EXPECT_TRUE(cache->hasFreshPreview(during, Size{800, 800}));

    cache->endSession();
    EXPECT_TRUE(cache->hasFreshPreview(before, Size{800, 800}));
}

TEST_F(PreviewCacheTest, AFailureHoldsBackCapturesForFiveSeconds) {
    const WindowModel model = window(1);
    api.recordFailure(model.identity, now() - 4.9);
    EXPECT_TRUE(cache->captureRecentlyFailed(model.identity));
    EXPECT_TRUE(cache->canSkipCapture(model, Size{800, 800}));

    runtime->advance(0.1);
    EXPECT_FALSE(cache->captureRecentlyFailed(model.identity));
    EXPECT_FALSE(api.hasFailureRecord(model.identity));
    EXPECT_FALSE(cache->canSkipCapture(model, Size{800, 800}));
}

TEST_F(PreviewCacheTest, SavedAgeIsShownWhenNoCaptureWillReplaceTheImage) {
    struct Case {
        const char* name;
        WindowState state;
        bool previewsEnabled;
        bool canCapture;
        bool capturedBeforeSession;
        bool failed;
        bool active;
        bool sessionOpen;
        bool showsAge;
    };
    const Case cases[] = {
        {"minimized window", WindowState::minimized(), true, true, false, false, false, true, true},
        {"previews off", {}, false, true, false, false, false, true, true},
        {"no permission", {}, true, false, false, false, false, true, true},
        {"failed recently", {}, true, true, false, true, false, true, true},
        {"image from before the session", {}, true, true, true, false, false, true, true},
        {"captured in this session", {}, true, true, false, false, false, true, false},
        {"being captured", {}, true, true, true, false, true, true, false},
        {"no session open", {}, true, true, true, false, false, false, false},
        {"hidden window", WindowState::hidden(), true, true, false, false, false, true, false},
    };
    WindowNumber number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowModel model = window(number++);
        model.state = c.state;
        if (c.sessionOpen) {
            cache->beginSession();
        } else {
            cache->endSession();
        }
        const double capturedAt = c.capturedBeforeSession ? now() - 30 : now() + 0.5;
        runtime->advance(1);
        api.storeWindowImage(model.identity, solidImage(8, 8), capturedAt);
        if (c.failed) {
            api.recordFailure(model.identity, now());
        }
        if (c.active) {
            ASSERT_TRUE(cache->claimActiveIdentity(model.identity));
        }
        const std::optional<double> age =
            cache->savedPreviewAge(model, c.previewsEnabled, c.canCapture, now() + 2);
        EXPECT_EQ(age.has_value(), c.showsAge);
        if (age) {
            EXPECT_DOUBLE_EQ(*age, now() + 2 - capturedAt);
        }
    }
    EXPECT_EQ(cache->savedPreviewAge(window(99), true, true, now()), std::nullopt);
}

TEST_F(PreviewCacheTest, ClaimingTheActiveIdentityAgainChangesNothing) {
    const WindowModel model = window(1);
    std::optional<PreviewCache::RequestTokens> first = cache->claimActiveIdentity(model.identity);
    ASSERT_TRUE(first);
    const std::uint64_t generation = api.generation();
    EXPECT_EQ(first->generation, generation);
    EXPECT_FALSE(cache->claimActiveIdentity(model.identity));
    EXPECT_EQ(api.generation(), generation);

    cache->invalidateActiveRequest();
    std::optional<PreviewCache::RequestTokens> again = cache->claimActiveIdentity(model.identity);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->generation, generation + 2);
}

TEST_F(PreviewCacheTest, ResetKeepsRecentFailuresAndClearForgetsEverything) {
    const WindowModel recent = window(1);
    const WindowModel old = window(2);
    api.recordFailure(recent.identity, now() - 3);
    api.recordFailure(old.identity, now() - 6);
    cache->resetShareableContent();
    EXPECT_TRUE(api.hasFailureRecord(recent.identity));
    EXPECT_FALSE(api.hasFailureRecord(old.identity));

    api.storeWindowImage(old.identity, solidImage(8, 8), now());
    api.storeTabImage(tabModel(old, 1, true).identity, solidImage(8, 8), now(), false);
    cache->clear();
    EXPECT_FALSE(api.hasFailureRecord(recent.identity));
    EXPECT_EQ(cache->storedImageCount(), 0);
    EXPECT_EQ(cache->storedImageCost(), 0);
}

TEST_F(PreviewCacheTest, ASharedTabImageCountsOnce) {
    const WindowModel host = window(1);
    auto image = solidImage(10, 10);
    api.storeWindowImage(host.identity, image, now());
    api.storeTabImage(tabModel(host, 1, true).identity, image, now(), true);
    EXPECT_EQ(cache->storedImageCount(), 1);
    EXPECT_EQ(cache->storedImageCost(), 400);

    api.storeTabImage(tabModel(host, 2, false).identity, solidImage(5, 5), now(), false);
    EXPECT_EQ(cache->storedImageCount(), 2);
    EXPECT_EQ(cache->storedImageCost(), 500);

    // The shown entry is the window's, else the tab's.
    EXPECT_EQ(cache->entry(tabModel(host, 1, true).identity)->image, image);
    EXPECT_TRUE(cache->entry(tabModel(host, 1, true).identity)->sharesWindowImage);
}

TEST_F(PreviewCacheTest, PruningKeepsOnlyTabsStillInTheInventory) {
    const WindowModel host = window(1);
    const WindowModel kept = tabModel(host, 1, true);
    const WindowModel gone = tabModel(host, 2, false);
    api.storeWindowImage(host.identity, solidImage(4, 4), now());
    api.storeTabImage(kept.identity, solidImage(4, 4), now(), false);
    api.storeTabImage(gone.identity, solidImage(4, 4), now(), false);
    cache->removeTabPreviewsNotIn({kept.identity});
    EXPECT_TRUE(cache->entry(kept.identity));
    EXPECT_FALSE(cache->entry(gone.identity));
    // Window previews are not pruned here.
    EXPECT_TRUE(cache->entry(host.identity));
}

TEST_F(PreviewCacheTest, EligibilityLeavesOutWindowsWithoutACurrentPicture) {
    struct Case {
        const char* name;
        WindowState state;
        WindowNumber captureWindow;
        bool allowed;
        bool eligible;
    };
    const Case cases[] = {
        {"plain", {}, 5, true, true},
        {"hidden", WindowState::hidden(), 5, true, true},
        {"full screen", WindowState::fullscreen(), 5, true, true},
        {"minimized", WindowState::minimized(), 5, true, false},
        {"other Space", WindowState::otherSpace(), 5, true, false},
        {"Stage Manager", WindowState::stageManager(), 5, true, false},
        {"Screen Time", WindowState::screenTime(), 5, true, false},
        {"no capture window", {}, 0, true, false},
        {"not allowed", {}, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowModel model = window(5);
        model.state = c.state;
        model.captureWindowIdentifier = c.captureWindow;
        model.allowsPreviewCapture = c.allowed;
        EXPECT_EQ(PreviewCache::isEligibleForCapture(model), c.eligible);
    }
}

}  // namespace
}  // namespace vorsett
