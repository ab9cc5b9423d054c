#include <gtest/gtest.h>

#include "overlay/views/FakeTextMeasurer.h"
#include "overlay/views/ListRowGeometry.h"
#include "overlay/views/ListRowPresentations.h"
#include "overlay/views/OverlayRailSnapshot.h"
#include "overlay/views/PreviewColumn.h"
#include "platform/Strings.h"
#include "support/SessionWindows.h"

namespace vorsett {
namespace {

using namespace vorsett::test;
using PathKind = OverlayPath::Element::Kind;

class ListGeometryTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;
    ScopedFakeTextMeasurer fake;
};

// The corner radius a path actually draws: the distance from a corner to
// where its first curve ends.
double leftCornerRadius(const OverlayPath& path) {
    for (const auto& element : path.elements()) {
        if (element.kind == PathKind::curve) {
            return element.point.y - path.controlPointBounds().minY();
        }
    }
    return 0;
}

TEST_F(ListGeometryTest, JoinedSelectionRoundsItsLeftOnlyAndStaysOpen) {
    OverlayRowGeometry row = listRowGeometry({0, 0, 300, 20}, 0, 0, false);
    row.isJoined = true;
    auto path = rowSelectionPath(row, 10);
    EXPECT_EQ(leftCornerRadius(path), 10);
    EXPECT_FALSE(path.isClosed());
    EXPECT_EQ(path.elements().front().point, (Point{300, 0})) << "starts at the open right side";
    row.selectionFrame = {0, 0, 300, 12};
    EXPECT_EQ(leftCornerRadius(rowSelectionPath(row, 10)), 6) << "half the height at most";
    row.isJoined = false;
    EXPECT_TRUE(rowSelectionPath(row, 4).isClosed());
}

TEST_F(ListGeometryTest, SheetTabReachesTheRowAcrossTheGap) {
    const Rect list{0, 0, 400, 300};
    const Rect sheet{420, 0, 300, 300};
    OverlayRowGeometry row = listRowGeometry({0, 100, 400, 44}, 0, 0, true);
    row.isJoined = true;
    row.joinRadius = 10;
    row.selectionFrame = {8, 100, 430, 44};  // into the gap
    auto path = joinedSelectionPath(row, sheet, list);
    EXPECT_EQ(path.controlPointBounds(), (Rect{400, 0, 320, 300}));
    int curves = 0;
    for (const auto& e : path.elements())
        curves += e.kind == PathKind::curve;
    EXPECT_EQ(curves, 2) << "rounded where the tab leaves the sheet";

    row.rowFrame = {0, 280, 400, 44};  // partly below the list
    row.selectionFrame = {8, 280, 430, 20};
    path = joinedSelectionPath(row, sheet, list);
    curves = 0;
    for (const auto& e : path.elements())
        curves += e.kind == PathKind::curve;
    EXPECT_EQ(curves, 0) << "a row cut by the list meets the sheet square";

    row.selectionFrame = {8, 100, 300, 44};  // stops short of the gap
    EXPECT_EQ(joinedSelectionPath(row, sheet, list), OverlayPath::rectangle(sheet));
}

TEST_F(ListGeometryTest, TrailingCountLabel) {
    const OverlayRowGeometry row = listRowGeometry({0, 0, 400, 44}, 0, 0, false);
    EXPECT_EQ(row.textFrame, (Rect{50, 0, 338, 44}));
    auto layout = trailingLabelLayout(row, "", true);
    EXPECT_FALSE(layout.labelFrame);
    EXPECT_EQ(layout.disclosureFrame, (Rect{376, 0, 12, 44}));
    EXPECT_EQ(layout.textRightEdge, 368);
    fake.measurer().setWidth("3 tabs", 40.3);
    layout = trailingLabelLayout(row, "3 tabs", false);
    EXPECT_EQ(layout.labelFrame, (Rect{347, 0, 41, 44}));
    EXPECT_EQ(layout.textRightEdge, 388 - 41 - 12);
}

TEST_F(ListGeometryTest, SectionRuleOnADevicePixel) {
    fake.measurer().setWidth("Hidden", 39.2);
    auto layout = sectionHeaderLayout("Hidden", {0, 10.3, 400, 24}, 2);
    EXPECT_EQ(layout.titleFrame, (Rect{50, 10.3, 40, 24}));
    EXPECT_EQ(layout.ruleStartX, 100);
    EXPECT_EQ(layout.ruleY, 22.0) << "floor(2 × 22.3) / 2";
    EXPECT_EQ(layout.ruleThickness, 0.5);
    EXPECT_EQ(layout.ruleLength, 392 - 100);
    fake.measurer().setWidth("Long", 1000);
    layout = sectionHeaderLayout("Long", {0, 0, 400, 24}, 1);
    EXPECT_EQ(layout.titleFrame.width(), 342);
    EXPECT_EQ(layout.ruleLength, 0);
}

TEST_F(ListGeometryTest, StackedCardEdge) {
    auto path = stackedCardEdgePath({100, 50, 50, 50});
    EXPECT_TRUE(path.isClosed());
    const Rect bounds = path.controlPointBounds();
    EXPECT_NEAR(bounds.width(), 36 - 2 * (4 - std::sqrt(12.0)), 1e-9);
    EXPECT_EQ(bounds.minY(), 48);
    EXPECT_EQ(bounds.maxY(), 50);
    EXPECT_NEAR(bounds.midX(), 125, 1e-9);
}

TEST_F(ListGeometryTest, DetailTextDropsTrailingParts) {
    const Font font = ListRowFonts::body();
    fake.measurer().setWidth("Editor · Work · Project", 200);
    fake.measurer().setWidth("Editor · Work · Proj…", 150);
    fake.measurer().setWidth("Editor · Work", 120);
    fake.measurer().setWidth("Editor · Work…", 110);  // never asked: four characters are kept
    fake.measurer().setWidth("Editor · Work · Proj", 140);
    EXPECT_EQ(fittedDetailText("Editor · Work · Project", font, 200), "Editor · Work · Project");
    EXPECT_EQ(fittedDetailText("Editor · Work · Project", font, 160), "Editor · Work · Proj…");
    EXPECT_EQ(fittedDetailText("Editor · Work · Project", font, 130), "Editor · Work");
    fake.measurer().setWidth("Editor · Work", 300);
    fake.measurer().setWidth("Editor · Work…", 300);
    EXPECT_EQ(fittedDetailText("Editor · Work · Project", font, 130), "Editor")
        << "a single part is left whole for the drawing to truncate";
    EXPECT_EQ(fittedDetailText("Plain", font, 1), "Plain");
}

TEST_F(ListGeometryTest, DetailTextCutsWholeCharacters) {
    // Six user-perceived characters: a thumb with a skin tone, an e with a
    // combining accent, a flag of two regional indicators, then "zta".
    const std::string kept = "\U0001F44D\U0001F3FDe\u0301\U0001F1EB\U0001F1F7z";
    const std::string text = "A · " + kept + "ta";
    fake.measurer().setWidth(text, 500);
    EXPECT_EQ(fittedDetailText(text, ListRowFonts::body(), 100), "A · " + kept + "…");
}

TEST_F(ListGeometryTest, WorkedStateStripOfOneLineRows) {
    RowTextLayoutInput input;
    input.rowFrame = {80, 72, 500, 44};
    input.trailingWidth = 30;
    input.stateCount = 2;
    input.titleWidth = 200;
    input.contextWidth = 90;
    input.contextIsEmpty = false;
    input.contextColumnWidth = 120;
    auto layout = rowTextLayout(input);
    EXPECT_EQ(layout.textLeft, 130);
    EXPECT_EQ(layout.textRight, 526);
    EXPECT_EQ(layout.contextWidth, 90);
    EXPECT_EQ(layout.stripFrame, (Rect{392, 72, 36, 44}));
    // A long title is cut to leave the context a few letters.
    input.titleWidth = 345;
    layout = rowTextLayout(input);
    EXPECT_EQ(layout.contextWidth, 40);
    EXPECT_EQ(layout.stripFrame, (Rect{442, 72, 36, 44}));

    input.keepsContextWhole = true;  // the context is sized before the title
    EXPECT_EQ(rowTextLayout(input).stripFrame, (Rect{392, 72, 36, 44}));

    input.isComfortable = true;
    input.rowFrame = {80, 72, 500, 56};
    EXPECT_EQ(rowTextLayout(input).stripFrame, (Rect{130 + 90 + 8, 72 + 28 + 1, 36, 18}));
}

// Squeezed by its title, the application's name keeps room for a few letters
// and the ellipsis on every row, or is left out on every row that has no room
// for that: never a lone ellipsis, never a name on one row and not the next.
TEST_F(ListGeometryTest, AContextSqueezedByItsTitleKeepsAFewLettersOrGoes) {
    struct Case {
        double rowWidth;
        double titleWidth;
        double contextWidth;
        double shown;
    } cases[] = {
        {500, 100, 90, 90},   // room for the whole name
        {500, 300, 90, 76},   // the title leaves less than the name
        {500, 340, 90, 40},   // a few letters, the title cut sooner
        {500, 2000, 90, 40},  // however long the title
        {500, 2000, 30, 30},  // a name shorter than the least room stays whole
        {170, 2000, 90, 40},  // a narrow row still shows a few letters
        {150, 2000, 90, 0},   // no room for them: no name, and no lone ellipsis
        {150, 20, 90, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rowWidth) + " " + std::to_string(c.titleWidth));
        RowTextLayoutInput input;
        input.rowFrame = {80, 72, c.rowWidth, 44};
        input.trailingWidth = 30;
        input.titleWidth = c.titleWidth;
        input.contextWidth = c.contextWidth;
        input.contextIsEmpty = false;
        input.contextColumnWidth = 120;
        const RowTextLayout layout = rowTextLayout(input);
        EXPECT_EQ(layout.contextWidth, c.shown);
        // The title never runs into the name.
        if (layout.contextWidth > 0) {
            EXPECT_LE(layout.textLeft + layout.titleShare + 12,
                      layout.textRight - layout.contextWidth + 1e-9);
        }
    }
}

