// Renders the whole content view (layer views, drawing pass, chrome) from a
// session on the simulated desktop, in both themes and densities, light and
// dark, and probes the pixels where a colour matters. Set
// VORSETT_CONTENT_RENDERS to a folder to have the renders written there as
// PNG files for a look by eye.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "overlay/theme/ColorArithmetic.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/views/ListRowGeometry.h"
#include "overlay/views/PreviewColumn.h"
#include "overlay/views/ui/ListDrawingSamples.h"
#include "overlay/views/ui/ListSampleFixture.h"
#include "overlay/views/ui/SwitcherContentView.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

// Renders compose translucent layers; a colour may be off by a little more.
constexpr double renderTolerance = 4.0 / 255;

int inkIn(const QImage& image, const Rect& rect, const Color& background) {
    int count = 0;
    for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y) {
        for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x) {
            count += !near(fromQColor(QColor(image.pixel(x, y))), background, 10.0 / 255);
        }
    }
    return count;
}

struct Variant {
    OverlayTheme theme;
    Density density;
    bool dark;
    bool preview;

    std::string name() const {
        return std::string(theme == OverlayTheme::mist ? "mist" : "native") + "-" +
               (density == Density::compact ? "compact" : "comfortable") + "-" +
               (dark ? "dark" : "light") + (preview ? "-preview" : "-list");
    }
};

class SwitcherContentViewRenderTest : public ListSampleTest<::testing::TestWithParam<Variant>> {};

class SwitcherContentViewPreviewShadowTest : public ListSampleTest<> {};

TEST_P(SwitcherContentViewRenderTest, RendersTheListAsAUserSeesIt) {
    const Variant variant = GetParam();
    SwitcherContentViewModel model;
    world_->onMain([&] {
        model = world_->workdayModel(variant.theme, variant.density, variant.dark, variant.preview);
    });
    // A section of hidden and minimized windows from the minimized row on.
    std::int64_t minimized = -1;
    for (std::size_t i = 0; i < model.targets.size(); ++i) {
        if (const WindowModel* w = targetWindow(model.targets[i]);
            w && w->state.contains(WindowState::minimized())) {
            minimized = static_cast<std::int64_t>(i);
        }
    }
    ASSERT_GE(minimized, 0);
    model.sections = {SwitchTargetSection{
        SwitchTargetSectionKind::hiddenOrMinimized(), minimized,
        static_cast<std::int64_t>(model.targets.size()) - minimized, std::nullopt, false}};
    const OverlayLayout layout = model.overlayLayout();
    const Size size = layout.panelSize();
    const OverlayThemeTokens tokens =
        OverlayThemeCache::tokens(variant.theme, *model.appearanceEnvironment);
    // The panel's translucent wash over a plain desktop.
    const Color backdrop = compositedColor(tokens.wash.withAlpha(tokens.washOpacity), plainDesktop);

    QImage image;
    std::vector<StatusToolTip> tips;
    world_->onMain([&] {
        QWidget panel;
        panel.resize(static_cast<int>(size.width), static_cast<int>(size.height));
        QPalette palette = panel.palette();
        palette.setColor(QPalette::Window, toQColor(backdrop));
        panel.setPalette(palette);
        panel.setAutoFillBackground(true);
        auto* view = new SwitcherContentView(&panel);
        view->resize(panel.size());
        view->setIconImages([this](const IconHandle& icon) { return world_->icons().image(icon); });
        view->apply(model, true);
        tips = view->statusToolTips();
        image = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    });
    ASSERT_EQ(image.width(), static_cast<int>(size.width));

    if (const char* folder = std::getenv("VORSETT_CONTENT_RENDERS")) {
        std::filesystem::create_directories(folder);
        image.save(
            QString::fromStdString(std::string(folder) + "/content-" + variant.name() + ".png"));
    }

    const Rect list = layout.listFrame();
    // The selected row carries the selection fill, drawn or lifted.
    const Rect selected = model.rowFrame(model.selectedIndex, list);
    const Color selection = pixelAt(image, selected.minX() + 3, selected.midY());
    EXPECT_TRUE(near(selection, compositedColor(tokens.selectionFill, backdrop), renderTolerance))
        << "selection " << describe(selection) << " in " << variant.name();

    // The section header's rule.
    const auto items = model.visibleRows(std::nullopt, list);
    ASSERT_EQ(items.headers.size(), 1u);
    const SectionHeaderLayout header =
        sectionHeaderLayout(sectionLabel(model.sections[0]), items.headers[0].rect, 1);
    const Color rule = pixelAt(image, header.ruleStartX + 10, header.ruleY);
    EXPECT_TRUE(near(rule, compositedColor(tokens.hairline, backdrop), renderTolerance))
        << "rule " << describe(rule) << " in " << variant.name();
    EXPECT_GT(inkIn(image, header.titleFrame, backdrop), 10) << "the caption";

    if (variant.preview) {
        // The preview image, in its title bar band.
        const Rect frame = previewImageFrame(model);
        const Color titleBar = pixelAt(image, frame.midX(), frame.minY() + frame.height() * 0.04);
        EXPECT_TRUE(near(titleBar, Color::rgb8(232, 234, 238), renderTolerance))
            << "preview " << describe(titleBar) << " in " << variant.name();
        // The footer pill under it.
        const auto footer = makePreviewFooter(model, layout.previewFrame());
        ASSERT_TRUE(footer);
        EXPECT_GT(inkIn(image, footer->glyphFrame, backdrop), 4) << "the pill's glyph";
    } else {
        // Without the preview column the rows show their state chips.
        ASSERT_FALSE(tips.empty());
        EXPECT_GT(inkIn(image, tips[0].rect, backdrop), 10) << "a state chip in " << variant.name();
    }
}

