#include "overlay/views/ui/OverlayRailView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPainter>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/theme/ui/OverlayImageLayerView.h"
#include "overlay/theme/ui/OverlayOverflowLayerView.h"
#include "overlay/views/FakeTextMeasurer.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

std::shared_ptr<const Image> squareIcon(QColor color) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(6, 6, 52, 52), 12, 12);
    painter.end();
    return imageFromQImage(image);
}

class OverlayRailViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        OverlaySymbolImages::purge();
        OverlayThemeCache::purge();
        owner_ = std::make_unique<QWidget>();
        owner_->resize(400, 300);
        rail_ = new OverlayRailView(owner_.get());
        rail_->setGeometry(0, 0, 64, 300);
        rail_->didSelectTarget = [this](std::int64_t index) { clicked_.push_back(index); };
        rail_->iconImages = [this](const IconHandle& handle) -> std::shared_ptr<const Image> {
            auto found = icons_.find(handle.imageIdentifier);
            return found != icons_.end() ? found->second : nullptr;
        };
        const QColor colors[] = {QColor(52, 120, 246), QColor(236, 94, 60), QColor(80, 180, 90),
                                 QColor(150, 90, 200), QColor(240, 180, 40)};
        for (const QColor& color : colors) {
            auto icon = squareIcon(color);
            iconOrder_.push_back(icon->id());
            icons_.emplace(icon->id(), icon);
        }
    }
    void TearDown() override {
        owner_.reset();
        OverlaySymbolImages::purge();
    }

    void onMain(const std::function<void()>& work) {
        runtime_->mainQueue()->async(work);
        runtime_->runUntilIdle();
    }

    static OverlayThemeTokens tokens(OverlayTheme theme, bool dark = false,
                                     bool increaseContrast = false) {
        OverlayAppearanceEnvironment environment;
        environment.isDark = dark;
        environment.increaseContrast = increaseContrast;
        return OverlayThemeCache::tokens(theme, environment);
    }

    SwitchTarget windowTarget(std::uint32_t number, std::string title, std::string app,
                              std::string bundle) {
        WindowModel model;
        model.identity = WindowIdentity{static_cast<std::int32_t>(number), number, std::nullopt};
        model.title = std::move(title);
        model.applicationName = std::move(app);
        model.applicationBundleIdentifier = std::move(bundle);
        model.applicationIcon = IconHandle{iconOrder_[number % iconOrder_.size()]};
        return makeWindowTarget(std::move(model));
    }

    std::vector<SwitchTarget> targets(int count) {
        std::vector<SwitchTarget> result;
        for (int i = 0; i < count; ++i) {
            result.push_back(
                windowTarget(static_cast<std::uint32_t>(i + 1), "Window " + std::to_string(i + 1),
                             "App " + std::to_string(i + 1), "org.app" + std::to_string(i + 1)));
        }
        return result;
    }

    // An update as the list view makes it, then the layout it asks for.
    void update(const std::vector<SwitchTarget>& list, std::optional<std::string> bundle,
                const OverlayThemeTokens& t, bool increaseContrast = false,
                std::optional<OverlayRailSnapshot> snapshot = std::nullopt,
                RailKeysByIdentity keys = {}, bool dark = false, bool joins = true) {
        onMain([&] {
            rail_->update(list, bundle, t, increaseContrast, std::nullopt, snapshot, keys, dark,
                          joins);
            rail_->layoutIfNeeded();
        });
    }

    std::shared_ptr<VirtualRuntime> runtime_ = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime_{runtime_};
    ScopedFakeTextMeasurer measurer_;
    ScopedInstall<SymbolImageSource> symbols_{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system_{std::make_shared<StandardSystemAppearance>()};
    std::map<std::uint64_t, std::shared_ptr<const Image>> icons_;
    std::vector<std::uint64_t> iconOrder_;
    std::unique_ptr<QWidget> owner_;
    OverlayRailView* rail_ = nullptr;
    std::vector<std::int64_t> clicked_;
};