TEST_F(ListGeometryTest, StateToolTipOfTheWorkedRow) {
    auto w = withState(window(1, 1, "Long title", "Editor", "org.editor"),
                       WindowState(WindowState::minimizedBit | WindowState::hiddenBit));
    fake.measurer().setWidth("Long title", 200);
    fake.measurer().setWidth("Editor", 90);
    SwitcherContentViewModel model;
    model.targets = {makeWindowTarget(w)};
    model.geometry.listWidth = 400;
    ListRowPresentations rows;
    rows.rebuild(model);
    EXPECT_EQ(rows.contextColumnWidth(), 94);
    const Rect list{0, 0, 1000, 1000};
    auto toolTip = rows.statusToolTip(0, model, {80, 72, 500, 44}, list, 30);
    ASSERT_TRUE(toolTip);
    EXPECT_EQ(toolTip->rect, (Rect{392, 72, 36, 44}));
    EXPECT_EQ(toolTip->text, localizedString("window_state_minimized") + ", " +
                                 localizedString("window_state_hidden"));
    // Cut to the list: only the part inside it is a tool tip.
    toolTip = rows.statusToolTip(0, model, {80, 72, 500, 44}, {0, 0, 410, 1000}, 30);
    EXPECT_EQ(toolTip->rect, (Rect{392, 72, 18, 44}));
}

