#include "overlay/views/ListLayerLayout.h"

#include <gtest/gtest.h>

#include "overlay/theme/OverlayThemeTokens.h"
#include "overlay/views/FakeTextMeasurer.h"
#include "overlay/views/PreviewColumn.h"
#include "support/SessionWindows.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

std::shared_ptr<const Image> badgeImage() {
    return std::make_shared<const Image>(4, 4, std::vector<std::uint32_t>(16, 0xFF336699u));
}

void expectRect(const Rect& actual, const Rect& expected, const char* why = "") {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-9) << why;
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-9) << why;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << why;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << why;
}

class ListLayerLayoutTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;
    ScopedFakeTextMeasurer measurer;

    // Comfortable rows without the preview column; row i is window i.
    SwitcherContentViewModel model(int rows) {
        SwitcherContentViewModel m;
        m.density = Density::comfortable;
        m.geometry.listWidth = 600;
        m.geometry.previewWidth = 400;
        m.geometry.rowCount = 9;
        for (int i = 0; i < rows; ++i) {
            m.targets.push_back(
                makeWindowTarget(window(100 + i, static_cast<std::uint32_t>(i + 1),
                                        "Window " + std::to_string(i), "Chat", "org.chat")));
        }
        return m;
    }

    static WindowModel withWorkspace(WindowModel w, std::shared_ptr<const Image> icon) {
        w.workspaceIcon = std::move(icon);
        return w;
    }

    OverlayThemeTokens mist_ = OverlayThemeTokens::mist({});
};

TEST_F(ListLayerLayoutTest, WorkspaceBadgeSitsAtTheIconsLowerRightCorner) {
    auto m = model(2);
    const auto image = badgeImage();
    m.targets[1] = makeWindowTarget(withWorkspace(*targetWindow(m.targets[1]), image));
    m.selectedIndex = 0;
    const Rect list = m.overlayLayout().listFrame();
    const Rect row{8, 200, 500, 56};  // midY 228

    auto badges = workspaceBadgePlacements(list, m, {{row, 1}}, false);
    ASSERT_EQ(badges.size(), 1u);
    expectRect(badges[0].badgeSquare, {32, 228, 15, 15}, "not highlighted");
    expectRect(badges[0].viewFrame, {33 - list.minX(), 229 - list.minY(), 13, 13});
    EXPECT_NEAR(badges[0].imageCornerRadius, 2.3, 1e-9);
    EXPECT_EQ(badges[0].image, image);

    m.selectedIndex = 1;
    badges = workspaceBadgePlacements(list, m, {{row, 1}}, false);
    ASSERT_EQ(badges.size(), 1u);
    expectRect(badges[0].badgeSquare, {32, 228, 17, 17}, "highlighted");
    EXPECT_NEAR(badges[0].imageCornerRadius, 2.74, 1e-9);

    m.showsGroupedScopeTree = true;
    badges = workspaceBadgePlacements(list, m, {{row, 1}}, false);
    expectRect(badges[0].badgeSquare, {46, 228, 17, 17}, "the tree moves badges right");
}

TEST_F(ListLayerLayoutTest, WhichRowsGetABadgeAndHowFaded) {
    auto m = model(5);
    const auto image = badgeImage();
    auto base = [&](int i) { return *targetWindow(m.targets[static_cast<std::size_t>(i)]); };
    WindowModel profiled = withWorkspace(base(1), image);
    profiled.profile = WindowProfile{"Work", "briefcase", false};
    m.targets[0] = makeWindowTarget(base(0));   // no workspace icon
    m.targets[1] = makeWindowTarget(profiled);  // the profile symbol wins
    m.targets[2] =
        makeWindowTarget(withState(withWorkspace(base(2), image), WindowState::minimized()));
    m.targets[3] = makeWindowTarget(withWorkspace(base(3), image));
    m.targets[4] = makeWindowTarget(withWorkspace(base(4), image));
    m.selectedIndex = 0;
    const Rect list = m.overlayLayout().listFrame();
    std::vector<VisibleRow> rows;
    for (int i = 0; i < 4; ++i) {
        rows.push_back({Rect{8, list.minY() + 56.0 * i, 500, 56}, i});
    }
    // Row 4 lies far below the list, so its badge is outside it.
    rows.push_back({Rect{8, list.maxY() + 100, 500, 56}, 4});

    auto badges = workspaceBadgePlacements(list, m, rows, false);
    ASSERT_EQ(badges.size(), 2u);
    EXPECT_EQ(badges[0].identity, base(2).identity);
    EXPECT_EQ(badges[0].imageOpacity, 0.5) << "minimized fades";
    EXPECT_EQ(badges[1].identity, base(3).identity);
    EXPECT_EQ(badges[1].imageOpacity, 1);

    badges = workspaceBadgePlacements(list, m, rows, true);
    EXPECT_EQ(badges[0].imageOpacity, 1) << "increased contrast never fades";
}

