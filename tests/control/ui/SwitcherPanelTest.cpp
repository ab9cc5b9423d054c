#include "control/ui/SwitcherPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "control/ui/PanelMaterialView.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/theme/ui/PanelLuminanceWashView.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtSystemAppearance.h"
#include "platform/qt/QtTestApplication.h"
#include "support/PaintCounter.h"

namespace vorsett {
namespace {

using test::PaintCounter;
using test::settle;

using Style = SwitcherPanel::StyleMask;

// The widget and its children drawn over a transparent image.
QImage rendered(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Source-over of `top` onto `bottom`, unpremultiplied components 0..1.
Color over(const Color& top, const Color& bottom) {
    const double a = top.alpha + bottom.alpha * (1 - top.alpha);
    const auto mix = [&](double t, double b) {
        return (t * top.alpha + b * bottom.alpha * (1 - top.alpha)) / a;
    };
    return Color{mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue),
                 a};
}

void expectNear(QRgb pixel, const Color& expected, const char* where) {
    const QColor actual = QColor::fromRgba(pixel);
    SCOPED_TRACE(where);
    EXPECT_NEAR(actual.alphaF(), expected.alpha, 0.02);
    EXPECT_NEAR(actual.redF(), expected.red, 0.03);
    EXPECT_NEAR(actual.greenF(), expected.green, 0.03);
    EXPECT_NEAR(actual.blueF(), expected.blue, 0.03);
}

class SwitcherPanelTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        OverlayThemeCache::purge();
    }
    void TearDown() override { OverlayThemeCache::purge(); }

    ScopedInstall<SystemAppearance> system_{std::make_shared<StandardSystemAppearance>()};
};

TEST_F(SwitcherPanelTest, IsAnUnmanagedFramelessToolWindowThatCanBecomeKey) {
    SwitcherPanel panel(Size{400, 300}, Style{Style::nonactivatingPanel});
    const Qt::WindowFlags flags = panel.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // No window manager stands between the opening and the map; focus is
    // still not refused, for the search field.
    EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel.canBecomeKeyWindow());
    EXPECT_FALSE(panel.isOrderedIn());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.size(), QSize(400, 300));
    EXPECT_EQ(panel.materialView()->geometry(), QRect(0, 0, 400, 300));
}

TEST_F(SwitcherPanelTest, ShowsWithoutActivatingAndBecomesKeyWhenAsked) {
    SwitcherPanel panel(Size{400, 300}, Style{Style::nonactivatingPanel});
    panel.orderFrontRegardless();
    settle();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isOrderedIn());
    // The offscreen platform activates every window it shows, so that the
    // window system is asked not to is all that can be seen here (the X11
    // tests see the window manager's answer).
    ASSERT_NE(panel.windowHandle(), nullptr);
    EXPECT_TRUE(panel.windowHandle()->property("_q_showWithoutActivating").toBool());

    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    settle();
    ASSERT_TRUE(other.isActiveWindow());
    EXPECT_FALSE(panel.isKeyWindow());

    panel.makeKeyWindow();
    settle();
    EXPECT_TRUE(panel.isKeyWindow());
    EXPECT_FALSE(other.isActiveWindow());

    panel.orderOut();
    settle();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panel.isKeyWindow());
}

TEST_F(SwitcherPanelTest, StyleMasksNeverMakeItResizable) {
    struct Case {
        std::uint64_t bits;
        bool frameless;
        bool showsWithoutActivating;
    };
    const Case cases[] = {
        {Style::nonactivatingPanel | Style::resizable, true, true},
        {Style::resizable, true, false},
        {Style::titled | Style::closable | Style::resizable, false, false},
        {Style::titled | Style::nonactivatingPanel, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        SwitcherPanel panel(Size{400, 300}, Style{Style::nonactivatingPanel});
        panel.setStyleMask(Style{c.bits});
        EXPECT_EQ(panel.styleMask().bits, c.bits & ~Style::resizable);
        EXPECT_EQ(panel.windowFlags().testFlag(Qt::FramelessWindowHint), c.frameless);
        // Only a titled panel has a window manager to draw its title bar.
        EXPECT_EQ(panel.windowFlags().testFlag(Qt::X11BypassWindowManagerHint), c.frameless);
        EXPECT_EQ(panel.windowFlags().testFlag(Qt::WindowCloseButtonHint),
                  (c.bits & Style::closable) != 0);
        EXPECT_EQ(panel.testAttribute(Qt::WA_ShowWithoutActivating), c.showsWithoutActivating);
        // The window system is told the size is fixed, at every frame.
        panel.setFrame(Rect{10, 10, 500, 320}, false);
        EXPECT_EQ(panel.minimumSize(), QSize(500, 320));
        EXPECT_EQ(panel.maximumSize(), QSize(500, 320));
    }
    SwitcherPanel created(Size{400, 300}, Style{Style::resizable | Style::nonactivatingPanel});
    EXPECT_EQ(created.styleMask().bits, Style::nonactivatingPanel);
}

TEST_F(SwitcherPanelTest, FramesAreYUpScreenCoordinates) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect primary = screen->geometry();
    SwitcherPanel panel(Size{400, 300}, Style{Style::nonactivatingPanel});
    // 40 points above the bottom of the primary screen, 30 from its left.
    panel.setFrame(Rect{30, 40, 500, 320}, true);
    EXPECT_EQ(panel.geometry(),
              QRect(primary.x() + 30, primary.y() + primary.height() - 40 - 320, 500, 320));
    EXPECT_EQ(panel.frame(), (Rect{30, 40, 500, 320}));
    EXPECT_EQ(panel.materialView()->size(), QSize(500, 320));
}