TEST_F(OverlayRailViewTest, HiddenRailAndEqualUpdatesChangeNothing) {
    const auto list = targets(3);
    const auto mist = tokens(OverlayTheme::mist);
    rail_->hide();
    update(list, "org.app2", mist);
    EXPECT_TRUE(rail_->buttons().empty()) << "a hidden rail stores nothing";
    EXPECT_FALSE(rail_->needsLayout());

    rail_->show();
    onMain([&] {
        rail_->update(list, std::string("org.app2"), mist, false, std::nullopt, std::nullopt, {},
                      false, true);
    });
    ASSERT_EQ(rail_->buttons().size(), 3u);
    EXPECT_EQ(rail_->state().currentIndex(), 1);
    onMain([&] { rail_->layoutIfNeeded(); });
    EXPECT_FALSE(rail_->needsLayout());

    const auto before = rail_->buttons();
    onMain([&] {
        rail_->update(list, std::string("org.app2"), mist, false, std::nullopt, std::nullopt, {},
                      false, true);
    });
    EXPECT_FALSE(rail_->needsLayout()) << "an equal update requests no layout";
    EXPECT_EQ(rail_->buttons(), before);

    // Hidden again, a change is not taken; shown, it is compared with what
    // was stored before.
    rail_->hide();
    update(targets(4), "org.app2", mist);
    EXPECT_EQ(rail_->buttons().size(), 3u);
    rail_->show();
    onMain([&] {
        rail_->update(list, std::string("org.app2"), mist, false, std::nullopt, std::nullopt, {},
                      false, true);
    });
    EXPECT_FALSE(rail_->needsLayout());
}