SwitcherContentViewModel compactModel(std::vector<SwitchTarget> targets, double listWidth,
                                      bool preview) {
    SwitcherContentViewModel model;
    model.targets = std::move(targets);
    model.density = Density::compact;
    model.geometry.listWidth = listWidth;
    model.geometry.previewWidth = 396;
    model.geometry.rowCount = 9;
    model.showsPreviewColumn = preview;
    return model;
}

TEST_F(ListGeometryTest, ContextColumnOfCompactRows) {
    auto a = window(1, 1, "a", "Alpha", "org.alpha");
    auto b = window(2, 2, "b", "Beta", "org.beta");
    fake.measurer().setWidth("Alpha", 61.2);
    fake.measurer().setWidth("Beta", 118.4);
    ListRowPresentations rows;
    rows.rebuild(compactModel({makeWindowTarget(a), makeWindowTarget(b)}, 400, true));
    EXPECT_EQ(rows.rowContexts(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(rows.contextColumnWidth(), 123);
    fake.measurer().setWidth("Beta", 400);
    rows.rebuild(compactModel({makeWindowTarget(a), makeWindowTarget(b)}, 400, false));
    EXPECT_EQ(rows.contextColumnWidth(), 175) << "35 % of 500 without the preview";
    rows.rebuild(compactModel({}, 400, false));
    EXPECT_EQ(rows.contextColumnWidth(), 4);

    auto comfortable = compactModel({makeWindowTarget(a), makeWindowTarget(b)}, 400, true);
    comfortable.density = Density::comfortable;
    rows.rebuild(comfortable);
    EXPECT_TRUE(rows.rowContexts().empty());
    EXPECT_EQ(rows.contextColumnWidth(), 0);
}

TEST_F(ListGeometryTest, StateToolTipsFollowTheRows) {
    std::vector<SwitchTarget> targets;
    for (int i = 0; i < 20; ++i) {
        auto w = window(10 + i, 10 + i, "w" + std::to_string(i), "App", "org.app");
        if (i % 2 == 0) {
            w = withState(w, WindowState::minimized());
        }
        targets.push_back(makeWindowTarget(w));
    }
    auto model = compactModel(targets, 400, false);
    ListRowPresentations rows;
    rows.rebuild(model);
    const Rect bounds{0, 0, 2000, 2000};
    EXPECT_TRUE(rows.updateVisibleRows(model, bounds, 0));
    const auto list = model.overlayLayout().listFrame();
    EXPECT_EQ(rows.listRect(), list);
    ASSERT_FALSE(rows.visibleRows().empty());
    for (const auto& toolTip : rows.statusToolTips()) {
        EXPECT_EQ(toolTip.text, localizedString("window_state_minimized"));
        EXPECT_TRUE(list.intersects(toolTip.rect));
    }
    const std::size_t shown = rows.statusToolTips().size();
    EXPECT_EQ(shown, (rows.visibleRows().size() + 1) / 2) << "one per visible minimized row";

    model.selectedIndex = 3;
    EXPECT_FALSE(rows.updateVisibleRows(model, bounds, 0)) << "a selection move changes nothing";

    model.showsPreviewColumn = true;
    EXPECT_TRUE(rows.updateVisibleRows(model, bounds, 0));
    EXPECT_TRUE(rows.statusToolTips().empty()) << "rows beside a preview draw no states";
    EXPECT_FALSE(rows.updateVisibleRows(model, bounds, 0));

    // A row scrolled out of the list gets no tool tip.
    EXPECT_FALSE(
        rows.statusToolTip(0, model, {list.minX(), list.minY() - 100, list.width(), 44}, list, 0));
}

TEST_F(ListGeometryTest, PreviewPills) {
    SwitcherContentViewModel model;
    model.targets = {makeWindowTarget(window(1, 1, "a", "A", "org.a"))};
    model.showsPreviewColumn = true;
    model.previewImage = std::make_shared<Image>(2, 1, std::vector<std::uint32_t>(2, 0));
    const Rect preview{500, 60, 300, 400};
    struct Case {
        double age;
        std::string text;
    };
    const Case cases[] = {{59.9, localizedString("preview_snapshot_recent")},
                          {60, localizedFormat("snapshot_age_minutes", 1)},
                          {3599, localizedFormat("snapshot_age_minutes", 59)},
                          {3600, localizedFormat("snapshot_age_hours", 1)},
                          {7199, localizedFormat("snapshot_age_hours", 1)}};
    for (const auto& c : cases) {
        model.previewSnapshotAge = c.age;
        auto pill = makePreviewFooter(model, preview);
        ASSERT_TRUE(pill);
        EXPECT_EQ(pill->text, c.text);
        EXPECT_EQ(pill->symbolName, "clock.arrow.circlepath");
    }
    model.previewImage.reset();
    EXPECT_FALSE(makePreviewFooter(model, preview)) << "the age pill needs an image";
    model.previewFooterState = PreviewFooterState::screenTimeLimited;
    auto pill = makePreviewFooter(model, preview);
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->text, localizedString("preview_screen_time"));
    EXPECT_EQ(pill->pillFrame.maxY(), preview.maxY() - 2);
    EXPECT_EQ(pill->glyphFrame,
              (Rect{pill->pillFrame.minX() + 10, pill->pillFrame.midY() - 6, 12, 12}));

    model.previewFooterState = PreviewFooterState::unavailable;
    pill = makePreviewFooter(model, {0, 0, 100, 100});
    EXPECT_EQ(pill->fallbackSymbolName, "exclamationmark.triangle");
    EXPECT_LE(pill->pillFrame.width(), 84);
    EXPECT_GE(pill->textFrame.width(), 0);
    pill = makePreviewFooter(model, {0, 0, 10, 100});
    EXPECT_EQ(pill->pillFrame.width(), 0) << "never a pill of negative width";
    EXPECT_EQ(pill->pillFrame.size.width, 0);
    EXPECT_EQ(pill->textFrame.size.width, 0);

    model.targets = {makeApplicationTarget(ApplicationTarget{
        runningApplication("N", 3, "org.n"), ApplicationTargetSource::searchResult})};
    EXPECT_FALSE(makePreviewFooter(model, preview)) << "no pill for an application";
    model.selectedIndex = 4;
    EXPECT_FALSE(makePreviewFooter(model, preview));
}

TEST_F(ListGeometryTest, PreviewRedisplayAndFit) {
    SwitcherContentViewModel before;
    before.showsPreviewColumn = true;
    before.hoveredIndex = 2;
    auto after = before;
    const Rect preview{10, 10, 100, 100};
    EXPECT_FALSE(previewInvalidationRect(&before, after, preview));
    after.hoveredIndex = 3;
    EXPECT_EQ(previewInvalidationRect(&before, after, preview), (Rect{2, 2, 116, 116}));
    after.showsPreviewColumn = false;
    EXPECT_FALSE(previewInvalidationRect(&before, after, preview));
    EXPECT_TRUE(previewInvalidationRect(nullptr, before, preview));

    EXPECT_EQ(aspectFitRect({200, 100}, {0, 0, 100, 100}), (Rect{0, 25, 100, 50}));
    EXPECT_EQ(aspectFitRect({200, 0}, {5, 5, 100, 100}), (Rect{5, 5, 100, 100}));
    EXPECT_EQ(previewContentRect({0, 0, 300, 40}), (Rect{0, 20, 300, 0}));
}

// A window smaller than the preview is shown at its own size, centred, not
// enlarged and blurred; a larger one is fitted. Sizes are in points, so a
// capture of twice the pixels at scale 2 is as small.
TEST_F(ListGeometryTest, ThePreviewShowsASmallWindowAtItsOwnSize) {
    SwitcherContentViewModel model =
        compactModel({makeWindowTarget(window(1, 1, "a", "A", "org.a"))}, 420, true);
    const Rect region = previewContentRect(model.overlayLayout().previewRegionFrame());
    struct Case {
        int width;
        int height;
        double scale;
        Size shown;
    } cases[] = {
        {120, 80, 1, {120, 80}},
        {240, 160, 2, {120, 80}},
        {4000, 1000, 1, {region.width(), region.width() / 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        model.previewImage = std::make_shared<Image>(
            c.width, c.height,
            std::vector<std::uint32_t>(static_cast<std::size_t>(c.width * c.height), 0xff808080u),
            c.scale);
        const Rect frame = previewImageFrame(model);
        EXPECT_DOUBLE_EQ(frame.width(), c.shown.width);
        EXPECT_DOUBLE_EQ(frame.height(), c.shown.height);
        EXPECT_DOUBLE_EQ(frame.midX(), region.midX());
        EXPECT_DOUBLE_EQ(frame.midY(), region.midY());
    }
}

TEST_F(ListGeometryTest, HeaderGhostOnlyForAWindowThatOpens) {
    SwitcherContentViewModel model;
    auto w = window(1, 1, "a", "A", "org.a");
    w.applicationIcon = IconHandle{9};
    model.targets = {makeWindowTarget(w)};
    EXPECT_FALSE(headerGhostIcon(model)) << "no header";
    model.headerPresentation = TargetHeaderPresentation{"a", {}, {}, {}};
    EXPECT_FALSE(headerGhostIcon(model)) << "no open verb";
    model.headerPresentation->verbs = {TargetHeaderVerb::open()};
    EXPECT_EQ(headerGhostIcon(model), IconHandle{9});
    model.targets = {makeApplicationTarget(ApplicationTarget{
        runningApplication("N", 3, "org.n"), ApplicationTargetSource::runningWithoutWindows})};
    EXPECT_FALSE(headerGhostIcon(model)) << "an application";
}

TEST_F(ListGeometryTest, RailSnapshotFreezesTheRootList) {
    SwitcherContentViewModel model;
    model.density = Density::comfortable;
    model.showsGroupedScopeTree = true;
    model.geometry.listWidth = 420;
    model.geometry.rowCount = 9;
    for (int i = 0; i < 10; ++i) {
        auto w = window(10 + i, 10 + i, "w", "App", "org.app" + std::to_string(i));
        w.applicationIcon = IconHandle{static_cast<std::uint64_t>(100 + i)};
        model.targets.push_back(makeWindowTarget(w));
    }
    model.sections = {{SwitchTargetSectionKind::hiddenOrMinimized(), 0, 5, std::nullopt, false},
                      {SwitchTargetSectionKind::applications(), 5, 5, std::nullopt, false}};
    model.listScrollOffset = 30;
    model.selectedIndex = 1;
    model.hoveredIndex = 4;
    const auto first = SwitchTargetIdentity::forWindow(targetWindow(model.targets[0])->identity);
    model.childCountsByIdentity.add(first.window, 2);
    model.rootRailKeysByIdentity[first] = SwitchRailTargetKey::group("org.app0", std::nullopt);
    const GhostColorProvider ghost = [](const IconHandle& icon) {
        return std::optional<Color>(Color::rgb8(static_cast<int>(icon.imageIdentifier), 0, 0));
    };

    auto snapshot = makeRailSnapshot(&model, std::nullopt, ghost);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->contentHeight, 632);
    EXPECT_EQ(snapshot->initialScrollOffset, 30);
    ASSERT_EQ(snapshot->railSlots.size(), 10u) << "rows out of sight get slots too";
    const Rect list = model.overlayLayout().listRegionFrame();
    const Rect row0 = model.rowFrame(0, list);
    EXPECT_EQ(snapshot->railSlots[0].rowFrame,
              (Rect{row0.minX(), row0.minY() + 30 - 52, row0.width(), 56}));
    EXPECT_EQ(snapshot->railSlots[0].iconFrame.width(), 24);
    EXPECT_EQ(snapshot->railSlots[4].iconFrame.width(), 28) << "the hovered row";
    EXPECT_EQ(snapshot->railSlots[1].iconFrame.width(), 24);
    EXPECT_EQ(snapshot->railSlots[0].key, SwitchRailTargetKey::group("org.app0", std::nullopt));
    EXPECT_FALSE(snapshot->railSlots[1].key);
    EXPECT_EQ(snapshot->railSlots[0].ghostApplicationColor, Color::rgb8(100, 0, 0));
    EXPECT_FALSE(snapshot->railSlots[1].ghostApplicationColor);

    model.isSearching = true;
    EXPECT_FALSE(makeRailSnapshot(&model, std::nullopt, ghost)->railSlots[0].ghostApplicationColor);

    // Once the rail shows, the stored snapshot of the root list stays.
    model.showsRail = true;
    EXPECT_EQ(makeRailSnapshot(&model, snapshot, ghost), snapshot);
    EXPECT_FALSE(makeRailSnapshot(nullptr, std::nullopt, ghost));

    SwitcherContentViewModel empty;
    empty.listScrollOffset = 12;
    auto none = makeRailSnapshot(&empty, std::nullopt, ghost);
    EXPECT_TRUE(none->railSlots.empty());
    EXPECT_EQ(none->contentHeight, 16);
    EXPECT_EQ(none->initialScrollOffset, 12);
}

}  // namespace
}  // namespace vorsett
