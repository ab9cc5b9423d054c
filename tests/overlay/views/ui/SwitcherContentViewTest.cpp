#include "overlay/views/ui/SwitcherContentView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QToolTip>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/theme/ui/OverlayImageLayerView.h"
#include "overlay/theme/ui/OverlayOverflowLayerView.h"
#include "overlay/theme/ui/OverlayPreviewStackLayerView.h"
#include "overlay/theme/ui/OverlaySurfaceLayerView.h"
#include "overlay/theme/ui/OverlayTargetLiftView.h"
#include "overlay/views/PreviewColumn.h"
#include "overlay/views/ui/ListDrawingSamples.h"
#include "overlay/views/ui/ListSampleFixture.h"
#include "overlay/views/ui/OverlayChromeView.h"
#include "overlay/views/ui/OverlayRailView.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

// A content view that remembers the areas Qt asked it to paint.
class RecordingContentView : public SwitcherContentView {
  public:
    using SwitcherContentView::SwitcherContentView;
    QRegion painted;

  protected:
    void paintEvent(QPaintEvent* event) override {
        painted += event->region();
        SwitcherContentView::paintEvent(event);
    }
};

bool covers(const QRegion& region, const Rect& rect) {
    return region.contains(toQt(rect).toAlignedRect().adjusted(1, 1, -1, -1));
}

class SwitcherContentViewTest : public ListSampleTest<> {
  protected:
    void SetUp() override {
        ListSampleTest::SetUp();
        panel_ = std::make_unique<QWidget>();
        panel_->resize(1200, 760);
        world_->onMain([&] {
            view_ = new RecordingContentView(panel_.get());
            view_->resize(panel_->size());
            view_->setIconImages(
                [this](const IconHandle& icon) { return world_->icons().image(icon); });
        });
    }
    void TearDown() override {
        panel_.reset();
        ListSampleTest::TearDown();
    }

    SwitcherContentViewModel workday(OverlayTheme theme, Density density, bool dark, bool preview) {
        SwitcherContentViewModel model;
        world_->onMain([&] { model = world_->workdayModel(theme, density, dark, preview, false); });
        return model;
    }

    void apply(const SwitcherContentViewModel& model, bool primary = true) {
        world_->onMain([&] { view_->apply(model, primary); });
    }

    // Shows the panel and lets Qt paint everything pending.
    QRegion paintPending() {
        QRegion region;
        world_->onMain([&] {
            panel_->show();
            QApplication::processEvents();
            region = view_->painted;
            view_->painted = QRegion();
        });
        return region;
    }

    std::unique_ptr<QWidget> panel_;
    RecordingContentView* view_ = nullptr;
};

TEST_F(SwitcherContentViewTest, LayerViewsAreStackedBackToFrontWithTheChromeOnTop) {
    std::vector<QWidget*> expected{view_->workspaceBadgeClipView(),
                                   view_->previewStackLayerView(),
                                   view_->previewLayerView(),
                                   view_->largeIconLayerView(),
                                   view_->fallbackIdentitySurfaceView(),
                                   view_->previewStatusGlyphView(),
                                   view_->topOverflowLayerView(),
                                   view_->bottomOverflowLayerView(),
                                   view_->railView(),
                                   view_->chromeView()};
    std::vector<QWidget*> stacked;
    for (QObject* child : view_->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            stacked.push_back(widget);
        }
    }
    EXPECT_EQ(stacked, expected);
    EXPECT_EQ(view_->largeIconLayerView()->objectName(), "overlay.preview-fallback-app");
    EXPECT_EQ(view_->fallbackIdentitySurfaceView()->objectName(),
              "overlay.preview-fallback-identity");
    EXPECT_EQ(view_->workspaceBadgeClipView()->objectName(), "overlay.workspace-badges");
    EXPECT_EQ(view_->fallbackIdentityImageView()->parentWidget(),
              view_->fallbackIdentitySurfaceView());

    // The two surfaces behind the list lie in the panel, below the list view.
    const QObjectList& siblings = panel_->children();
    const auto position = [&](QObject* o) { return siblings.indexOf(o); };
    EXPECT_LT(position(view_->scopeListSurfaceView()), position(view_));
    EXPECT_LT(position(view_->targetLiftView()), position(view_));

    // Without a model only the chrome is laid out.
    paintPending();
    EXPECT_EQ(view_->chromeView()->geometry(), view_->rect());
    EXPECT_FALSE(view_->viewModel());
    EXPECT_TRUE(view_->acceptsFirstResponder());
}

