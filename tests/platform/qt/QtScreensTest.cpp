#include "platform/qt/QtScreens.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

TEST(QtScreensTest, DescribesThePrimaryScreenAtTheOrigin) {
    ensureQtApplication();
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);

    QtScreens screens;
    std::vector<Screen> all = screens.screens();
    ASSERT_EQ(all.size(), static_cast<size_t>(QGuiApplication::screens().size()));
    const Screen& first = all.front();
    EXPECT_EQ(first.name, primary->name().toStdString());
    EXPECT_EQ(first.frame, (Rect{0, 0, static_cast<double>(primary->geometry().width()),
                                 static_cast<double>(primary->geometry().height())}));
    EXPECT_EQ(first.backingScaleFactor, primary->devicePixelRatio());
    // The visible frame lies within the frame.
    EXPECT_EQ(first.frame.intersection(first.visibleFrame), first.visibleFrame);
    // A display number that stays the same for the same screen; none for a
    // screen without a name (the offscreen platform's).
    EXPECT_EQ(first.displayIdentifier.has_value(), !primary->name().isEmpty());
    EXPECT_EQ(screens.screens().front().displayIdentifier, first.displayIdentifier);

    // With no focused window the primary screen is the main one.
    ASSERT_TRUE(screens.mainScreen());
    EXPECT_EQ(*screens.mainScreen(), first);
}

TEST(QtScreensTest, ConvertsAScreenAgainstAnyPrimaryGeometry) {
    ensureQtApplication();
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const QRect geometry = primary->geometry();
    // Seen from a primary screen that sits right above this one's top edge,
    // this screen lies entirely below the y-up origin.
    const QRect above(geometry.x(), geometry.y() - 500, 700, 500);
    Screen screen = QtScreens::screenOf(*primary, above);
    EXPECT_EQ(screen.frame, (Rect{0, -static_cast<double>(geometry.height()),
                                  static_cast<double>(geometry.width()),
                                  static_cast<double>(geometry.height())}));
}

}  // namespace
}  // namespace vorsett
