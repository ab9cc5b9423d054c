#include "platform/qt/QtSystemAppearance.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/StandardSystemAppearance.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(40, 40, 44));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::WindowText, QColor(240, 240, 240));
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    return palette;
}

// Sets the application palette for one test and puts the old one back.
class PaletteScope {
  public:
    explicit PaletteScope(const QPalette& palette) : saved_(QGuiApplication::palette()) {
        QGuiApplication::setPalette(palette);
    }
    ~PaletteScope() { QGuiApplication::setPalette(saved_); }

  private:
    QPalette saved_;
};

TEST(QtSystemAppearanceTest, FollowsTheApplicationPalette) {
    ensureQtApplication();
    PaletteScope scope(darkPalette());
    QtSystemAppearance system(AccessibilityDisplayOptions{false, true, false});
    EXPECT_EQ(system.currentAppearance(), AppearanceName::darkAqua);
    EXPECT_TRUE(system.displayOptions().reduceTransparency);

    SystemColors current = system.currentColors();
    EXPECT_EQ(current.windowBackground, Color::rgb8(40, 40, 44));
    EXPECT_EQ(current.selectedContentBackground, Color::rgb8(10, 132, 255));
    EXPECT_EQ(current.label, Color::rgb8(240, 240, 240, 0.85));
    EXPECT_EQ(system.colors(AppearanceName::darkAqua), current);
    // The other plain appearance comes from the standard palette.
    EXPECT_EQ(system.colors(AppearanceName::aqua), StandardSystemAppearance::lightColors());
    EXPECT_FALSE(system.colors(AppearanceName::accessibilityHighContrastDarkAqua));
}

TEST(QtSystemAppearanceTest, TellsLightPalettes) {
    ensureQtApplication();
    QPalette light;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    EXPECT_FALSE(QtSystemAppearance::paletteIsDark(light));
    EXPECT_TRUE(QtSystemAppearance::paletteIsDark(darkPalette()));
    PaletteScope scope(light);
    EXPECT_EQ(QtSystemAppearance().currentAppearance(), AppearanceName::aqua);
}

}  // namespace
}  // namespace vorsett