// The preview image stands on a soft shadow: darkest at its edge, fading over
// 8 points to the bare sheet, a little lower than the image.
TEST_F(SwitcherContentViewPreviewShadowTest, ThePreviewCastsASoftShadow) {
    SwitcherContentViewModel model;
    world_->onMain([&] {
        model = world_->workdayModel(OverlayTheme::mist, Density::comfortable, false, true);
    });
    const Size size = model.overlayLayout().panelSize();
    QImage image;
    world_->onMain([&] {
        QWidget panel;
        panel.resize(static_cast<int>(size.width), static_cast<int>(size.height));
        QPalette palette = panel.palette();
        palette.setColor(QPalette::Window, Qt::white);
        panel.setPalette(palette);
        panel.setAutoFillBackground(true);
        auto* view = new SwitcherContentView(&panel);
        view->resize(panel.size());
        view->setIconImages([this](const IconHandle& icon) { return world_->icons().image(icon); });
        view->apply(model, true);
        image = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    });
    const Rect frame = previewImageFrame(model);
    ASSERT_FALSE(frame.isEmpty());
    // Right of the image, halfway down: the sheet, darkened by the shadow.
    const double y = frame.midY();
    ASSERT_LT(frame.maxX() + 12, size.width);
    const double sheet = pixelAt(image, frame.maxX() + 12, y).red;
    ASSERT_GT(sheet, 0.5) << "a light sheet";
    // The share of the sheet's light the shadow takes, `distance` out.
    auto shade = [&](double distance) {
        return 1 - pixelAt(image, frame.maxX() + distance - 0.5, y).red / sheet;
    };
    // Black at 0.28: 0.45 of it half a point out, 0.16 of it at 4 points.
    EXPECT_NEAR(shade(1), 0.28 * 0.45, 0.02) << "half strength at the edge";
    EXPECT_NEAR(shade(4.5), 0.28 * 0.16, 0.015);
    EXPECT_GT(shade(6), 0.005) << "still there 6 points out";
    EXPECT_LT(shade(9), 0.005) << "gone past the radius";
    for (double d = 1; d < 9; ++d) {
        EXPECT_GE(shade(d), shade(d + 1)) << "fading outwards at " << d;
    }
}

std::vector<Variant> variants() {
    std::vector<Variant> all;
    for (OverlayTheme theme : {OverlayTheme::mist, OverlayTheme::native}) {
        for (Density density : {Density::compact, Density::comfortable}) {
            for (bool dark : {false, true}) {
                for (bool preview : {true, false}) {
                    all.push_back({theme, density, dark, preview});
                }
            }
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Variants, SwitcherContentViewRenderTest, ::testing::ValuesIn(variants()),
                         [](const auto& info) {
                             std::string name = info.param.name();
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
}  // namespace vorsett
