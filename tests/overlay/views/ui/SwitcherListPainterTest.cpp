#include "overlay/views/ui/SwitcherListPainter.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "overlay/theme/ColorArithmetic.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/views/ContentTexts.h"
#include "overlay/views/ListRowDrawing.h"
#include "overlay/views/ListRowGeometry.h"
#include "overlay/views/ListRowPresentations.h"
#include "overlay/views/PreviewColumn.h"
#include "overlay/views/ui/ListDrawingSamples.h"
#include "overlay/views/ui/ListSampleFixture.h"
#include "platform/Log.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

// A colour no token uses, so that "nothing drawn here" is unmistakable.
constexpr Color backdrop = Color::rgb8(200, 40, 160);

// The workday rows: 0 Editor (two windows), 1 Release notes (private
// profile, selected), 2 the terminal (tabs), 3 the chat workspace,
// 4 Pictures (minimized), 5 Groceries (full screen, other Space), 6 Music.
constexpr std::int64_t browserRow = 1;
constexpr std::int64_t chatRow = 3;
constexpr std::int64_t minimizedRow = 4;
constexpr std::int64_t twoStatesRow = 5;

#define EXPECT_COLOR(actual, expected)  \
    EXPECT_TRUE(near(actual, expected)) \
        << "got " << describe(actual) << ", expected " << describe(expected)

class SwitcherListPainterTest : public ListSampleTest<> {
  protected:
    // Renders at one pixel per point, so a point names its pixel.
    QImage render(const SwitcherContentViewModel& model, const QRegion& dirty = QRegion()) {
        QImage image;
        world_->onMain(
            [&] { image = renderList(model, world_->icons().listIcons(), 1, backdrop, dirty); });
        return image;
    }

    static Color at(const QImage& image, double x, double y) { return pixelAt(image, x, y); }
    static Color over(const Color& top, const Color& bottom = backdrop) {
        return compositedColor(top, bottom);
    }
    static OverlayThemeTokens tokensOf(const SwitcherContentViewModel& model) {
        return OverlayThemeCache::tokens(model.theme, *model.appearanceEnvironment);
    }
    // How many pixels of `rect` differ from the backdrop.
    static int inkIn(const QImage& image, const Rect& rect) {
        int count = 0;
        for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y) {
            for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x) {
                count += !near(fromQColor(QColor(image.pixel(x, y))), backdrop, 8.0 / 255);
            }
        }
        return count;
    }

    SwitcherContentViewModel workday(OverlayTheme theme, bool dark, bool preview,
                                     bool contrast = false,
                                     std::optional<int> hovered = std::nullopt) {
        SwitcherContentViewModel model;
        world_->onMain([&] {
            model = world_->workdayModel(theme, Density::compact, dark, preview, contrast, hovered);
        });
        return model;
    }
};

TEST_F(SwitcherListPainterTest, MistSelectionJoinsTheSheetThroughItsTab) {
    for (bool dark : {false, true}) {
        const auto model = workday(OverlayTheme::mist, dark, true);
        const auto tokens = tokensOf(model);
        const OverlayLayout layout = model.overlayLayout();
        const Rect list = layout.listFrame();
        const Rect sheet = layout.sheetRegionFrame();
        const Rect selected = model.rowFrame(browserRow, list);
        const Rect plain = model.rowFrame(minimizedRow + 1, list);
        const QImage image = render(model);
        SCOPED_TRACE(dark ? "dark" : "light");

        EXPECT_COLOR(at(image, selected.minX() + 3, selected.midY()), over(tokens.selectionFill));
        EXPECT_COLOR(at(image, list.maxX() + 4, selected.midY()), over(tokens.sheet))
            << "the tab crosses the gap";
        EXPECT_COLOR(at(image, list.maxX() + 4, plain.midY()), backdrop) << "only at the row";
        EXPECT_COLOR(at(image, plain.minX() + 3, plain.midY()), backdrop);
        EXPECT_COLOR(at(image, sheet.maxX() - 3, sheet.maxY() - 3), over(tokens.sheet));

        const auto pill = makePreviewFooter(model, layout.previewFrame());
        ASSERT_TRUE(pill);
        EXPECT_COLOR(at(image, pill->pillFrame.maxX() - 5, pill->pillFrame.midY()),
                     over(tokens.chipFill, over(tokens.sheet)));
    }
}

