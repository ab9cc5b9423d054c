#include "overlay/theme/ui/PanelLuminanceWashView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "overlay/theme/OverlayThemeCache.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"
#include "support/PaintCounter.h"

namespace vorsett {
namespace {

using test::PaintCounter;
using test::settle;

class PanelLuminanceWashViewTest : public testing::Test {
  protected:
    void SetUp() override {
        OverlayThemeCache::purge();
        wash_.resize(60, 40);
        wash_.show();
        settle();
    }
    void TearDown() override { OverlayThemeCache::purge(); }

    // How many times the wash drew after `change`.
    template <class F>
    int paintsAfter(F change) {
        settle();
        counter_.count = 0;
        change();
        settle();
        return counter_.count;
    }

    // The application must exist before the widget below is made.
    bool applicationReady_ = (ensureQtApplication(), true);
    ScopedInstall<SystemAppearance> system_{std::make_shared<StandardSystemAppearance>()};
    PanelLuminanceWashView wash_;
    PaintCounter counter_{wash_};
};

TEST_F(PanelLuminanceWashViewTest, RedrawsOnlyForChangesThatCanPaintDifferently) {
    OverlayAppearanceEnvironment base;
    base.isDark = true;
    OverlayAppearanceEnvironment motion = base;
    motion.reduceMotion = true;
    OverlayAppearanceEnvironment accent = base;
    accent.accentColor = Color::rgb8(200, 10, 10);
    OverlayAppearanceEnvironment selection = base;
    selection.selectionColor = Color::rgb8(10, 200, 10);

    EXPECT_EQ(paintsAfter([&] { wash_.setTheme(OverlayTheme::mist); }), 0);
    EXPECT_GE(paintsAfter([&] { wash_.setTheme(OverlayTheme::native); }), 1);
    EXPECT_EQ(paintsAfter([&] { wash_.setEnvironment(std::nullopt); }), 0);
    EXPECT_GE(paintsAfter([&] { wash_.setEnvironment(base); }), 1);
    EXPECT_EQ(paintsAfter([&] { wash_.setEnvironment(base); }), 0);
    // Reduce Motion is no input of the colour, but a changed flag redraws.
    EXPECT_GE(paintsAfter([&] { wash_.setEnvironment(motion); }), 1);
    EXPECT_GE(paintsAfter([&] { wash_.setEnvironment(accent); }), 1);
    EXPECT_GE(paintsAfter([&] { wash_.setEnvironment(selection); }), 1);
    EXPECT_GE(paintsAfter([&] { wash_.setEnvironment(std::nullopt); }), 1);
    EXPECT_EQ(wash_.environment(), std::nullopt);
}

TEST_F(PanelLuminanceWashViewTest, PaintsTheWashAtItsOpacity) {
    OverlayAppearanceEnvironment environment;
    environment.isDark = true;
    environment.reduceTransparency = true;
    wash_.setTheme(OverlayTheme::mist);
    wash_.setEnvironment(environment);
    QImage image(wash_.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    wash_.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    const OverlayThemeTokens tokens = OverlayThemeTokens::mist(environment);
    const QColor expected = toQColor(tokens.wash.withAlpha(tokens.washOpacity));
    const QColor actual = image.pixelColor(30, 20);
    EXPECT_NEAR(actual.alphaF(), expected.alphaF(), 0.01);
    EXPECT_NEAR(actual.redF(), expected.redF(), 0.02);
    EXPECT_NEAR(actual.greenF(), expected.greenF(), 0.02);
    EXPECT_NEAR(actual.blueF(), expected.blueF(), 0.02);
}

TEST_F(PanelLuminanceWashViewTest, WithoutEnvironmentItFollowsItsPalette) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    EXPECT_GE(paintsAfter([&] { wash_.setPalette(dark); }), 1);

    QImage image(wash_.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    wash_.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    OverlayAppearanceEnvironment darkEnvironment =
        OverlayAppearanceEnvironment::forAppearance(AppearanceName::darkAqua);
    const OverlayThemeTokens tokens = OverlayThemeTokens::mist(darkEnvironment);
    const QColor expected = toQColor(tokens.wash.withAlpha(tokens.washOpacity));
    EXPECT_NEAR(image.pixelColor(5, 5).redF(), expected.redF(), 0.02);
    EXPECT_NEAR(image.pixelColor(5, 5).alphaF(), expected.alphaF(), 0.01);
}

}  // namespace
}  // namespace vorsett