TEST_F(SwitcherContentViewTest, APointerMovingOverTheRowsWithoutAButtonTakesTheHover) {
    const SwitcherContentViewModel model =
        workday(OverlayTheme::native, Density::compact, false, false);
    apply(model);
    paintPending();
    std::vector<std::optional<std::int64_t>> hovered;
    const Rect list = model.overlayLayout().listFrame();
    world_->onMain([&] {
        view_->hoverDidChange = [&](std::optional<std::int64_t> row) { hovered.push_back(row); };
        view_->setPointerActivation(OverlayPointerActivation{Point{-500, -500}, false});
        // As Qt delivers it: to the widget under the pointer, which hands
        // it on to its parent when it does not take it.
        const QPoint at = toQt(Point{list.midX(), list.minY() + 60}).toPoint();
        QWidget* under = view_->childAt(at);
        ASSERT_NE(under, nullptr);
        const QPoint local = under->mapFrom(view_, at);
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(under->mapToGlobal(local)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(under, &move);
    });
    ASSERT_EQ(hovered.size(), 1u);
    EXPECT_EQ(hovered.front(), view_->rowIndex(Point{list.midX(), list.minY() + 60}));
    EXPECT_TRUE(hovered.front().has_value());
}

TEST_F(SwitcherContentViewTest, ApplyPlacesPreviewLiftAndBadges) {
    const auto model = workday(OverlayTheme::mist, Density::compact, false, true);
    apply(model);
    EXPECT_EQ(view_->chromeView()->geometry(), view_->rect());
    EXPECT_TRUE(view_->railView()->isHidden());
    EXPECT_FALSE(view_->previewLayerView()->isHidden());
    EXPECT_EQ(view_->previewLayerView()->geometry(),
              toQt(previewImageFrame(model)).toAlignedRect());
    EXPECT_TRUE(view_->targetLiftView()->isHidden()) << "the preview column hides the lift";
    EXPECT_TRUE(view_->largeIconLayerView()->isHidden());

    // The chat row's workspace icon gets a badge, reused while it stays.
    const auto badges = view_->workspaceBadgeViews();
    ASSERT_EQ(badges.size(), 1u);
    EXPECT_FALSE(view_->workspaceBadgeClipView()->isHidden());
    auto moved = model;
    moved.selectedIndex = 2;
    apply(moved);
    ASSERT_EQ(view_->workspaceBadgeViews().size(), 1u);
    EXPECT_EQ(view_->workspaceBadgeViews()[0].second, badges[0].second) << "reused";

    // Scrolled out of the list, the badge goes in the same pass.
    auto scrolled = moved;
    scrolled.listScrollOffset = 2000;
    apply(scrolled);
    EXPECT_TRUE(view_->workspaceBadgeViews().empty());
    EXPECT_TRUE(view_->workspaceBadgeClipView()->isHidden());

    // Without the preview column a theme with a lift lifts the highlighted row.
    auto listOnly = workday(OverlayTheme::mist, Density::comfortable, false, false);
    apply(listOnly);
    const auto tokens = view_->currentTokens();
    EXPECT_EQ(view_->targetLiftView()->isHidden(), !tokens.liftShadow.has_value());
    EXPECT_TRUE(view_->previewLayerView()->isHidden());
}

TEST_F(SwitcherContentViewTest, PreviewFallbackShowsTheLargeIconAndIdentity) {
    auto model = workday(OverlayTheme::mist, Density::compact, true, true);
    model.previewImage.reset();
    // The chat window carries a workspace icon.
    std::int64_t chat = -1;
    for (std::size_t i = 0; i < model.targets.size(); ++i) {
        if (const WindowModel* w = targetWindow(model.targets[i]); w && w->workspaceIcon) {
            chat = static_cast<std::int64_t>(i);
        }
    }
    ASSERT_GE(chat, 0);
    model.selectedIndex = chat;
    apply(model);
    EXPECT_TRUE(view_->previewLayerView()->isHidden());
    EXPECT_FALSE(view_->largeIconLayerView()->isHidden());
    EXPECT_FALSE(view_->fallbackIdentitySurfaceView()->isHidden());
    EXPECT_FALSE(view_->fallbackIdentityImageView()->isHidden());
    EXPECT_EQ(view_->largeIconLayerView()->width(), 72);
    // The raster is made once for the icon's pixel size.
    const auto shown = view_->largeIconLayerView()->sourceImage;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelWidth(),
              LargeIconRasterCache::pixelSide(72 * LargeIconRasterCache::iconEnlargement, 2));
    apply(model);
    EXPECT_EQ(view_->largeIconLayerView()->sourceImage, shown) << "served from the cache";
}