TEST_F(SwitcherListPainterTest, NativeThemeFillsTheRowAndDividesTheSheet) {
    const auto model = workday(OverlayTheme::native, false, true);
    const auto tokens = tokensOf(model);
    const OverlayLayout layout = model.overlayLayout();
    const Rect list = layout.listFrame();
    const Rect sheet = layout.sheetRegionFrame();
    const Rect selected = model.rowFrame(browserRow, list);
    const QImage image = render(model);
    EXPECT_COLOR(at(image, selected.minX() + 3, selected.midY()), over(tokens.selectionFill));
    EXPECT_COLOR(at(image, selected.minX() + 3, selected.minY() + 1), backdrop)
        << "the fill is inset 2 pt";
    EXPECT_COLOR(at(image, list.maxX() + 4, selected.midY()), backdrop) << "no tab";
    EXPECT_COLOR(at(image, sheet.minX(), selected.midY()), over(tokens.outline, over(tokens.sheet)))
        << "the divider runs through";

    // Without the preview column the header band is the sheet, topped by a hairline.
    const auto listOnly = workday(OverlayTheme::native, false, false);
    const Rect header = listOnly.overlayLayout().headerFrame();
    const QImage band = render(listOnly);
    EXPECT_COLOR(at(band, 4, header.minY() + 10), over(tokensOf(listOnly).sheet));
    EXPECT_COLOR(at(band, 4, header.minY()),
                 over(tokensOf(listOnly).hairline, over(tokensOf(listOnly).sheet)));
}

TEST_F(SwitcherListPainterTest, IncreasedContrastBreaksTheDividerWhereTheTabPasses) {
    const auto model = workday(OverlayTheme::mist, false, true, true);
    const auto tokens = tokensOf(model);
    const OverlayLayout layout = model.overlayLayout();
    const Rect list = layout.listFrame();
    const Rect sheet = layout.sheetRegionFrame();
    const Rect selected = model.rowFrame(browserRow, list);
    const Rect other = model.rowFrame(minimizedRow, list);
    const QImage image = render(model);
    EXPECT_COLOR(at(image, sheet.minX(), other.midY()), over(tokens.outline, over(tokens.sheet)));
    EXPECT_COLOR(at(image, sheet.minX(), selected.midY()), over(tokens.sheet));
    EXPECT_FALSE(near(at(image, list.maxX() + 4, selected.minY()), over(tokens.sheet)))
        << "the row's outline continues across the gap";
}

TEST_F(SwitcherListPainterTest, LiftedThemeLeavesTheHighlightedRowToItsLayer) {
    const auto model = workday(OverlayTheme::mist, false, false);
    const Rect list = model.overlayLayout().listFrame();
    const Rect selected = model.rowFrame(browserRow, list);
    const QImage image = render(model);
    EXPECT_COLOR(at(image, selected.minX() + 3, selected.midY()), backdrop);
    EXPECT_GT(inkIn(image, selected), 0) << "the row itself is drawn";
}

TEST_F(SwitcherListPainterTest, SelectionMarkUnderAHoverAndHoverFillWhileSearching) {
    const auto hovered = workday(OverlayTheme::mist, false, true, false, 4);
    const auto tokens = tokensOf(hovered);
    const Rect list = hovered.overlayLayout().listFrame();
    const Rect selected = hovered.rowFrame(browserRow, list);
    const Rect highlighted = hovered.rowFrame(4, list);
    QImage image = render(hovered);
    EXPECT_COLOR(at(image, selected.minX() + 1, selected.midY()), over(tokens.accentText));
    EXPECT_COLOR(at(image, selected.minX() + 1, selected.minY() + 4), backdrop)
        << "a 22 pt bar, not a fill";
    EXPECT_COLOR(at(image, highlighted.minX() + 3, highlighted.midY()), over(tokens.selectionFill));

    SwitcherContentViewModel searching;
    world_->onMain([&] { searching = world_->searchModel(OverlayTheme::mist, false, "o"); });
    ASSERT_GE(searching.targets.size(), 6u);
    searching.selectedIndex = 2;
    searching.hoveredIndex = 5;
    const Rect hoverRow = searching.rowFrame(5, list);
    const Rect selectedRow = searching.rowFrame(2, list);
    image = render(searching);
    EXPECT_COLOR(at(image, hoverRow.minX() + 3, hoverRow.midY()), over(tokens.rowHoverFill));
    EXPECT_COLOR(at(image, hoverRow.minX() + 3, hoverRow.minY() + 1), backdrop);
    EXPECT_COLOR(at(image, selectedRow.minX() + 3, selectedRow.midY()), over(tokens.selectionFill))
        << "the selection keeps the highlight while searching";
}

