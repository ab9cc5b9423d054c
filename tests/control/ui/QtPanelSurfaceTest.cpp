#include "control/ui/QtPanelSurface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include "control/ui/PanelMaterialView.h"
#include "control/ui/QtKeyEvents.h"
#include "control/ui/QtOverlayEventMonitors.h"
#include "control/ui/QtOverlayMenu.h"
#include "control/ui/SwitcherPanel.h"
#include "overlay/theme/OverlayLayout.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/theme/ui/OverlaySurfaceLayerView.h"
#include "overlay/theme/ui/OverlayTargetLiftView.h"
#include "overlay/theme/ui/PanelLuminanceWashView.h"
#include "overlay/views/ui/SwitcherContentPointerEvents.h"
#include "overlay/views/ui/SwitcherContentView.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/Strings.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/QtTextMeasurer.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "support/PaintCounter.h"
#include "support/SessionWindows.h"

namespace vorsett {
namespace {

using test::settle;

using test::window;

class QtPanelSurfaceTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        OverlaySymbolImages::purge();
        OverlayThemeCache::purge();
    }
    void TearDown() override {
        onMain([&] { surface_.reset(); });
        OverlaySymbolImages::purge();
        OverlayThemeCache::purge();
    }

    // Runs `work` as the main queue does in the program.
    void onMain(const std::function<void()>& work) {
        runtime_->mainQueue()->async(work);
        runtime_->runUntilIdle();
    }

    QtPanelSurface& make(Size size = Size{972, 588}) {
        onMain([&] {
            std::shared_ptr<PanelSurface> made = factory_.makePanelSurface(false, size);
            surface_ = std::static_pointer_cast<QtPanelSurface>(made);
        });
        return *surface_;
    }

    SwitcherContentViewModel model() const {
        SwitcherContentViewModel m;
        m.density = Density::compact;
        m.geometry.listWidth = 420;
        m.geometry.previewWidth = 396;
        m.geometry.rowCount = 9;
        m.targets = {makeWindowTarget(window(1, 1, "Quarterly report.odt", "Writer", "org.writer")),
                     makeWindowTarget(window(2, 2, "~/src — shell", "Terminal", "org.terminal")),
                     makeWindowTarget(window(3, 3, "Inbox", "Mail", "org.mail"))};
        m.selectedIndex = 1;
        m.overlaySearchShortcut = KeyboardShortcut(1, ModifierFlags::command, "S");
        OverlayAppearanceEnvironment dark;
        dark.isDark = true;
        m.appearanceEnvironment = dark;
        return m;
    }