TEST_F(SwitcherContentViewTest, SelectionMoveRepaintsTheTwoRowsAndThePreviewOnly) {
    auto model = workday(OverlayTheme::mist, Density::compact, false, true);
    model.selectedIndex = 1;
    apply(model);
    paintPending();

    auto moved = model;
    moved.selectedIndex = 2;
    apply(moved);
    const QRegion painted = paintPending();
    const OverlayLayout layout = moved.overlayLayout();
    const Rect list = layout.listFrame();
    EXPECT_TRUE(covers(painted, moved.rowFrame(1, list)));
    EXPECT_TRUE(covers(painted, moved.rowFrame(2, list)));
    EXPECT_TRUE(covers(painted, layout.previewFrame()));
    // The connector band between the row and the sheet.
    EXPECT_TRUE(painted.contains(QPoint(static_cast<int>(list.maxX() + 4),
                                        static_cast<int>(moved.rowFrame(2, list).midY()))));
    EXPECT_FALSE(painted.contains(
        QPoint(static_cast<int>(list.midX()), static_cast<int>(moved.rowFrame(6, list).midY()))))
        << "a row the move did not touch";

    // A scroll repaints everything.
    auto scrolled = moved;
    scrolled.listScrollOffset = 20;
    apply(scrolled);
    EXPECT_TRUE(covers(paintPending(), Rect{0, 0, 1200, 760}));

    // An identical model repaints none of the list (the chrome refreshes
    // its own controls).
    apply(scrolled);
    const QRegion again = paintPending();
    for (std::int64_t row = 0; row < 7; ++row) {
        EXPECT_FALSE(again.contains(QPoint(static_cast<int>(list.midX()),
                                           static_cast<int>(scrolled.rowFrame(row, list).midY()))))
            << "row " << row;
    }
}

TEST_F(SwitcherContentViewTest, ResetEmptiesTheViewAndKeepsTheImageCaches) {
    auto model = workday(OverlayTheme::mist, Density::compact, false, true);
    apply(model);
    const auto icon = world_->icons().image(*targetWindow(model.targets[0])->applicationIcon);
    ASSERT_TRUE(icon);
    Color before;
    world_->onMain([&] {
        before = view_->ghostColor(*icon);
        view_->setRootRailSnapshot(view_->makeRailSnapshot());
        view_->reset();
    });
    EXPECT_FALSE(view_->viewModel());
    EXPECT_FALSE(view_->rootRailSnapshot());
    EXPECT_TRUE(view_->previewLayerView()->isHidden());
    EXPECT_FALSE(view_->previewLayerView()->sourceImage);
    EXPECT_TRUE(view_->workspaceBadgeViews().empty());
    EXPECT_TRUE(view_->workspaceBadgeClipView()->isHidden());
    EXPECT_TRUE(view_->targetLiftView()->isHidden());
    EXPECT_FALSE(view_->chromeView()->model());
    // The next opening starts afresh yet keeps its caches.
    Color after;
    world_->onMain([&] { after = view_->ghostColor(*icon); });
    EXPECT_EQ(before, after);
    apply(model);
    EXPECT_EQ(view_->workspaceBadgeViews().size(), 1u);
}