TEST_F(OverlayRailViewTest, ButtonsAreReusedAndPlacedInTheFallbackColumn) {
    const auto mist = tokens(OverlayTheme::mist);
    update(targets(5), "org.app3", mist);
    const auto five = rail_->buttons();
    ASSERT_EQ(five.size(), 5u);
    update(targets(3), "org.app3", mist);
    ASSERT_EQ(rail_->buttons().size(), 3u);
    EXPECT_TRUE(std::equal(five.begin(), five.begin() + 3, rail_->buttons().begin()))
        << "only the surplus goes, from the end";
    update(targets(4), "org.app3", mist);
    ASSERT_EQ(rail_->buttons().size(), 4u);
    EXPECT_EQ(rail_->buttons()[2], five[2]);

    for (std::size_t i = 0; i < 4; ++i) {
        OverlayRailButton* button = rail_->buttons()[i];
        const bool current = i == 2;
        EXPECT_EQ(button->tag, static_cast<std::int64_t>(i));
        EXPECT_EQ(button->geometry(), QRect(8, 8 + 44 * static_cast<int>(i), 48, 44)) << i;
        const double side = current ? 28 : 24;
        EXPECT_EQ(button->iconFrame, (Rect{24 - side / 2, 22 - side / 2, side, side})) << i;
        EXPECT_EQ(button->iconView()->geometry(), toQt(button->iconFrame).toRect()) << i;
        EXPECT_NE(button->iconView()->shownBitmap(), nullptr) << "the icon shows: " << i;
        const std::string label =
            "Window " + std::to_string(i + 1) + " \u00B7 App " + std::to_string(i + 1);
        EXPECT_EQ(button->accessibleName().toStdString(), label);
        EXPECT_EQ(button->toolTip().toStdString(), "Switch to " + label);
        EXPECT_EQ(button->accessibilityValue.has_value(), current) << i;
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(rail_->documentView()->height(), 300) << "at least as tall as the rail";
}

TEST_F(OverlayRailViewTest, ClicksReportValidIndexesOnly) {
    update(targets(3), std::nullopt, tokens(OverlayTheme::mist));
    onMain([&] { rail_->buttons()[2]->click(); });
    EXPECT_EQ(clicked_, (std::vector<std::int64_t>{2}));
    onMain([&] {
        rail_->selectTarget(3);
        rail_->selectTarget(-1);
    });
    EXPECT_EQ(clicked_.size(), 1u);
    rail_->didSelectTarget = nullptr;
    onMain([&] { rail_->buttons()[0]->click(); });
    EXPECT_EQ(clicked_.size(), 1u);
}

TEST_F(OverlayRailViewTest, ScrollingTheCurrentButtonIntoViewAndTheSnapshotOffset) {
    const auto mist = tokens(OverlayTheme::mist);
    // 20 buttons: content 896 pt in a 300 pt rail. Button 15 spans 668..712.
    update(targets(20), "org.app16", mist);
    EXPECT_EQ(rail_->scrollOffset(), 540) << "centred: 690 - 150";
    EXPECT_TRUE(rail_->topCue()->isVisibleTo(rail_));
    EXPECT_TRUE(rail_->bottomCue()->isVisibleTo(rail_));

    // The wheel moves the rail on its own, within the content.
    auto wheel = [&](int pixels) {
        QWheelEvent event(QPointF(30, 100), QPointF(30, 100), QPoint(0, pixels), QPoint(0, 0),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(rail_, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(wheel(40));
    EXPECT_EQ(rail_->scrollOffset(), 500);
    wheel(-1000);
    EXPECT_EQ(rail_->scrollOffset(), 596);
    EXPECT_FALSE(rail_->bottomCue()->isVisibleTo(rail_));
    wheel(1000);
    EXPECT_EQ(rail_->scrollOffset(), 0);
    EXPECT_FALSE(rail_->topCue()->isVisibleTo(rail_));

    // A snapshot's offset is applied by the next layout, once.
    OverlayRailSnapshot snapshot;
    const auto list = targets(20);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const double y = 8 + 56.0 * static_cast<double>(i);
        snapshot.railSlots.push_back({targetIdentity(list[i]), Rect{0, y, 400, 56},
                                      Rect{20, y + 16, 24, 24}, std::nullopt, std::nullopt});
    }
    snapshot.initialScrollOffset = 200;
    snapshot.contentHeight = 56 * 20 + 16;
    update(list, "org.app16", mist, false, snapshot);
    EXPECT_EQ(rail_->scrollOffset(), 200);
    EXPECT_EQ(rail_->buttons()[1]->geometry(), QRect(8, 64, 48, 56));
    onMain([&] { rail_->scrollTo(0); });
    // Later layouts leave it, even with the current button out of sight.
    update(list, "org.app16", mist, false, snapshot, {}, true);
    onMain([&] { rail_->layout(); });
    EXPECT_EQ(rail_->scrollOffset(), 0);
}

TEST_F(OverlayRailViewTest, ButtonsWithoutASlotAreHiddenFromEverything) {
    const auto list = targets(3);
    OverlayRailSnapshot snapshot;
    snapshot.railSlots = {{targetIdentity(list[0]), Rect{0, 8, 64, 44}, Rect{20, 18, 24, 24},
                           std::nullopt, Color::rgb8(10, 10, 10)},
                          {targetIdentity(list[2]), Rect{0, 52, 64, 44}, Rect{20, 62, 24, 24},
                           std::nullopt, std::nullopt}};
    snapshot.contentHeight = 104;
    update(list, "org.app2", tokens(OverlayTheme::mist, true), false, snapshot, {}, true);
    ASSERT_EQ(rail_->buttons().size(), 3u);
    EXPECT_TRUE(rail_->buttons()[1]->isHidden());
    EXPECT_FALSE(rail_->tabFrame()) << "the current button is hidden: no tab";
    EXPECT_EQ(rail_->accessibilityChildren(),
              (std::vector<OverlayRailButton*>{rail_->buttons()[0], rail_->buttons()[2]}));

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(rail_);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Grouping);
    EXPECT_EQ(accessible->text(QAccessible::Name), QString("All windows"));
    ASSERT_EQ(accessible->childCount(), 2);
    QAccessibleInterface* last = accessible->child(1);
    EXPECT_EQ(last->role(), QAccessible::Button);
    EXPECT_EQ(last->text(QAccessible::Name).toStdString(), "Window 3 \u00B7 App 3");
    EXPECT_EQ(last->parent()->object(), rail_);
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked_, (std::vector<std::int64_t>{2}));

    // The first slot's dark ghost is lifted in the dark appearance.
    QWidget* ghost = rail_->buttons()[0]->ghostView();
    EXPECT_FALSE(ghost->isHidden());
    EXPECT_TRUE(rail_->buttons()[2]->ghostView()->isHidden());
}

TEST_F(OverlayRailViewTest, TabOrMarkByTheme) {
    const auto list = targets(3);
    update(list, "org.app2", tokens(OverlayTheme::mist));
    EXPECT_EQ(rail_->tabFrame(), (Rect{8, 52, 56, 44}));
    EXPECT_FALSE(rail_->buttons()[1]->markIsVisible());
    EXPECT_FALSE(rail_->dividerColor()) << "the tab replaces the divider";

    // Without a list surface the current button gets the mark instead.
    const auto native = tokens(OverlayTheme::native);
    ASSERT_FALSE(native.scopeListSurface);
    update(list, "org.app2", native);
    EXPECT_FALSE(rail_->tabFrame());
    EXPECT_TRUE(rail_->buttons()[1]->markIsVisible());
    EXPECT_FALSE(rail_->buttons()[0]->markIsVisible());
    EXPECT_EQ(rail_->buttons()[1]->markFill(), native.railSelectionFill);
    EXPECT_EQ(rail_->buttons()[1]->markBorderWidth(), 0);
    EXPECT_EQ(rail_->dividerColor(), native.hairline);

    const auto contrast = tokens(OverlayTheme::native, false, true);
    update(list, "org.app2", contrast, true);
    EXPECT_EQ(rail_->buttons()[1]->markBorderWidth(), 1);
    EXPECT_EQ(rail_->dividerColor(), contrast.outline);

    // A list that is not joined marks the button even in the mist theme.
    update(list, "org.app2", tokens(OverlayTheme::mist), false, std::nullopt, {}, false, false);
    EXPECT_FALSE(rail_->tabFrame());
    EXPECT_TRUE(rail_->buttons()[1]->markIsVisible());
}

TEST_F(OverlayRailViewTest, ResetEmptiesTheRail) {
    const auto list = targets(12);
    const auto mist = tokens(OverlayTheme::mist);
    update(list, "org.app12", mist);
    ASSERT_TRUE(rail_->topCue()->isVisibleTo(rail_));
    onMain([&] { rail_->reset(); });
    EXPECT_TRUE(rail_->buttons().empty());
    EXPECT_TRUE(rail_->accessibilityChildren().empty());
    EXPECT_FALSE(rail_->tabFrame());
    EXPECT_FALSE(rail_->dividerColor());
    EXPECT_TRUE(rail_->topCue()->isHidden());
    EXPECT_TRUE(rail_->bottomCue()->isHidden());
    // The same arguments rebuild it.
    update(list, "org.app12", mist);
    EXPECT_EQ(rail_->buttons().size(), 12u);
}

TEST_F(OverlayRailViewTest, Badges) {
    WindowModel profiled;
    profiled.identity = WindowIdentity{1, 1, std::nullopt};
    profiled.title = "Start";
    profiled.applicationName = "Browser";
    profiled.profile = WindowProfile{"Work", "sunglasses.fill", false};
    WindowModel server = profiled;
    server.identity = WindowIdentity{1, 2, std::nullopt};
    server.profile.reset();
    server.workspaceIcon = squareIcon(QColor(200, 40, 40));
    update({makeWindowTarget(profiled), makeWindowTarget(server), targets(1)[0]}, std::nullopt,
           tokens(OverlayTheme::mist));
    const auto& buttons = rail_->buttons();
    EXPECT_FALSE(buttons[0]->workspaceBadge);
    EXPECT_NE(buttons[0]->badgeImage, nullptr) << "the profile's symbol";
    EXPECT_FALSE(buttons[0]->badgeView()->isHidden());
    EXPECT_TRUE(buttons[1]->workspaceBadge);
    EXPECT_EQ(buttons[1]->badgeImage, server.workspaceIcon);
    EXPECT_TRUE(buttons[2]->badgeView()->isHidden());
    // The 24 pt icon lies at (12, 10) in its button; a badge of 15 overhangs it by 3.
    EXPECT_EQ(buttons[1]->badgeView()->geometry(), QRect(24, 22, 15, 15));
}

// Renders the rail beside a list surface in both themes and appearances, and
// probes where a colour matters. With VORSETT_RENDER_DIR set, the images are
// kept there for a look by eye.
TEST_F(OverlayRailViewTest, RendersOffscreen) {
    TemporaryFolder temporary;
    const char* kept = std::getenv("VORSETT_RENDER_DIR");
    const std::filesystem::path folder = kept != nullptr ? kept : temporary.path();
    struct Case {
        const char* name;
        OverlayTheme theme;
        bool dark;
    };
    for (const Case& c : {Case{"rail-mist-light", OverlayTheme::mist, false},
                          Case{"rail-mist-dark", OverlayTheme::mist, true},
                          Case{"rail-native-light", OverlayTheme::native, false}}) {
        const OverlayThemeTokens t = tokens(c.theme, c.dark);
        QPalette palette;
        palette.setColor(QPalette::Window, toQColor(t.wash.withAlpha(1)));
        owner_->setPalette(palette);
        owner_->setAutoFillBackground(true);
        auto* list = owner_->findChild<QWidget*>("list");
        if (list == nullptr) {
            list = new QWidget(owner_.get());
            list->setObjectName("list");
            list->setGeometry(64, 0, 336, 300);
            list->setAutoFillBackground(true);
            list->lower();
        }
        QPalette listPalette;
        listPalette.setColor(QPalette::Window,
                             toQColor(t.scopeListSurface.value_or(t.wash.withAlpha(1))));
        list->setPalette(listPalette);

        auto list8 = targets(8);
        WindowModel profiled = *targetWindow(list8[4]);
        profiled.profile = WindowProfile{"Work", "sunglasses.fill", false};
        list8[4] = makeWindowTarget(profiled);
        WindowModel server = *targetWindow(list8[5]);
        server.workspaceIcon = squareIcon(QColor(30, 30, 30));
        list8[5] = makeWindowTarget(server);
        onMain([&] { rail_->reset(); });
        update(list8, "org.app3", t, false, std::nullopt, {}, c.dark);
        onMain([&] { rail_->scrollTo(20); });
        const QImage image = owner_->grab().toImage();
        const std::filesystem::path file = folder / (std::string(c.name) + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()))) << c.name;
        EXPECT_GT(std::filesystem::file_size(file), 0u);
        if (kept != nullptr) {
            // The rail enlarged, for a close look at badges and edges.
            const QImage column = image.copy(0, 0, 90, 300);
            column.scaled(360, 1200, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .save(QString::fromStdString(
                    (folder / (std::string(c.name) + "-zoom.png")).string()));
        }

        // Button 2 (current) spans y 96..140 of the document, 76..120 on screen.
        const QColor beside = image.pixelColor(60, 98);
        if (t.scopeListSurface) {
            EXPECT_EQ(beside.rgb(), toQColor(*t.scopeListSurface).rgb())
                << "the tab joins the current button to the list: " << c.name;
            EXPECT_NE(image.pixelColor(60, 150).rgb(), beside.rgb()) << c.name;
        } else {
            EXPECT_NE(image.pixelColor(63, 150).rgb(), image.pixelColor(58, 150).rgb())
                << "the divider: " << c.name;
        }
    }
}

}  // namespace
}  // namespace vorsett