    std::shared_ptr<VirtualRuntime> runtime_ = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime_{runtime_};
    ScopedInstall<TextMeasurer> measurer_{std::make_shared<QtTextMeasurer>()};
    ScopedInstall<SymbolImageSource> symbols_{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system_{std::make_shared<StandardSystemAppearance>()};
    ScopedInstall<AccessibilityAnnouncer> announcer_{
        std::make_shared<RecordingAccessibilityAnnouncer>()};
    QtPanelSurfaceFactory factory_;
    std::shared_ptr<QtPanelSurface> surface_;
};

TEST_F(QtPanelSurfaceTest, StacksWashSurfacesAndContentViewInTheBackdrop) {
    QtPanelSurface& surface = make();
    SwitcherPanel& panel = surface.panel();
    EXPECT_EQ(panel.size(), QSize(972, 588));
    EXPECT_EQ(panel.level(), PanelSurface::windowLevel);
    EXPECT_EQ(panel.styleMask().bits, SwitcherPanel::StyleMask::nonactivatingPanel);
    EXPECT_EQ(panel.windowTitle().toStdString(), localizedString("switcher_window_title"));
    EXPECT_FALSE(panel.isVisible());

    // Bottom to top: wash, the list's two surfaces, the content view.
    const QObjectList& children = panel.materialView()->children();
    std::vector<QObject*> widgets;
    for (QObject* child : children) {
        if (child->isWidgetType()) {
            widgets.push_back(child);
        }
    }
    ASSERT_EQ(widgets.size(), 4u);
    EXPECT_EQ(widgets[0], &surface.wash());
    EXPECT_EQ(widgets[3], &surface.view());
    const std::set<QObject*> middle{widgets[1], widgets[2]};
    EXPECT_EQ(middle, (std::set<QObject*>{surface.view().scopeListSurfaceView(),
                                          surface.view().targetLiftView()}));

    // All fill the backdrop and follow its size, also while hidden.
    onMain([&] { surface.setFrame(Rect{100, 100, 800, 500}); });
    EXPECT_EQ(panel.materialView()->geometry(), QRect(0, 0, 800, 500));
    EXPECT_EQ(surface.wash().geometry(), QRect(0, 0, 800, 500));
    EXPECT_EQ(surface.view().geometry(), QRect(0, 0, 800, 500));
    EXPECT_EQ(panel.materialView()->maskSize(), (Size{800, 500}));
    EXPECT_EQ(surface.frame(), (Rect{100, 100, 800, 500}));
}

TEST_F(QtPanelSurfaceTest, OrdersInAndOutAndReportsItsScreenAndNumber) {
    QtPanelSurface& surface = make();
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    onMain([&] {
        surface.setFrame(Rect{20, 20, 600, 400});
        surface.setAlpha(0);
        surface.setIgnoresMouseEvents(true);
        surface.orderFrontRegardless();
        // Ordered in although nothing shows yet.
        EXPECT_TRUE(surface.isVisible());
        EXPECT_FALSE(surface.panel().isVisible());
        surface.setAlpha(1);
        surface.setIgnoresMouseEvents(false);
        EXPECT_TRUE(surface.panel().isVisible());
        EXPECT_NE(surface.windowNumber(), 0);
        EXPECT_EQ(surface.windowNumber(),
                  static_cast<std::int64_t>(surface.panel().windowHandle()->winId()));
        std::optional<Screen> screen = surface.screen();
        ASSERT_TRUE(screen.has_value());
        EXPECT_EQ(screen->name, primary->name().toStdString());
        surface.orderOut();
        EXPECT_FALSE(surface.isVisible());
        EXPECT_FALSE(surface.panel().isVisible());
        // Far off every screen, the panel has none.
        surface.setFrame(Rect{-50000, -50000, 600, 400});
        EXPECT_FALSE(surface.screen().has_value());
    });
}

TEST_F(QtPanelSurfaceTest, ForwardsTheContentViewsCallbacksAndTheWash) {
    QtPanelSurface& surface = make();
    std::vector<std::string> events;
    onMain([&] {
        surface.setHoverDidChange([&](std::optional<std::int64_t> index) {
            events.push_back("hover:" + (index ? std::to_string(*index) : std::string("none")));
        });
        surface.setWindowDidClick(
            [&](std::int64_t i) { events.push_back("click:" + std::to_string(i)); });
        surface.setMenuDidClick(
            [&](Rect r) { events.push_back("menu:" + std::to_string(int(r.width()))); });
        surface.setSearchDidChange([&](std::string text) { events.push_back("search:" + text); });
        surface.setOverlayDragDidChange(
            [&](Size s) { events.push_back("drag:" + std::to_string(int(s.height))); });
        surface.setCancelDidRequest([&] { events.push_back("cancel"); });
    });
    SwitcherContentView& view = surface.view();
    view.hoverDidChange(2);
    view.hoverDidChange(std::nullopt);
    view.windowDidClick(1);
    view.menuDidClick(Rect{0, 0, 24, 24});
    view.searchDidChange("te");
    view.overlayDragDidChange(Size{0, -12});
    view.cancelDidRequest();
    EXPECT_EQ(events, (std::vector<std::string>{"hover:2", "hover:none", "click:1", "menu:24",
                                                "search:te", "drag:-12", "cancel"}));

    OverlayAppearanceEnvironment dark;
    dark.isDark = true;
    onMain([&] {
        surface.setWashTheme(OverlayTheme::native);
        surface.setWashEnvironment(dark);
    });
    EXPECT_EQ(surface.wash().theme(), OverlayTheme::native);
    EXPECT_EQ(surface.wash().environment(), dark);
}

TEST_F(QtPanelSurfaceTest, DrawsAPresentedOverlayInsideRoundedCorners) {
    QtPanelSurface& surface = make();
    const SwitcherContentViewModel m = model();
    const Size size = m.overlayLayout().panelSize();
    OverlayAppearanceEnvironment dark;
    dark.isDark = true;
    onMain([&] {
        surface.setAppearance(AppSettings::OverlayAppearance::dark);
        surface.setFrame(Rect{40, 40, size.width, size.height});
        surface.setWashEnvironment(dark);
        surface.apply(std::make_shared<const SwitcherContentViewModel>(m), true);
        surface.orderFrontRegardless();
    });
    settle();
    QImage image(surface.panel().size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    surface.panel().render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const char* out = std::getenv("VORSETT_PANEL_PNG");
    if (out != nullptr) {
        image.save(QString::fromUtf8(out));
    }
    const int w = image.width();
    const int h = image.height();
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(w - 2, h - 2)), 0);
    // Inside, the backdrop covers everything: nothing shows through unmixed.
    EXPECT_GT(qAlpha(image.pixel(w / 2, h / 2)), 200);
    EXPECT_GT(qAlpha(image.pixel(w / 2, 3)), 200);
    // A dark overlay.
    const QColor centre = QColor::fromRgba(image.pixel(w / 2, h - 10));
    EXPECT_LT(centre.lightnessF(), 0.5);
    // The content view drew over the backdrop in the list (the selected
    // row's lift and its edges), not just one flat fill.
    const Rect list = m.overlayLayout().listFrame();
    std::set<QRgb> colours;
    for (int y = static_cast<int>(list.minY()); y < static_cast<int>(list.maxY()); y += 2) {
        for (int x = static_cast<int>(list.minX()); x < static_cast<int>(list.maxX()); x += 2) {
            colours.insert(image.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 10u);
    onMain([&] {
        surface.orderOut();
        surface.reset();
    });
}

TEST_F(QtPanelSurfaceTest, TheDisplayLinkTicksOnlyWhileThePanelIsShown) {
    QtPanelSurface& surface = make();
    int frames = 0;
    std::shared_ptr<PanelDisplayLink> link;
    onMain([&] {
        surface.setFrame(Rect{40, 40, 600, 400});
        link = surface.makeDisplayLink([&] { ++frames; });
    });
    ASSERT_NE(link, nullptr);
    runtime_->advance(0.1);
    EXPECT_EQ(frames, 0) << "not shown yet";

    onMain([&] { surface.orderFrontRegardless(); });
    settle();
    ASSERT_TRUE(surface.panel().isExposed());
    runtime_->advance(0.05);
    EXPECT_GE(frames, 1);

    onMain([&] { link->invalidate(); });
    const int before = frames;
    runtime_->advance(0.1);
    EXPECT_EQ(frames, before);

    // A link that invalidates itself from its first frame, as the opening's does.
    int firstFrames = 0;
    std::shared_ptr<PanelDisplayLink> once;
    onMain([&] {
        once = surface.makeDisplayLink([&] {
            ++firstFrames;
            once->invalidate();
            once.reset();
        });
    });
    runtime_->advance(0.2);
    EXPECT_EQ(firstFrames, 1);

    onMain([&] {
        surface.setFrame(Rect{-50000, -50000, 600, 400});
        EXPECT_EQ(surface.makeDisplayLink([] {}), nullptr) << "no screen, no link";
    });
}

TEST_F(QtPanelSurfaceTest, TheFactoryGivesEveryContentViewTheIconImages) {
    std::vector<std::uint64_t> asked;
    QtPanelSurfaceFactory factory([&](const IconHandle& icon) -> std::shared_ptr<const Image> {
        asked.push_back(icon.imageIdentifier);
        return nullptr;
    });
    std::shared_ptr<PanelSurface> made;
    onMain([&] { made = factory.makePanelSurface(true, Size{600, 400}); });
    auto& surface = static_cast<QtPanelSurface&>(*made);
    EXPECT_EQ(surface.view().iconImage(IconHandle{7}), nullptr);
    EXPECT_EQ(asked, (std::vector<std::uint64_t>{7}));
    onMain([&] { made.reset(); });
}

TEST(QtPanelSurfaceCoordinatesTest, ThePointerOriginReachesTheContentViewInItsOwnCoordinates) {
    // The controller measures from the bottom left of the primary screen,
    // y upward; the content view takes Qt's global position with y negated.
    struct Case {
        Rect primaryTopDown;
        Point controller;
        Point contentView;
    } cases[] = {
        {Rect{0, 0, 1440, 900}, Point{100, 800}, Point{100, -100}},
        {Rect{0, 0, 1440, 900}, Point{0, 0}, Point{0, -900}},
        {Rect{0, 0, 1440, 900}, Point{1440, 900}, Point{1440, 0}},
        // A primary screen right of another one: Qt's origin is not its corner.
        {Rect{1920, 0, 1440, 900}, Point{0, 0}, Point{1920, -900}},
        // A screen above and left of the primary one.
        {Rect{1920, 0, 1440, 900}, Point{-500, 1000}, Point{1420, 100}},
        // A primary screen below another one.
        {Rect{0, 1080, 2560, 1440}, Point{10.5, 20.25}, Point{10.5, -2499.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.controller.x << ", " << c.controller.y);
        OverlayPointerActivation activation;
        activation.origin = c.controller;
        activation.isActive = true;
        const OverlayPointerActivation converted =
            QtPanelSurface::contentViewPointerActivation(activation, c.primaryTopDown);
        ASSERT_TRUE(converted.origin.has_value());
        EXPECT_DOUBLE_EQ(converted.origin->x, c.contentView.x);
        EXPECT_DOUBLE_EQ(converted.origin->y, c.contentView.y);
        EXPECT_TRUE(converted.isActive);
    }
    const OverlayPointerActivation none = QtPanelSurface::contentViewPointerActivation(
        OverlayPointerActivation{}, Rect{1920, 0, 1440, 900});
    EXPECT_FALSE(none.origin.has_value());
}

TEST_F(QtPanelSurfaceTest, ThePointerWhereTheMonitorsSeeItIsWhereTheContentViewSeesIt) {
    QtPanelSurface& surface = make();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    QCursor::setPos(area.x() + 123, area.y() + 45);
    onMain([&] {
        QtOverlayEventMonitors monitors;
        OverlayPointerActivation activation;
        activation.origin = monitors.pointerLocation();
        ASSERT_TRUE(activation.origin.has_value());
        surface.setPointerActivation(activation);
    });
    const OverlayPointerActivation& gate = surface.view().pointerActivation();
    ASSERT_TRUE(gate.origin.has_value());
    EXPECT_EQ(*gate.origin, SwitcherContentPointerEvents::currentPointerLocation());
    EXPECT_FALSE(gate.isActive);
    // The resting pointer does not pass the gate; one that travels does.
    OverlayPointerActivation copy = gate;
    EXPECT_FALSE(copy.pointerMoved(SwitcherContentPointerEvents::currentPointerLocation()));
    EXPECT_TRUE(copy.pointerMoved(SwitcherContentPointerEvents::screenLocation(
        QPointF(area.x() + 123, area.y() + 45 + OverlayPointerActivation::threshold))));
}

TEST_F(QtPanelSurfaceTest, TheFirstModelLeavesThePointerGateForThePanelsOwnerToAnchor) {
    QtPanelSurface& surface = make();
    SwitcherContentViewModel next = model();
    std::optional<OverlayPointerActivation> gate;
    onMain([&] {
        surface.apply(std::make_shared<const SwitcherContentViewModel>(next), true);
        gate = surface.view().pointerActivation();
    });
    EXPECT_FALSE(gate->origin);

    // A new selection in the same session anchors it where the pointer is.
    next.selectedIndex = next.selectedIndex == 0 ? 1 : 0;
    onMain([&] {
        surface.apply(std::make_shared<const SwitcherContentViewModel>(next), true);
        gate = surface.view().pointerActivation();
    });
    ASSERT_TRUE(gate->origin);
    EXPECT_EQ(*gate->origin, SwitcherContentPointerEvents::currentPointerLocation());
    EXPECT_FALSE(gate->isActive);
}

TEST_F(QtPanelSurfaceTest, TheMenuOpensBelowItsButton) {
    QtPanelSurface& surface = make();
    const Rect primary = fromQt(QRectF(QGuiApplication::primaryScreen()->geometry()));
    // Menu button frames as the chrome reports them, in Qt's global points.
    const Rect buttons[] = {
        Rect{100, 50, 24, 24},
        Rect{primary.maxX() - 30, primary.maxY() - 30, 24, 24},
        Rect{-700, -200, 28, 22},
    };
    for (const Rect& button : buttons) {
        std::optional<Rect> anchor;
        onMain([&] { surface.setMenuDidClick([&](Rect r) { anchor = r; }); });
        surface.view().menuDidClick(button);
        ASSERT_TRUE(anchor.has_value());
        EXPECT_EQ(anchor->size, button.size);
        // The controller pops the menu up at the anchor's minimum x and y.
        EXPECT_EQ(QtOverlayMenu::globalPosition(Point{anchor->minX(), anchor->minY()}, primary),
                  QPoint(static_cast<int>(button.minX()), static_cast<int>(button.maxY())))
            << button.minX() << ", " << button.minY();
    }
}

TEST(QtKeyEventsTest, ConvertsTappedKeysForTheSearchField) {
    ensureQtApplication();
    struct Case {
        KeyEvent event;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    const auto key = [](std::uint16_t code, std::uint64_t flags, std::string chars,
                        std::string plain) {
        KeyEvent e;
        e.keyCode = code;
        e.modifierFlags = flags;
        e.characters = std::move(chars);
        e.charactersIgnoringModifiers = std::move(plain);
        return e;
    };
    const Case cases[] = {
        {key(0, 0, "a", "a"), Qt::Key_A, Qt::NoModifier, "a"},
        {key(0, ModifierFlags::shift, "A", "a"), Qt::Key_A, Qt::ShiftModifier, "A"},
        {key(1, ModifierFlags::command, "s", "s"), Qt::Key_S, Qt::ControlModifier, "s"},
        {key(51, 0, "\x7f", "\x7f"), Qt::Key_Backspace, Qt::NoModifier, ""},
        {key(125, ModifierFlags::option, "", ""), Qt::Key_Down, Qt::AltModifier, ""},
        {key(49, ModifierFlags::control, " ", " "), Qt::Key_Space, Qt::MetaModifier, " "},
        {key(20, 0, "3", "3"), Qt::Key_3, Qt::NoModifier, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.keyCode);
        std::unique_ptr<QKeyEvent> event = toQKeyEvent(c.event);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->type(), QEvent::KeyPress);
        EXPECT_EQ(event->key(), c.key);
        EXPECT_EQ(event->modifiers(), c.modifiers);
        EXPECT_EQ(event->text(), c.text);
    }
    KeyEvent flags;
    flags.type = KeyEvent::Type::flagsChanged;
    EXPECT_EQ(toQKeyEvent(flags), nullptr);
    KeyEvent up = key(0, 0, "a", "a");
    up.type = KeyEvent::Type::keyUp;
    EXPECT_EQ(toQKeyEvent(up)->type(), QEvent::KeyRelease);
}

}  // namespace
}  // namespace vorsett
