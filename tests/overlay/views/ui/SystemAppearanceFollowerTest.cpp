// The list view follows changes of the system appearance that reach it only
// as the port's change notices (a Linux desktop changes no palette for them).

#include "overlay/views/ui/SystemAppearanceFollower.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "overlay/theme/ColorArithmetic.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/views/ui/ListSampleFixture.h"
#include "overlay/views/ui/OverlayChromeView.h"
#include "overlay/views/ui/SwitcherContentView.h"
#include "platform/EnvironmentSystemAppearance.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

// A plain desktop behind the panel, painted rather than set in the palette,
// so that nothing above it forces an appearance.
class Backdrop : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), toQColor(plainDesktop));
    }
};

class SystemAppearanceFollowerTest : public ListSampleTest<> {
  protected:
    void SetUp() override {
        ListSampleTest::SetUp();
        system_ = std::make_shared<EnvironmentSystemAppearance>(
            EnvironmentSystemAppearance::Configuration{});
        install_ = std::make_unique<ScopedInstall<SystemAppearance>>(system_);
    }
    void TearDown() override {
        install_.reset();
        ListSampleTest::TearDown();
    }

    std::shared_ptr<EnvironmentSystemAppearance> system_;
    std::unique_ptr<ScopedInstall<SystemAppearance>> install_;
};

TEST_F(SystemAppearanceFollowerTest, OneCallForEachChangeTheViewCanSee) {
    QWidget view;
    int calls = 0;
    std::unique_ptr<SystemAppearanceFollower> follower;
    world_->onMain([&] {
        follower = std::make_unique<SystemAppearanceFollower>(&view, [&] { ++calls; });
        system_->setPrefersDark(true);
    });
    EXPECT_EQ(calls, 1);

    // Increase contrast sends two notices (options, then colours of the
    // high-contrast appearance); the view refreshes once.
    world_->onMain([&] { system_->setDisplayOptions({true, false, false}); });
    EXPECT_EQ(calls, 2);

    // The same state again sends nothing; a change made on another queue
    // reaches the follower on the main queue, not on the queue that made it.
    world_->onMain([&] { system_->setPrefersDark(true); });
    EXPECT_EQ(calls, 2);
    const auto settingsQueue = runtime().makeQueue("test.appearance", QualityOfService::utility);
    int callsRightAfterTheChange = -1;
    world_->onMain([&] {
        settingsQueue->async([&] {
            system_->setPrefersDark(false);
            callsRightAfterTheChange = calls;
        });
    });
    EXPECT_EQ(callsRightAfterTheChange, 2) << "not before the main queue runs";
    EXPECT_EQ(calls, 3);

    // Once the follower is gone nothing is called.
    world_->onMain([&] {
        follower.reset();
        system_->setPrefersDark(true);
    });
    EXPECT_EQ(calls, 3);
}

TEST_F(SystemAppearanceFollowerTest, ForcedPaletteDecidesElseTheSystem) {
    world_->onMain([&] {
        QWidget parent;
        QWidget* child = new QWidget(&parent);
        EXPECT_EQ(effectiveAppearance(*child), AppearanceName::aqua);
        system_->setPrefersDark(true);
        EXPECT_EQ(effectiveAppearance(*child), AppearanceName::darkAqua);
        EXPECT_TRUE(effectiveEnvironment(*child).isDark);

        // A window that forces the light appearance keeps it for its views.
        QPalette light = parent.palette();
        light.setColor(QPalette::Window, QColor(236, 236, 236));
        parent.setPalette(light);
        EXPECT_EQ(effectiveAppearance(*child), AppearanceName::aqua);
    });
}

TEST_F(SystemAppearanceFollowerTest, ListViewRedrawsInTheNewAppearance) {
    SwitcherContentViewModel model;
    world_->onMain([&] {
        model = world_->workdayModel(OverlayTheme::mist, Density::comfortable, false, true);
    });
    // The view follows the system instead of a fixed environment.
    model.appearanceEnvironment.reset();
    const OverlayLayout layout = model.overlayLayout();
    const Size size = layout.panelSize();
    const Rect sheet = layout.sheetRegionFrame();
    // Between the sheet's left edge and the preview column, below the rows'
    // tab: nothing but the sheet is drawn there.
    const Point probe{sheet.minX() + 4, sheet.maxY() - 4};

    auto sheetColor = [&](AppearanceName name) {
        const OverlayThemeTokens tokens = OverlayThemeCache::tokens(
            OverlayTheme::mist, OverlayAppearanceEnvironment::forAppearance(name, *system_));
        return compositedColor(tokens.sheet, plainDesktop);
    };
    ASSERT_FALSE(near(sheetColor(AppearanceName::aqua), sheetColor(AppearanceName::darkAqua), 0.1));

    QImage before;
    QImage after;
    bool chromeIsDark = false;
    world_->onMain([&] {
        Backdrop panel;
        panel.resize(static_cast<int>(size.width), static_cast<int>(size.height));
        auto* view = new SwitcherContentView(&panel);
        view->resize(panel.size());
        view->setIconImages([this](const IconHandle& icon) { return world_->icons().image(icon); });
        view->apply(model, true);
        before = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // No new model arrives: the notice alone must bring the change.
        system_->setPrefersDark(true);
        after = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
        chromeIsDark = view->chromeView()->tokens() &&
                       *view->chromeView()->tokens() ==
                           OverlayThemeCache::tokens(OverlayTheme::mist,
                                                     OverlayAppearanceEnvironment::forAppearance(
                                                         AppearanceName::darkAqua, *system_));
    });
    const Color light = pixelAt(before, probe.x, probe.y);
    const Color dark = pixelAt(after, probe.x, probe.y);
    EXPECT_TRUE(near(light, sheetColor(AppearanceName::aqua), 4.0 / 255))
        << "before " << describe(light) << ", sheet " << describe(sheetColor(AppearanceName::aqua));
    EXPECT_TRUE(near(dark, sheetColor(AppearanceName::darkAqua), 4.0 / 255))
        << "after " << describe(dark) << ", sheet "
        << describe(sheetColor(AppearanceName::darkAqua));
    EXPECT_TRUE(chromeIsDark) << "the header and search bar follow too";
}

}  // namespace
}  // namespace vorsett