TEST_F(ListLayerLayoutTest, LiftFollowsTheHighlightAndTheTheme) {
    auto m = model(4);
    m.selectedIndex = 2;
    const Rect list = m.overlayLayout().listFrame();
    const Rect row = m.rowFrame(2, list);
    expectRect(*liftFrame(m, list), row, "mist: the whole row");
    m.theme = OverlayTheme::native;
    expectRect(*liftFrame(m, list), {row.minX(), row.minY() + 2, row.width(), 52}, "native");
    m.selectedIndex = 7;
    EXPECT_FALSE(liftFrame(m, list)) << "no highlighted row";

    m.selectedIndex = 1;
    OverlayThemeTokens tokens = mist_;
    tokens.liftShadow = OverlayThemeTokens::LiftShadow{Color::black(0.2), 6, {0, -2}};
    tokens.targetMark = OverlayThemeTokens::TargetMark::filledSelection;
    TargetLiftPresentation lift = targetLift(m, list, tokens, true);
    EXPECT_TRUE(lift.isShown);
    EXPECT_EQ(lift.cornerRadius, 8);
    EXPECT_EQ(lift.borderWidth, 1);
    EXPECT_EQ(lift.borderColor, tokens.outline);
    EXPECT_EQ(lift.targetFrame.minY(), m.rowFrame(1, list).minY() + 2 - list.minY());

    tokens.liftShadow.reset();
    EXPECT_FALSE(targetLift(m, list, tokens, false).isShown) << "a theme without a lift";
    tokens.liftShadow = OverlayThemeTokens::LiftShadow{Color::black(0.2), 6, {0, -2}};
    m.showsPreviewColumn = true;
    EXPECT_FALSE(targetLift(m, list, tokens, false).isShown) << "the preview column hides it";
}

TEST_F(ListLayerLayoutTest, PreviewFallbackPlacesIconAndIdentitySquare) {
    auto m = model(3);
    m.showsPreviewColumn = true;
    const Rect content = previewContentRect(m.overlayLayout().previewRegionFrame());
    const auto image = badgeImage();
    WindowModel chat = withWorkspace(*targetWindow(m.targets[0]), image);
    chat.applicationIcon = IconHandle{77};
    m.targets[0] = makeWindowTarget(chat);
    m.targets.push_back(
        makeApplicationTarget(ApplicationTarget{runningApplication("Notes", 50, "org.notes"),
                                                ApplicationTargetSource::runningWithoutWindows}));
    InstalledApplication hidden = runningApplication("Mail", 51, "org.mail");
    hidden.state = WindowState::hidden();
    m.targets.push_back(makeApplicationTarget(
        ApplicationTarget{hidden, ApplicationTargetSource::runningWithoutWindows}));

    m.selectedIndex = 0;
    PreviewFallback fallback = previewFallback(m, mist_, false, nullptr);
    ASSERT_TRUE(fallback.applies);
    EXPECT_EQ(fallback.identity, PreviewFallback::Identity::workspace);
    expectRect(fallback.iconFrame, {content.midX() - 78, content.midY() - 36, 72, 72});
    expectRect(fallback.squareFrame, {content.midX() + 6, content.midY() - 36, 72, 72});
    EXPECT_NEAR(fallback.squareCornerRadius, 15.84, 1e-9);
    EXPECT_EQ(fallback.icon, IconHandle{77});

    m.selectedIndex = 3;
    fallback = previewFallback(m, mist_, false, nullptr);
    EXPECT_EQ(fallback.identity, PreviewFallback::Identity::none);
    expectRect(fallback.iconFrame, {content.midX() - 36, content.midY() - 36, 72, 72});
    EXPECT_TRUE(fallback.squareFrame.isEmpty());
    EXPECT_EQ(fallback.opacity, 1);

    m.selectedIndex = 4;
    EXPECT_EQ(previewFallback(m, mist_, false, nullptr).opacity, 0.5) << "a hidden application";
    EXPECT_EQ(previewFallback(m, mist_, true, nullptr).opacity, 1);

    // With a preview image nothing stands in for it.
    m.selectedIndex = 0;
    m.previewImage = std::make_shared<const Image>(40, 30, std::vector<std::uint32_t>(1200, 0));
    EXPECT_FALSE(previewFallback(m, mist_, false, nullptr).applies);
    EXPECT_FALSE(previewFallback(m, mist_, false, nullptr).icon);
}

