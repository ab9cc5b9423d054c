#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPushButton>

#include "overlay/theme/OverlayLayerImageCache.h"
#include "overlay/theme/OverlayThemeTokens.h"
#include "overlay/theme/ui/MistAccessibility.h"
#include "overlay/theme/ui/OverlayImageLayerView.h"
#include "overlay/theme/ui/OverlayOverflowLayerView.h"
#include "overlay/theme/ui/OverlayPreviewStackLayerView.h"
#include "overlay/theme/ui/OverlaySurfaceLayerView.h"
#include "overlay/theme/ui/OverlayTargetLiftView.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

std::shared_ptr<const Image> solidImage(int side, std::uint32_t pixel) {
    return std::make_shared<const Image>(
        side, side, std::vector<std::uint32_t>(static_cast<std::size_t>(side) * side, pixel));
}

QImage render(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

class OverlayLayerViewsTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        OverlayLayerImageCache::shared().purge();
    }
};

TEST_F(OverlayLayerViewsTest, ImageViewRendersOncePerKey) {
    auto icon = solidImage(512, 0xff2050a0u);
    auto makeView = [&] {
        auto view = std::make_unique<OverlayImageLayerView>();
        view->sourceImage = icon;
        view->isApplicationIcon = true;
        view->backingScaleOverride = 2;
        view->resize(32, 32);
        view->layoutImageLayer();
        return view;
    };
    auto first = makeView();
    EXPECT_NEAR(first->imageLayerFrame().width(), 39.767, 0.001);
    ASSERT_TRUE(first->rasterKey());
    EXPECT_EQ(first->rasterKey()->pixelWidth, 80);
    EXPECT_EQ(first->rasterKey()->appearance, "aqua");
    ASSERT_TRUE(first->shownBitmap());

    // A second view of the same image, size and appearance shares the bitmap.
    auto second = makeView();
    EXPECT_EQ(second->shownBitmap(), first->shownBitmap());
    EXPECT_EQ(OverlayLayerImageCache::shared().entryCount(), 1u);

    // The bitmap fills the view (the enlarged layer is clipped at its edges).
    QImage pixels = render(*first);
    EXPECT_EQ(pixels.pixel(16, 16), 0xff2050a0u);

    // After a purge the same inputs render again.
    auto before = first->shownBitmap();
    OverlayLayerImageCache::shared().purge();
    first->layoutImageLayer();
    EXPECT_NE(first->shownBitmap(), before);

    // A dark palette is another appearance.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    first->setPalette(dark);
    EXPECT_EQ(first->rasterKey()->appearance, "darkAqua");

    // A lower scale halves the pixel size.
    first->backingScaleOverride = 1;
    first->layoutImageLayer();
    EXPECT_EQ(first->rasterKey()->pixelWidth, 40);

    first->sourceImage = nullptr;
    first->layoutImageLayer();
    EXPECT_FALSE(first->rasterKey());
    EXPECT_FALSE(first->shownBitmap());
}