TEST_F(SwitcherListPainterTest, StateSymbolsStandWhereTheirToolTipSays) {
    const auto model = workday(OverlayTheme::mist, false, false);
    const Rect list = model.overlayLayout().listFrame();
    const Rect row = model.rowFrame(twoStatesRow, list);
    ListRowPresentations presentations;
    presentations.rebuild(model);
    const auto tip = presentations.statusToolTip(twoStatesRow, model, row, list,
                                                 model.shortcutColumnWidth(false));
    ASSERT_TRUE(tip);
    const QImage image = render(model);
    const auto squares = statusChipSquares(2, tip->rect);
    for (const Rect& square : squares) {
        EXPECT_GT(inkIn(image, square), 10) << "a symbol in each square";
    }
    EXPECT_EQ(inkIn(image, Rect{squares[0].maxX(), squares[0].minY(), 4, 16}), 0) << "4 pt apart";
    EXPECT_EQ(inkIn(image, Rect{squares[0].minX() - 8, row.minY(), 8, row.height()}), 0);
}

TEST_F(SwitcherListPainterTest, SectionHeaderRuleAndCaptionAndDirtyRegion) {
    auto model = workday(OverlayTheme::mist, false, true);
    model.sections = {SwitchTargetSection{SwitchTargetSectionKind::hiddenOrMinimized(),
                                          minimizedRow, 3, std::nullopt, false}};
    const auto tokens = tokensOf(model);
    const Rect list = model.overlayLayout().listFrame();
    const auto items = model.visibleRows(std::nullopt, list);
    ASSERT_EQ(items.headers.size(), 1u);
    const Rect headerRect = items.headers[0].rect;
    const SectionHeaderLayout header =
        sectionHeaderLayout(sectionLabel(model.sections[0]), headerRect, 1);
    const QImage image = render(model);
    EXPECT_COLOR(at(image, header.ruleStartX + 10, header.ruleY), over(tokens.hairline));
    EXPECT_COLOR(at(image, header.ruleStartX - 4, header.ruleY), backdrop) << "10 pt after";
    EXPECT_GT(inkIn(image, header.titleFrame), 10) << "the caption";

    // Only the area of one row needs drawing: the header above it is skipped.
    const Rect row = model.rowFrame(twoStatesRow, list);
    const Rect earlier = model.rowFrame(0, list);
    const QImage partial = render(model, QRegion(toQt(row).toAlignedRect()));
    EXPECT_GT(inkIn(partial, row), 0);
    EXPECT_EQ(inkIn(partial, headerRect), 0);
    // (The sheet's tab, drawn on every pass, rounds into the row's right end.)
    EXPECT_EQ(inkIn(partial,
                    Rect{earlier.minX(), earlier.minY(), earlier.width() - 12, earlier.height()}),
              0);
}

TEST_F(SwitcherListPainterTest, ProfileBadgeAndWorkspacePlate) {
    auto model = workday(OverlayTheme::mist, false, true);
    const SystemColors system = StandardSystemAppearance::lightColors();
    const Rect list = model.overlayLayout().listFrame();
    const auto profile = identityBadgeGeometry(model.rowFrame(browserRow, list), true, 0);
    const auto plate = identityBadgeGeometry(model.rowFrame(chatRow, list), false, 0);
    EXPECT_EQ(profile.side, 17);
    EXPECT_EQ(plate.side, 15);
    QImage image = render(model);
    EXPECT_COLOR(at(image, profile.badge.midX(), profile.badge.minY() + 2),
                 system.windowBackground);
    EXPECT_COLOR(at(image, plate.badge.midX(), plate.badge.minY() + 2), system.windowBackground);

    // A profile symbol the symbol images do not have: no badge at all.
    const Point probe{profile.badge.midX(), profile.badge.minY() + 2};
    auto window = *targetWindow(model.targets[browserRow]);
    window.profile->symbolName = "no.such.symbol";
    model.targets[browserRow] = makeWindowTarget(window);
    const QImage missing = render(model);
    window.profile.reset();
    model.targets[browserRow] = makeWindowTarget(window);
    const QImage without = render(model);
    EXPECT_EQ(at(missing, probe.x, probe.y), at(without, probe.x, probe.y));
}