TEST_F(SwitcherPanelTest, AnInvisiblePanelStaysUnmappedUntilItHasAlpha) {
    SwitcherPanel panel(Size{400, 300}, Style{Style::nonactivatingPanel});
    panel.setAlphaValue(0);
    panel.setIgnoresMouseEvents(true);
    panel.orderFrontRegardless();
    settle();
    EXPECT_TRUE(panel.isOrderedIn());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowTransparentForInput));

    panel.setAlphaValue(1);
    settle();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_DOUBLE_EQ(panel.windowOpacity(), 1.0);
    // Taking the pointer again changes the window's flags; it stays shown.
    panel.setIgnoresMouseEvents(false);
    settle();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_FALSE(panel.testAttribute(Qt::WA_TransparentForMouseEvents));

    panel.orderOut();
    panel.setAlphaValue(0.5);
    settle();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(SwitcherPanelTest, AForcedAppearanceReachesTheBackdrop) {
    SwitcherPanel panel(Size{200, 120}, Style{Style::nonactivatingPanel});
    auto* wash = new PanelLuminanceWashView(panel.materialView());
    wash->setGeometry(panel.materialView()->rect());
    const bool applicationIsDark = QtSystemAppearance::paletteIsDark(QApplication::palette());

    panel.setAppearance(applicationIsDark ? AppearanceName::aqua : AppearanceName::darkAqua);
    EXPECT_NE(QtSystemAppearance::paletteIsDark(wash->palette()), applicationIsDark);
    EXPECT_NE(QtSystemAppearance::paletteIsDark(panel.materialView()->palette()),
              applicationIsDark);

    panel.setAppearance(std::nullopt);
    EXPECT_EQ(QtSystemAppearance::paletteIsDark(wash->palette()), applicationIsDark);
    EXPECT_EQ(panel.appearance(), std::nullopt);
}

TEST_F(SwitcherPanelTest, DrawsMaterialAndWashInsideRoundedCorners) {
    SwitcherPanel panel(Size{300, 200}, Style{Style::nonactivatingPanel});
    panel.setAppearance(AppearanceName::darkAqua);
    auto* wash = new PanelLuminanceWashView(panel.materialView());
    wash->setGeometry(panel.materialView()->rect());
    OverlayAppearanceEnvironment dark;
    dark.isDark = true;
    wash->setEnvironment(dark);

    const QImage image = rendered(panel);
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "the corner is cut away";
    EXPECT_EQ(qAlpha(image.pixel(298, 198)), 0);
    const OverlayThemeTokens tokens = OverlayThemeTokens::mist(dark);
    const Color expected = over(tokens.wash.withAlpha(tokens.washOpacity),
                                PanelMaterialView::materialColor(true, false));
    expectNear(image.pixel(150, 100), expected, "centre");
    expectNear(image.pixel(150, 2), expected, "top edge between the corners");
}

TEST(PanelMaterialViewTest, MakesItsRoundedMaskOncePerSize) {
    ensureQtApplication();
    PanelMaterialView view;
    view.resize(0, 0);
    view.updateMaskImage();
    EXPECT_TRUE(view.maskImage().isNull()) << "no mask for an empty view";
    EXPECT_EQ(view.maskSize(), (Size{0, 0}));

    // A hidden view is laid out by its owner, as the panel does.
    view.resize(200, 100);
    view.updateMaskImage();
    const qint64 first = view.maskImage().cacheKey();
    ASSERT_FALSE(view.maskImage().isNull());
    view.updateMaskImage();
    view.updateMaskImage();
    EXPECT_EQ(view.maskImage().cacheKey(), first) << "same size, same mask";

    view.resize(320, 180);
    view.updateMaskImage();
    EXPECT_NE(view.maskImage().cacheKey(), first);
    EXPECT_EQ(view.maskSize(), (Size{320, 180}));
    const QImage mask = view.maskImage().toImage();
    ASSERT_EQ(mask.size(), QSize(320, 180));
    const auto set = [&](int x, int y) { return mask.pixelIndex(x, y) == 1; };
    // A radius of 28: (7, 7) lies outside the corner's arc, (10, 10) inside.
    for (const auto& [x, y] : {std::pair{7, 7}, {312, 7}, {7, 172}, {312, 172}}) {
        EXPECT_FALSE(set(x, y)) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{10, 10}, {309, 10}, {10, 169}, {309, 169}}) {
        EXPECT_TRUE(set(x, y)) << x << "," << y;
    }
    EXPECT_TRUE(set(160, 0));
    EXPECT_TRUE(set(0, 90));
}

}  // namespace
}  // namespace vorsett
