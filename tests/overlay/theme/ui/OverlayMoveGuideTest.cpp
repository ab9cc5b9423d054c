#include "overlay/theme/ui/OverlayMoveGuide.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

// Whether any pixel of the rectangle is drawn on.
bool inked(const QImage& image, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                return true;
            }
        }
    }
    return false;
}

TEST(OverlayMoveGuideTest, DrawsTheCentreLinesAroundThePanel) {
    ensureQtApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect full = screen->geometry();
    const double w = full.width();
    const double h = full.height();

    OverlayMoveGuide guide(5);
    EXPECT_EQ(guide.level(), 4);
    EXPECT_TRUE(guide.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(guide.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    // A 300 x 200 panel at the centre of the screen (y up).
    const Rect panel{w / 2 - 150, h / 2 - 100, 300, 200};
    guide.show(screen, panel, true);
    EXPECT_TRUE(guide.isVisible());
    EXPECT_EQ(guide.geometry(), full);
    EXPECT_EQ(guide.lineOpacity(), 0.95);
    ASSERT_EQ(guide.segments().size(), 4u);

    QImage image = guide.grab().toImage();
    const int cx = static_cast<int>(w / 2);
    const int cy = static_cast<int>(h / 2);
    // The vertical line above and below the panel, the horizontal one beside it.
    EXPECT_TRUE(inked(image, QRect(cx - 2, 10, 4, 30)));
    EXPECT_TRUE(inked(image, QRect(cx - 2, static_cast<int>(h) - 40, 4, 30)));
    EXPECT_TRUE(inked(image, QRect(10, cy - 2, 30, 4)));
    // Nothing inside the gap around the panel.
    EXPECT_FALSE(inked(image, QRect(cx - 140, cy - 90, 280, 180)));

    guide.show(screen, Rect{panel.origin.x, panel.origin.y + 50, 300, 200}, false);
    EXPECT_EQ(guide.lineOpacity(), 0.5);
    guide.hide();
    EXPECT_FALSE(guide.isVisible());
}

}  // namespace
}  // namespace vorsett