TEST_F(OverlayLayerViewsTest, ImageViewShowsPreservedBitmapsAsTheyAre) {
    OverlayImageLayerView view;
    auto preview = solidImage(300, 0xff102030u);
    view.sourceImage = preview;
    view.preservesBitmapResolution = true;
    view.backingScaleOverride = 2;
    view.resize(40, 20);
    view.layoutImageLayer();
    EXPECT_EQ(view.shownBitmap(), preview);
    EXPECT_EQ(OverlayLayerImageCache::shared().entryCount(), 0u);
    // Fitted into the layer keeping its aspect: a square in the middle.
    QImage pixels = render(view);
    EXPECT_EQ(pixels.pixel(20, 10), 0xff102030u);
    EXPECT_EQ(qAlpha(pixels.pixel(2, 10)), 0);
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(OverlayLayerViewsTest, SurfaceHidesWithoutColourOrArea) {
    QWidget parent;
    auto* surface = new OverlaySurfaceLayerView(&parent);
    surface->update(Rect{10, 10, 0, 50}, Color::rgb8(200, 0, 0));
    EXPECT_TRUE(surface->isHidden());
    surface->update(Rect{10, 10, 40, 50}, std::nullopt);
    EXPECT_TRUE(surface->isHidden());
    surface->update(Rect{10, 10, 40, 50}, Color::rgb8(200, 0, 0));
    EXPECT_FALSE(surface->isHidden());
    EXPECT_EQ(surface->geometry(), QRect(10, 10, 40, 50));
    EXPECT_EQ(render(*surface).pixel(20, 20), qRgb(200, 0, 0));
}

TEST_F(OverlayLayerViewsTest, PreviewStackCardPeeksAboveThePreview) {
    QWidget parent;
    auto* card = new OverlayPreviewStackLayerView(&parent);
    OverlayThemeTokens tokens = OverlayThemeTokens::mist(OverlayAppearanceEnvironment{});
    card->update(Rect{100, 200, 400, 300}, tokens, true);
    EXPECT_FALSE(card->isHidden());
    EXPECT_EQ(card->geometry(), QRect(120, 188, 360, 300));
    QImage pixels = render(*card);
    EXPECT_EQ(pixels.pixel(180, 150), toQColor(tokens.previewStackCard).rgba());
    card->update(std::nullopt, tokens, false);
    EXPECT_TRUE(card->isHidden());
}

TEST_F(OverlayLayerViewsTest, OverflowCueFadesTowardTheContent) {
    QWidget parent;
    auto* cue = new OverlayOverflowLayerView(&parent);
    cue->update(Rect{0, 0, 100, 20}, true, false, true, Color::rgb8(0, 0, 255));
    QImage gradient = render(*cue);
    EXPECT_GT(qAlpha(gradient.pixel(50, 0)), 230);
    EXPECT_LT(qAlpha(gradient.pixel(50, 19)), 20);

    cue->update(Rect{0, 0, 100, 20}, false, true, true, Color::rgb8(0, 0, 255),
                Color::rgb8(255, 0, 0));
    QImage rule = render(*cue);
    EXPECT_EQ(rule.pixel(50, 19), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(rule.pixel(50, 10)), 0);

    cue->update(Rect{0, 0, 100, 20}, true, true, false, Color::rgb8(0, 0, 255));
    EXPECT_TRUE(cue->isHidden());
}

TEST_F(OverlayLayerViewsTest, LayerViewsAreNotAccessibilityElements) {
    QWidget overlay;
    setMistAccessibleKind(&overlay, MistAccessibleKind::group);
    const std::vector<QWidget*> layers = {
        new OverlayImageLayerView(&overlay), new OverlaySurfaceLayerView(&overlay),
        new OverlayTargetLiftView(&overlay), new OverlayPreviewStackLayerView(&overlay),
        new OverlayOverflowLayerView(&overlay)};
    auto* button = new QPushButton("Quit", &overlay);
    overlay.resize(200, 100);
    overlay.show();
    for (QWidget* layer : layers) {
        layer->setGeometry(0, 0, 200, 100);
        layer->show();
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(layer);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::NoRole) << layer->metaObject()->className();
        EXPECT_TRUE(element->state().invisible) << layer->metaObject()->className();
        EXPECT_TRUE(element->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(element->childCount(), 0);
    }
    // The overlay's tree holds the button only.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&overlay);
    ASSERT_EQ(tree->childCount(), 1);
    EXPECT_EQ(tree->child(0)->object(), button);
}

TEST_F(OverlayLayerViewsTest, TargetLiftClipsItsShapeToTheView) {
    OverlayTargetLiftView lift;
    lift.resize(100, 60);
    lift.setTargetLayer({Rect{80, 10, 40, 40}, Color::rgb8(0, 128, 0), QPainterPath()});
    QImage pixels = render(lift);
    EXPECT_EQ(pixels.pixel(90, 20), qRgb(0, 128, 0));
    EXPECT_EQ(qAlpha(pixels.pixel(70, 20)), 0);
}

}  // namespace
}  // namespace vorsett
