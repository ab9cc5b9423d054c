#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "overlay/theme/ColorArithmetic.h"
#include "overlay/theme/MistControlStyle.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/theme/ui/MistBackgroundView.h"
#include "overlay/theme/ui/MistBadge.h"
#include "overlay/theme/ui/MistFillView.h"
#include "overlay/theme/ui/MistFocusRing.h"
#include "overlay/theme/ui/MistStartButton.h"
#include "overlay/theme/ui/MistSwitch.h"
#include "overlay/theme/ui/MistVerbButton.h"
#include "overlay/theme/ui/PanelLuminanceWashView.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "support/ColorProbes.h"

namespace vorsett {
namespace {

class MistControlsTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        OverlaySymbolImages::purge();
        OverlayThemeCache::purge();
    }
    void TearDown() override { OverlaySymbolImages::purge(); }

    void enter(QWidget& w) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&w, &event);
    }
    void leave(QWidget& w) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&w, &event);
    }
    void mouse(QWidget& w, QEvent::Type type) {
        QMouseEvent event(type, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    }

    OverlayThemeTokens light_ = OverlayThemeTokens::mist(OverlayAppearanceEnvironment{});
    ScopedInstall<SymbolImageSource> symbols_{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system_{std::make_shared<StandardSystemAppearance>()};
};

TEST_F(MistControlsTest, ButtonsWithoutTokensChangeNothing) {
    MistVerbButton button("Open", std::nullopt);
    enter(button);
    button.setEnabled(false);
    EXPECT_FALSE(button.layerBackground());
    EXPECT_EQ(button.alphaValue(), 1);
}

TEST_F(MistControlsTest, VerbButtonFollowsThePointer) {
    MistVerbButton button("Open", std::nullopt);
    button.resize(button.sizeHint());
    button.setTokens(light_);
    EXPECT_EQ(button.layerBackground(), light_.controlFill);
    EXPECT_EQ(button.layerBorderWidth(), light_.controlBorderWidth);
    EXPECT_EQ(button.sizeHint().height(), 26);
    EXPECT_EQ(button.sizeHint().width(), static_cast<int>(std::ceil(button.titleWidth())) + 24);

    enter(button);
    EXPECT_EQ(button.layerBackground(), light_.controlHoverFill);
    EXPECT_EQ(button.titleRuns()[0].color, light_.controlHoverText.primary);

    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    mouse(button, QEvent::MouseButtonPress);
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(button.layerBackground(), light_.controlPressedFill);
    mouse(button, QEvent::MouseButtonRelease);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(clicks, 1);

    // Disabled: the resting fill and dimmed, though the texts still follow the pointer.
    button.setEnabled(false);
    EXPECT_EQ(button.layerBackground(), light_.controlFill);
    EXPECT_EQ(button.alphaValue(), 0.45);
    EXPECT_EQ(button.titleRuns()[0].color, light_.controlHoverText.primary);
    leave(button);
    EXPECT_EQ(button.titleRuns()[0].color, light_.controlText.primary);
}

TEST_F(MistControlsTest, VerbButtonSymbolFollowsTheLabelOnlyWhenItExists) {
    MistVerbButton withSymbol("Open", std::string("arrow.up.right"));
    withSymbol.setTokens(light_);
    ASSERT_EQ(withSymbol.titleRuns().size(), 3u);
    EXPECT_EQ(withSymbol.titleRuns()[1].text, "  ");
    EXPECT_FALSE(withSymbol.titleRuns()[2].image.isNull());

    MistVerbButton missing("Open", std::string("no.such.symbol"));
    missing.setTokens(light_);
    EXPECT_EQ(missing.titleRuns().size(), 1u);
}

TEST_F(MistControlsTest, StartButtonShowsTheReturnSymbolWhenDefault) {
    MistStartButton plain("Continue", false);
    plain.setTokens(light_);
    EXPECT_EQ(plain.titleRuns().size(), 1u);
    EXPECT_EQ(plain.layerBorderWidth(), 1);
    EXPECT_EQ(plain.layerBorderColor(), light_.hairline);
    EXPECT_EQ(plain.sizeHint().height(), 38);
    EXPECT_TRUE(plain.shortcut().isEmpty());

    MistStartButton main("Start", true);
    main.setTokens(light_);
    ASSERT_EQ(main.titleRuns().size(), 3u);
    EXPECT_EQ(main.titleRuns()[2].text, QString(QChar(0x21A9)));
    EXPECT_EQ(main.titleRuns()[2].color, light_.keyboardShortcutText);
    EXPECT_EQ(main.shortcut(), QKeySequence(Qt::Key_Return));
    main.setEnabled(false);
    EXPECT_EQ(main.titleRuns()[2].color, light_.tertiaryText);
}

TEST_F(MistControlsTest, SwitchDrawsItsStateWithTokensOnly) {
    MistSwitch toggle("Launch at login");
    toggle.resize(toggle.sizeHint());
    EXPECT_EQ(toggle.accessibleName(), "Launch at login");
    // The track, 32 by 18, sits within the room kept for the focus ring.
    const int m = MistSwitch::focusMargin;
    QImage bare = toggle.grab().toImage();
    EXPECT_EQ(qAlpha(bare.pixel(m + 16, m + 9)), 0);

    toggle.setTokens(light_);
    toggle.setChecked(true);
    QImage on = toggle.grab().toImage();
    EXPECT_EQ(on.pixel(m + 6, m + 9), toQColor(light_.accentText).rgba());
    EXPECT_EQ(on.pixel(m + 23, m + 9), qRgb(255, 255, 255)) << "the knob sits at the right";
}

// A keyboard user sees where the focus is: a ring in the palette's highlight
// colour on the focused control, gone when the focus moves on. A disabled
// control is drawn dimmed.
TEST_F(MistControlsTest, SwitchAndVerbButtonShowKeyboardFocusAndTheDisabledState) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* toggle = new MistSwitch("Previews of visited tabs");
    auto* button = new MistVerbButton("Open Settings", std::nullopt);
    auto* elsewhere = new MistVerbButton("Elsewhere", std::nullopt);
    for (QWidget* control : std::initializer_list<QWidget*>{toggle, button, elsewhere}) {
        layout->addWidget(control);
    }
    toggle->setTokens(light_);
    toggle->setChecked(true);
    button->setTokens(light_);
    elsewhere->setTokens(light_);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }));
    // The window hands its first control the focus when it is activated.
    elsewhere->setFocus(Qt::TabFocusReason);

    struct Case {
        const char* name;
        QWidget* control;
        QPoint ring;  // a point of the ring, at the middle of the left edge
        QPoint fill;  // a point of the track or the button's fill
    };
    for (const Case& c :
         {Case{"switch", toggle, QPoint(1, toggle->height() / 2), QPoint(9, toggle->height() / 2)},
          Case{"verb button", button, QPoint(1, button->height() / 2),
               QPoint(button->width() - 4, button->height() / 2)}}) {
        SCOPED_TRACE(c.name);
        const QImage resting = c.control->grab().toImage();
        c.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.control->hasFocus());
        const QImage focused = c.control->grab().toImage();
        EXPECT_NE(focused.pixel(c.ring), resting.pixel(c.ring));
        // The desktop's highlight, deepened until it stands out from the
        // window.
        EXPECT_TRUE(
            test::near(fromQColor(focused.pixelColor(c.ring)), mistFocusRingColor(*c.control)))
            << test::describe(fromQColor(focused.pixelColor(c.ring)));
        EXPECT_GE(contrastRatio(fromQColor(focused.pixelColor(c.ring)),
                                fromQColor(window.palette().color(QPalette::Window))),
                  3.0);
        elsewhere->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(c.control->grab().toImage(), resting) << "the ring goes with the focus";

        c.control->setEnabled(false);
        const QImage disabled = c.control->grab().toImage();
        EXPECT_LT(qAlpha(disabled.pixel(c.fill)), qAlpha(resting.pixel(c.fill)) * 0.6)
            << "dimmed while disabled";
        c.control->setEnabled(true);
    }
}