TEST_F(ListLayerLayoutTest, ProfileIdentityNeedsAnExistingSymbol) {
    auto m = model(1);
    m.showsPreviewColumn = true;
    WindowModel w = *targetWindow(m.targets[0]);
    w.profile = WindowProfile{"Home", "house", false};
    m.targets[0] = makeWindowTarget(w);
    auto exists = [](const std::string& name) { return name == "house"; };
    PreviewFallback fallback = previewFallback(m, mist_, false, exists);
    EXPECT_EQ(fallback.identity, PreviewFallback::Identity::profile);
    EXPECT_EQ(fallback.squareCornerRadius, 36);
    expectRect(fallback.identityImageFrame, {10.08, 10.08, 51.84, 51.84});
    EXPECT_EQ(previewFallback(m, mist_, false, [](const std::string&) { return false; }).identity,
              PreviewFallback::Identity::none);
}

TEST_F(ListLayerLayoutTest, OverflowCuesAtCutEdges) {
    auto m = model(20);
    const Rect list = m.overlayLayout().listFrame();
    struct Case {
        const char* why;
        double offset;
        double topHeight;
        bool bottomShown;
    };
    const Case cases[] = {
        {"unscrolled: more rows below", 0, 0, true},
        {"the top row cut by 10 points", 10, 28, true},
        {"only 20 points of the top row left", 36, 20, true},
        {"scrolled to the end: a row cut at the top", 20 * 56.0 + 8 - list.height(), 16, false},
    };
    for (const auto& c : cases) {
        m.listScrollOffset = c.offset;
        const VisibleListItems items = m.visibleRows(list, list);
        const OverflowCues cues = overflowCues(m, list, items, mist_, false);
        EXPECT_NEAR(cues.top.height(), c.topHeight, 1e-9) << c.why;
        EXPECT_EQ(cues.top.minY(), list.minY()) << c.why;
        EXPECT_EQ(cues.bottom.height() > 0, c.bottomShown) << c.why;
        EXPECT_EQ(cues.color, mist_.wash) << c.why;
        EXPECT_EQ(cues.opacity, mist_.washOpacity) << c.why;
        EXPECT_FALSE(cues.usesRule) << c.why;
    }
    EXPECT_TRUE(overflowCues(m, list, {}, mist_, true).usesRule);
    EXPECT_EQ(overflowCues(m, list, {}, mist_, true).ruleColor, mist_.outline);
}

TEST_F(ListLayerLayoutTest, ScopeSurfaceOnlyWithTheRailAndTargets) {
    auto m = model(2);
    OverlayThemeTokens tokens = mist_;
    tokens.scopeListSurface = Color::rgb8(20, 30, 40);
    EXPECT_FALSE(scopeListSurfaceColor(m, tokens));
    m.showsRail = true;
    EXPECT_EQ(scopeListSurfaceColor(m, tokens), tokens.scopeListSurface);
    m.targets.clear();
    EXPECT_FALSE(scopeListSurfaceColor(m, tokens));

    const Rect rail{0, 52, 64, 500};
    const Rect list{72, 60, 600, 480};
    expectRect(scopeListSurfaceFrame(rail, list, true, 1200), {64, 52, 616, 500}, "to the sheet");
    expectRect(scopeListSurfaceFrame(rail, list, false, 1200), {64, 52, 1136, 500}, "to the edge");
    EXPECT_EQ(scopeListSurfaceFrame(Rect{}, list, false, 1200).height(), 0) << "no rail";
}

}  // namespace
}  // namespace vorsett
