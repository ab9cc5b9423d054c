#include "previews/PreviewImageSizing.h"

#include <gtest/gtest.h>

#include "previews/PreviewTestSupport.h"

namespace vorsett {
namespace {

using test::RecordingImageScaler;
using test::solidImage;
using test::tabModel;
using test::windowModel;

TEST(PreviewImageSizingTest, FitsContentIntoTheMaximumWithoutEnlarging) {
    struct Case {
        Size content;
        Size maximum;
        Size expected;
    };
    const Case cases[] = {
        {{1600, 1000}, {800, 800}, {800, 500}}, {{1200, 900}, {800, 800}, {800, 600}},
        {{300, 200}, {800, 800}, {300, 200}},   {{0, 500}, {800, 700}, {800, 700}},
        {{2000, 3}, {512, 512}, {512, 1}},      {{2000, -5}, {512, 512}, {512, 512}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.content.width << "x" << c.content.height);
        EXPECT_EQ(fittedPreviewSize(c.content, c.maximum), c.expected);
    }
}

TEST(PreviewImageSizingTest, ReducesLargeImagesToTheTabBoxThroughTheScaler) {
    auto scaler = std::make_shared<RecordingImageScaler>();
    ScopedInstall<ImageScaler> installed(scaler);
    struct Case {
        int width;
        int height;
        Size expected;
        bool reduced;
    };
    const Case cases[] = {
        {2000, 1000, {512, 256}, true}, {600, 1, {512, 1}, true},
        {1023, 1000, {512, 500}, true},  // 500.49 rounds down
        {300, 200, {300, 200}, false},  {512, 512, {512, 512}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        scaler->requests.clear();
        auto image = solidImage(c.width, c.height);
        const Size given{static_cast<double>(c.width), static_cast<double>(c.height)};
        DownscaledPreviewImage result = downscaledPreviewImage(image, given);
        EXPECT_EQ(result.pixelSize, c.expected);
        ASSERT_TRUE(result.image);
        EXPECT_EQ(result.image->pixelWidth(), static_cast<int>(c.expected.width));
        EXPECT_EQ(result.image->pixelHeight(), static_cast<int>(c.expected.height));
        // A reduced picture is kept packed, as it is opaque, and counted at
        // what its runs take: far less than its words for one colour.
        const auto words = static_cast<std::int64_t>(c.expected.width * c.expected.height * 4);
        EXPECT_EQ(result.cost, result.image->byteCount());
        if (c.reduced) {
            EXPECT_LT(result.cost, words / 8);
        } else {
            EXPECT_EQ(result.cost, words);
        }
        EXPECT_EQ(result.image->isPackedRgb(), c.reduced);
        EXPECT_EQ(result.image == image, !c.reduced);
        EXPECT_EQ(scaler->requests.size(), c.reduced ? 1u : 0u);
    }
}

TEST(PreviewImageSizingTest, KeepsTheImageAtFullCostWhenItCannotBeScaled) {
    ASSERT_FALSE(Installed<ImageScaler>::isInstalled());
    auto image = solidImage(2000, 1000);
    DownscaledPreviewImage kept = downscaledPreviewImage(image, Size{2000, 1000});
    EXPECT_EQ(kept.image, image);
    EXPECT_EQ(kept.pixelSize, (Size{2000, 1000}));
    EXPECT_EQ(kept.cost, 2000 * 1000 * 4);

    // An image without pixels is counted by the size the caller gives.
    auto empty = std::make_shared<const Image>(0, 0, std::vector<std::uint32_t>{});
    EXPECT_EQ(downscaledPreviewImage(empty, Size{10, 3}).cost, 120);
}

TEST(PreviewImageSizingTest, VisitHostPrefersTheParentAndExcludesMenuAndServerTargets) {
    const WindowModel host = windowModel(40, 7, Rect{0, 0, 100, 100});
    const WindowIdentity container{40, 8, std::nullopt};

    WindowModel tab = tabModel(host, 1, true);
    tab.containerIdentity = container;
    EXPECT_EQ(visitHostIdentity(tab), host.identity);

    WindowModel contained = tab;
    contained.parentIdentity.reset();
    EXPECT_EQ(visitHostIdentity(contained), container);

    WindowModel menuTarget = tab;
    menuTarget.activatesThroughMenuItem = true;
    EXPECT_EQ(visitHostIdentity(menuTarget), std::nullopt);

    WindowModel server = tab;
    server.applicationBundleIdentifier = "com.hnc.Discord";
    server.destinationKind = WindowDestinationKind::windowLevelDestination;
    server.countsAsSeparateWindow = true;
    EXPECT_EQ(visitHostIdentity(server), std::nullopt);
    test::SelectedTabs never;
    EXPECT_TRUE(captureShowsModel(server, never.closure()));
    server.countsAsSeparateWindow = false;
    EXPECT_EQ(visitHostIdentity(server), host.identity);

    EXPECT_EQ(visitHostIdentity(host), std::nullopt);
    EXPECT_TRUE(captureShowsModel(host, never.closure()));
    EXPECT_EQ(never.questions(), 0);
}

TEST(PreviewImageSizingTest, ATabInItsHostIsShownOnlyWhileSelected) {
    const WindowModel host = windowModel(40, 7, Rect{0, 0, 100, 100});
    const WindowModel tab = tabModel(host, 1, true);
    test::SelectedTabs selected;
    EXPECT_TRUE(isShownInHostWindow(tab));
    EXPECT_FALSE(captureShowsModel(tab, selected.closure()));
    selected.select(tab.identity);
    EXPECT_TRUE(captureShowsModel(tab, selected.closure()));
    EXPECT_EQ(selected.questions(), 2);

    // A tab captured through a window of its own, or without one, is what
    // its capture shows.
    WindowModel ownWindow = tab;
    ownWindow.captureWindowIdentifier = 9;
    WindowModel noWindow = tab;
    noWindow.captureWindowIdentifier = 0;
    selected.select(tab.identity, false);
    EXPECT_TRUE(captureShowsModel(ownWindow, selected.closure()));
    EXPECT_TRUE(captureShowsModel(noWindow, selected.closure()));
    EXPECT_FALSE(isShownInHostWindow(ownWindow));
    EXPECT_EQ(selected.questions(), 2);
}

}  // namespace
}  // namespace vorsett