TEST_F(MistControlsTest, BadgesPlaceTheirLabelByStyle) {
    MistBadge badge;
    badge.label()->setText("Allowed");
    badge.style = MistBadge::Style::allowed;
    badge.setTokens(light_);
    badge.resize(badge.sizeHint());
    EXPECT_EQ(badge.background(), Color::clear());
    EXPECT_FALSE(badge.checkmark()->isHidden());
    EXPECT_EQ(badge.label()->x(), 16);
    EXPECT_EQ(badge.height(), 20);

    badge.style = MistBadge::Style::required;
    badge.updateAppearance();
    EXPECT_TRUE(badge.checkmark()->isHidden());
    EXPECT_EQ(badge.label()->x(), 7);
    EXPECT_EQ(badge.background(),
              mistBadgeStyleColor(MistBadgeStyle::required, false).withAlpha(0.1));
}

TEST_F(MistControlsTest, BackgroundWashAndFills) {
    MistBackgroundView background;
    background.resize(200, 100);
    background.show();
    int changes = 0;
    background.appearanceDidChange = [&] { ++changes; };
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    background.setPalette(dark);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(background.wash()->geometry(), QRect(0, 0, 200, 100));
    EXPECT_EQ(background.wash()->theme(), OverlayTheme::mist);

    MistFillView fill(12.0, std::nullopt);
    EXPECT_EQ(fill.maximumWidth(), 12);
    fill.setColor(Color::rgb8(1, 2, 3));
    fill.resize(12, 10);
    EXPECT_EQ(fill.grab().toImage().pixel(5, 5), qRgb(1, 2, 3));

    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(10, 0, 10, 0);
    auto* row = new MistFillView(40.0, 10.0);
    layout->addWidget(row, 0, Qt::AlignLeft);
    pinFullWidth({row}, layout);
    host.resize(300, 100);
    layout->activate();
    EXPECT_EQ(row->width(), 280);
}

}  // namespace
}  // namespace vorsett