TEST_F(SwitcherListPainterTest, DimmedRowsDrawTheirIconAtHalfOpacity) {
    const auto plain = workday(OverlayTheme::mist, false, false);
    const auto contrast = workday(OverlayTheme::mist, false, false, true);
    const Rect list = plain.overlayLayout().listFrame();
    const Rect icon = listRowGeometry(plain.rowFrame(minimizedRow, list), 0, 0, false).iconFrame;
    const Point probe{icon.minX() + 3, icon.midY()};
    const Color dimmed = at(render(plain), probe.x, probe.y);
    const Color whole = at(render(contrast), probe.x, probe.y);
    ASSERT_FALSE(near(whole, backdrop));
    const Color half{(whole.red + backdrop.red) / 2, (whole.green + backdrop.green) / 2,
                     (whole.blue + backdrop.blue) / 2, 1};
    EXPECT_COLOR(dimmed, half);
}

// An installed application found in search without an icon of its own shows
// the placeholder symbol where the icon goes, not a hole.
TEST_F(SwitcherListPainterTest, AnApplicationWithoutAnIconShowsThePlaceholder) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        auto model = workday(OverlayTheme::mist, dark, false);
        model.targets[twoStatesRow] = makeApplicationTarget(ApplicationTarget{
            InstalledApplication("Quillwort", "/usr/share/applications/quillwort.desktop",
                                 std::nullopt, "org.example.Quillwort", std::nullopt,
                                 WindowState()),
            ApplicationTargetSource::searchResult});
        const Rect list = model.overlayLayout().listFrame();
        const Rect icon =
            listRowGeometry(model.rowFrame(twoStatesRow, list), 0, 0, false).iconFrame;
        const QImage image = render(model);
        // What the row shows beside the icon is its own background.
        const Color ground = at(image, icon.minX() - 3, icon.midY());
        int ink = 0;
        for (int y = static_cast<int>(icon.minY()); y < static_cast<int>(icon.maxY()); ++y) {
            for (int x = static_cast<int>(icon.minX()); x < static_cast<int>(icon.maxX()); ++x) {
                ink += !near(fromQColor(QColor(image.pixel(x, y))), ground, 24.0 / 255);
            }
        }
        EXPECT_GT(ink, 20) << "nothing stands where the icon goes";
    }
}

// Titles come from other programs: drawn as they stand, on one line.
TEST_F(SwitcherListPainterTest, TitlesAreDataOnOneLine) {
    auto model = workday(OverlayTheme::mist, false, false);
    auto window = *targetWindow(model.targets[twoStatesRow]);
    window.title = "%s %@ &x\n%n";
    model.targets[twoStatesRow] = makeWindowTarget(window);
    const Rect list = model.overlayLayout().listFrame();
    const Rect row = model.rowFrame(twoStatesRow, list);
    const QImage image = render(model);
    const double textLeft = row.minX() + 50;
    EXPECT_GT(inkIn(image, Rect{textLeft, row.minY(), 120, row.height()}), 50);
    EXPECT_EQ(inkIn(image, Rect{textLeft, row.midY() + 11, 120, row.maxY() - row.midY() - 11}), 0)
        << "no second line";
}

TEST_F(SwitcherListPainterTest, PassWithoutAModelOrWithoutRows) {
    LogCapture log;
    auto events = [&] {
        int count = 0;
        for (const auto& record : log.records()) {
            count += record.kind == LogRecord::Kind::event && record.name == "SelectionRendered";
        }
        return count;
    };
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(toQColor(backdrop));
    SwitcherListDrawingInput input;
    input.bounds = Rect{0, 0, 200, 200};
    world_->onMain([&] {
        QPainter painter(&image);
        EXPECT_FALSE(SwitcherListPainter(painter, input).drawPass());
    });
    EXPECT_EQ(inkIn(image, input.bounds), 0);
    EXPECT_EQ(events(), 0);

    SwitcherContentViewModel empty;
    world_->onMain([&] { empty = world_->searchModel(OverlayTheme::mist, false, "zzzz"); });
    ASSERT_TRUE(empty.targets.empty());
    const QImage drawn = render(empty);
    EXPECT_EQ(events(), 1);
    const Rect area = emptyStateRect(empty, empty.overlayLayout());
    const EmptyStateFrames frames = emptyStateFrames(area);
    EXPECT_GT(inkIn(drawn, frames.title), 20);
    EXPECT_GT(inkIn(drawn, frames.message), 20);
    const Rect sheet = empty.overlayLayout().sheetRegionFrame();
    EXPECT_EQ(inkIn(drawn, Rect{sheet.maxX() - 20, sheet.maxY() - 20, 10, 10}), 0) << "no sheet";
}

}  // namespace
}  // namespace vorsett
