#include <gtest/gtest.h>

#include <QGraphicsDropShadowEffect>
#include <QPushButton>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/theme/ui/MistBadge.h"
#include "overlay/theme/ui/MistFillView.h"
#include "overlay/theme/ui/MistOverlayMiniatureView.h"
#include "overlay/theme/ui/MistStepView.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"

namespace vorsett {
namespace {

class MistStepViewTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        OverlaySymbolImages::purge();
        OverlayThemeCache::purge();
    }

    OverlayThemeTokens tokens(bool dark) {
        OverlayAppearanceEnvironment env;
        env.isDark = dark;
        return OverlayThemeTokens::mist(env);
    }

    ScopedInstall<SymbolImageSource> symbols_{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system_{std::make_shared<StandardSystemAppearance>()};
};

TEST_F(MistStepViewTest, APlainStepHasOnlyItsFirstLine) {
    auto* hidden = new QPushButton("Open");
    MistStepView step("lock", "Accessibility", "Lets the switcher see windows.", nullptr, nullptr,
                      MistBadgeStyle::required, nullptr, nullptr, {hidden});
    EXPECT_EQ(step.actionRow(), nullptr);
    EXPECT_TRUE(hidden->isHidden()) << "actions need a status text";
    EXPECT_TRUE(step.descriptionLabel()->wordWrap());
    EXPECT_EQ(step.symbolTile()->maximumSize(), QSize(32, 32));
}

TEST_F(MistStepViewTest, ActionRowAndBadgeFollowTheTokens) {
    auto* badge = new MistBadge();
    badge->label()->setText("Required");
    badge->style = MistBadgeStyle::required;
    auto* status = new QLabel("Waiting");
    auto* button = new QPushButton("Open Settings");
    MistStepView step("lock", "Accessibility", "Lets the switcher see windows.", badge, nullptr,
                      MistBadgeStyle::required, nullptr, status, {button});
    step.resize(480, 160);
    step.show();  // laid out
    QWidget* row = step.actionRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->height(), 26);
    EXPECT_EQ(button->parentWidget(), row);

    const OverlayThemeTokens light = tokens(false);
    step.tokens = light;
    step.updateAppearance();
    EXPECT_EQ(badge->tokens(), light);
    EXPECT_EQ(step.appearance().background, Color::clear());
    EXPECT_EQ(step.graphicsEffect(), nullptr);
    EXPECT_EQ(step.symbolTile()->color(), Color::rgb8(21, 88, 176, 0.10));
    EXPECT_FALSE(step.symbolView()->pixmap().isNull());
    EXPECT_EQ(status->palette().color(QPalette::WindowText), toQColor(light.tertiaryText));

    step.isLifted = true;
    step.updateAppearance();
    EXPECT_EQ(step.appearance().background, light.sheet);
    auto* shadow = dynamic_cast<QGraphicsDropShadowEffect*>(step.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->offset(), QPointF(0, 1));
}

TEST_F(MistStepViewTest, SymbolTileHasRoundedCorners) {
    MistStepView step("lock", "Accessibility", "Lets the switcher see windows.", nullptr, nullptr,
                      MistBadgeStyle::required, nullptr, nullptr, {});
    step.resize(480, 80);
    step.tokens = tokens(true);
    step.updateAppearance();
    QImage tile = step.symbolTile()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(tile.size(), QSize(32, 32));
    // The corners are cut by a radius of 8; the edges between them are filled.
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(1, 1), QPoint(31, 0), QPoint(30, 30), QPoint(0, 31)}) {
        EXPECT_EQ(qAlpha(tile.pixel(corner)), 0) << corner.x() << "," << corner.y();
    }
    for (const QPoint inside : {QPoint(16, 0), QPoint(0, 16), QPoint(16, 16), QPoint(3, 3)}) {
        EXPECT_GT(qAlpha(tile.pixel(inside)), 0) << inside.x() << "," << inside.y();
    }
}

TEST_F(MistStepViewTest, MiniatureDrawsTheOverlayInItsAppearance) {
    MistOverlayMiniatureView light;
    EXPECT_EQ(light.size(), QSize(252, 156));
    QImage lightImage = light.grab().toImage();
    // The previewed window is white in a light appearance, dark blue in a dark one.
    EXPECT_EQ(lightImage.pixel(200, 120), qRgb(255, 255, 255));

    MistOverlayMiniatureView dark;
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(20, 20, 20));
    dark.setPalette(palette);
    QImage darkImage = dark.grab().toImage();
    EXPECT_EQ(darkImage.pixel(200, 120), qRgb(34, 52, 79));
    // The selected row sits on the sheet colour.
    OverlayThemeTokens darkTokens = tokens(true);
    EXPECT_EQ(darkImage.pixel(100, 56), toQColor(darkTokens.sheet).rgba());
}

}  // namespace
}  // namespace vorsett