TEST_F(SwitcherContentViewTest, ChromeAndRailRequestsReachTheCallbacks) {
    std::vector<std::string> events;
    view_->searchScopeRemovalDidRequest = [&] { events.push_back("scope removal"); };
    view_->showAllApplicationsDidRequest = [&] { events.push_back("all applications"); };
    view_->rootTargetDidClick = [&](std::int64_t index) {
        events.push_back("rail " + std::to_string(index));
    };
    view_->showApplicationWindowsDidRequest = [&] { events.push_back("open"); };

    world_->onMain([&] { view_->chromeView()->goBack(); });
    auto model = workday(OverlayTheme::mist, Density::compact, false, true);
    model.isSearching = true;
    apply(model);
    world_->onMain([&] { view_->chromeView()->goBack(); });
    world_->onMain([&] { view_->chromeView()->requestOpen(); });

    model.isSearching = false;
    model.showsRail = true;
    model.rootTargets = model.targets;
    apply(model);
    EXPECT_FALSE(view_->railView()->isHidden());
    EXPECT_EQ(view_->railView()->buttons().size(), model.rootTargets.size());
    world_->onMain([&] { view_->railView()->selectTarget(2); });
    EXPECT_EQ(events,
              (std::vector<std::string>{"all applications", "scope removal", "open", "rail 2"}));
    // Callbacks hold the view weakly: a chrome outliving it does nothing.
    auto* chrome = view_->chromeView();
    chrome->setParent(nullptr);
    world_->onMain([&] { delete view_; });
    view_ = nullptr;
    world_->onMain([&] { chrome->goBack(); });
    EXPECT_EQ(events.size(), 4u);
    delete chrome;
}

TEST_F(SwitcherContentViewTest, ToolTipsAnswerOverTheStateSymbols) {
    const auto model = workday(OverlayTheme::mist, Density::comfortable, false, false);
    apply(model);
    const auto& tips = view_->statusToolTips();
    ASSERT_FALSE(tips.empty()) << "minimized and off-Space rows have state symbols";
    paintPending();
    world_->onMain([&] {
        const Rect rect = tips[0].rect;
        const QPoint inside(static_cast<int>(rect.midX()), static_cast<int>(rect.midY()));
        QHelpEvent over(QEvent::ToolTip, inside, view_->mapToGlobal(inside));
        QApplication::sendEvent(view_, &over);
        EXPECT_TRUE(over.isAccepted());
        EXPECT_EQ(QToolTip::text().toStdString(), tips[0].text);
        const QPoint outside(5, 5);
        QHelpEvent away(QEvent::ToolTip, outside, view_->mapToGlobal(outside));
        QApplication::sendEvent(view_, &away);
        EXPECT_FALSE(away.isAccepted());
    });
}

TEST_F(SwitcherContentViewTest, OnlyThePrimaryPanelAnnouncesAndOnlyRealChanges) {
    auto model = workday(OverlayTheme::mist, Density::compact, false, true);
    model.selectedIndex = 1;
    apply(model);
    ASSERT_EQ(announcer_->announcements().size(), 1u);
    EXPECT_EQ(announcer_->announcements()[0].text,
              accessibilityLabel(model.targets[1], 1, false,
                                 static_cast<std::int64_t>(model.targets.size()), false, &model));
    apply(model);
    EXPECT_EQ(announcer_->announcements().size(), 1u) << "nothing changed";
    auto moved = model;
    moved.selectedIndex = 2;
    apply(moved, false);
    EXPECT_EQ(announcer_->announcements().size(), 1u) << "another display's panel";
    moved.selectedIndex = 3;
    apply(moved, true);
    EXPECT_EQ(announcer_->announcements().size(), 2u);
    EXPECT_EQ(view_->listAccessibilityValue(),
              windowAccessibilityLabel(*targetWindow(moved.targets[3]), 0, true, 0, true, &moved));
    EXPECT_FALSE(view_->listIsAccessibilityGroup());
}

}  // namespace
}  // namespace vorsett
