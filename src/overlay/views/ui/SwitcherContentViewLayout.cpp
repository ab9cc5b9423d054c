#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <cassert>
#include <unordered_set>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/theme/ui/OverlayOverflowLayerView.h"
#include "overlay/theme/ui/OverlayPreviewStackLayerView.h"
#include "overlay/theme/ui/OverlaySurfaceLayerView.h"
#include "overlay/theme/ui/OverlayTargetLiftView.h"
#include "overlay/views/ListLayerLayout.h"
#include "overlay/views/PreviewColumn.h"
#include "overlay/views/ui/ContentLayerViews.h"
#include "overlay/views/ui/OverlayChromeView.h"
#include "overlay/views/ui/SwitcherContentView.h"
#include "overlay/views/ui/SystemAppearanceFollower.h"
#include "platform/Font.h"
#include "platform/Installed.h"
#include "platform/SystemAppearance.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

ContentImageLayerView* dressed(OverlayImageLayerView* view) {
    return static_cast<ContentImageLayerView*>(view);
}

Rect boundsOf(const QWidget& widget) {
    return Rect{0, 0, static_cast<double>(widget.width()), static_cast<double>(widget.height())};
}

}  // namespace

// ---- Environment -----------------------------------------------------------------------

void SwitcherContentView::refreshRenderingEnvironment(const ViewModel& model) {
    if (model.appearanceEnvironment) {
        renderingEnvironment_ = *model.appearanceEnvironment;
    } else {
        renderingEnvironment_ = effectiveEnvironment(*this);
    }
    cachedThemeTokens_ = OverlayThemeCache::tokens(
        model.theme == OverlayTheme::native ? OverlayTheme::native : OverlayTheme::mist,
        renderingEnvironment_);
    renderedShortcutColumnWidth_ =
        model.shortcutColumnWidth(renderingEnvironment_.increaseContrast);
}

std::optional<Color> SwitcherContentView::headerGhostColor(const ViewModel& model) {
    const std::optional<IconHandle> icon = headerGhostIcon(model);
    if (!icon) {
        return std::nullopt;
    }
    const std::shared_ptr<const Image> image = iconImage(*icon);
    if (!image) {
        return std::nullopt;
    }
    return ghostColor(*image, false);
}

// ---- Icons -------------------------------------------------------------------------------

Color SwitcherContentView::ghostColor(const Image& icon) {
    return ghostColors_.color(icon, currentTokens().accentText);
}

Color SwitcherContentView::ghostColor(const Image& icon, bool emphasized) {
    return displayedGhostColor(ghostColor(icon), emphasized, renderingEnvironment_.increaseContrast,
                               renderingEnvironment_.isDark);
}

std::shared_ptr<const Image> SwitcherContentView::largeIconImage(
    const std::shared_ptr<const Image>& icon, const Rect& frame) {
    // The raster covers the frame enlarged as application icons are shown,
    // so it is drawn at the size at which it appears.
    const double side = frame.width() * LargeIconRasterCache::iconEnlargement;
    double scale = 2;
    if (const QWidget* top = window(); top != nullptr && top->windowHandle() != nullptr) {
        scale = top->windowHandle()->devicePixelRatio();
    }
    return largeIcons_.image(icon, side, scale, OverlayImageLayerView::appearanceName(*this));
}

// ---- Layout ------------------------------------------------------------------------------

void SwitcherContentView::layoutAll() {
    chromeView_->setGeometry(rect());
    if (!viewModel_) {
        return;
    }
    updateChromeAndRail();
    layoutContent();
}

void SwitcherContentView::updateChromeAndRail() {
    assert(viewModel_ && "a model to lay out");
    const ViewModel& model = *viewModel_;
    const OverlayLayout layout = model.overlayLayout();
    chromeView_->setGeometry(rect());
    chromeView_->update(viewModel_, model.headerPresentation, layout, headerGhostColor(model));
    updateRail(model, layout);
}

void SwitcherContentView::layoutContent() {
    if (!viewModel_) {
        return;
    }
    const ViewModel& model = *viewModel_;
    const OverlayLayout layout = model.overlayLayout();
    const Rect listFrame = layout.listFrame();
    const VisibleListItems items = model.visibleRows(listFrame, listFrame);
    updateWorkspaceBadges(listFrame, model, items.rows);
    updateLayerViews(model, items);
}

Rect SwitcherContentView::toSuperview(const Rect& rect, const QWidget& surface) const {
    const QWidget* host = surface.parentWidget();
    if (host == nullptr || host == this) {
        return rect;
    }
    const QPointF origin = host->mapFromGlobal(mapToGlobal(QPointF(rect.minX(), rect.minY())));
    return Rect{origin.x(), origin.y(), rect.width(), rect.height()};
}

void SwitcherContentView::updateWorkspaceBadges(const Rect& listFrame, const ViewModel& model,
                                                const std::vector<VisibleRow>& visibleRows) {
    workspaceBadgeClipView_->setGeometry(toQt(listFrame).toAlignedRect());
    std::unordered_set<WindowIdentity> used;
    for (const WorkspaceBadgePlacement& badge : workspaceBadgePlacements(
             listFrame, model, visibleRows, renderingEnvironment_.increaseContrast)) {
        used.insert(badge.identity);
        auto found = workspaceBadges_.find(badge.identity);
        ContentImageLayerView* view = nullptr;
        if (found == workspaceBadges_.end()) {
            view = new ContentImageLayerView(workspaceBadgeClipView_);
            view->dress(badge.image, badge.viewFrame, false, false, badge.imageCornerRadius, 1);
        } else {
            view = dressed(found->second.view);
            // An unchanged badge costs no layer work beyond its opacity.
            if (found->second.image != badge.image ||
                toQt(badge.viewFrame).toAlignedRect() != view->geometry()) {
                view->dress(badge.image, badge.viewFrame, false, false, badge.imageCornerRadius, 1);
            }
        }
        view->setImageOpacity(badge.imageOpacity);
        workspaceBadges_[badge.identity] = WorkspaceBadgeEntry{badge.image, view};
    }
    for (auto it = workspaceBadges_.begin(); it != workspaceBadges_.end();) {
        if (used.count(it->first) == 0) {
            delete it->second.view;
            it = workspaceBadges_.erase(it);
        } else {
            ++it;
        }
    }
    workspaceBadgeClipView_->setHidden(workspaceBadges_.empty());
}

void SwitcherContentView::updateLayerViews(const ViewModel& model, const VisibleListItems& items) {
    const OverlayLayout layout = model.overlayLayout();
    const Rect listFrame = layout.listFrame();
    const OverlayThemeTokens tokens = currentTokens();
    const bool increaseContrast = renderingEnvironment_.increaseContrast;
    const Rect imageFrame = previewImageFrame(model);
    const bool showsImage = !imageFrame.isEmpty();

    // S: the surface under a scoped list.
    const Rect surface = scopeListSurfaceFrame(railFrame(layout), listFrame,
                                               model.showsPreviewColumn, boundsOf(*this).maxX());
    const std::pair<Rect, std::optional<Color>> surfaceInputs{
        toSuperview(surface, *scopeListSurfaceView_), scopeListSurfaceColor(model, tokens)};
    if (lastLayers_.scopeSurface != surfaceInputs) {
        lastLayers_.scopeSurface = surfaceInputs;
        scopeListSurfaceView_->update(surfaceInputs.first, surfaceInputs.second);
    }

    // T: the lifted highlight.
    const TargetLiftPresentation lift = targetLift(model, listFrame, tokens, increaseContrast);
    const Rect liftGeometry = toSuperview(listFrame, *targetLiftView_);
    const std::pair<Rect, TargetLiftPresentation> liftInputs{liftGeometry, lift};
    if (lastLayers_.lift != liftInputs) {
        lastLayers_.lift = liftInputs;
        targetLiftView_->setGeometry(toQt(liftGeometry).toAlignedRect());
        OverlayTargetLiftView::TargetLayer layer;
        auto* liftView = static_cast<ContentTargetLiftView*>(targetLiftView_);
        if (lift.isShown) {
            layer.frame = lift.targetFrame;
            layer.color = lift.fill;
            layer.shape.addRoundedRect(
                QRectF(0, 0, lift.targetFrame.width(), lift.targetFrame.height()),
                lift.cornerRadius, lift.cornerRadius);
            liftView->setLift(lift.shadow, lift.borderColor, lift.borderWidth, lift.cornerRadius);
        } else {
            liftView->setLift(std::nullopt, std::nullopt, 0, 0);
        }
        targetLiftView_->setTargetLayer(layer);
        targetLiftView_->setVisible(lift.isShown);
    }

    // K and P: the stack card and the preview image.
    const std::tuple<std::optional<Rect>, Color, Color, bool> stackInputs{
        previewStackCardFrame(model), tokens.previewStackCard, tokens.hairline, increaseContrast};
    if (lastLayers_.stack != stackInputs) {
        lastLayers_.stack = stackInputs;
        previewStackLayerView_->update(std::get<0>(stackInputs), tokens, increaseContrast);
    }
    dressed(previewLayerView_)
        ->dress(showsImage ? model.previewImage : nullptr, imageFrame, false, true, 12, 1);
    previewShadowFrame_ = showsImage ? std::optional<Rect>(imageFrame) : std::nullopt;

    // I: the large icon and identity square where there is no preview image.
    const PreviewFallback fallback =
        previewFallback(model, tokens, increaseContrast, [&](const std::string& name) {
            return OverlaySymbolImages::image(name, tokens.primaryText, 72 * 0.62,
                                              FontWeight::semibold) != nullptr;
        });
    std::shared_ptr<const Image> icon;
    if (fallback.icon) {
        if (std::shared_ptr<const Image> source = iconImage(*fallback.icon)) {
            icon = largeIconImage(source, fallback.iconFrame);
        }
    }
    dressed(largeIconLayerView_)->dress(icon, fallback.iconFrame, true, true, 0, fallback.opacity);
    std::shared_ptr<const Image> identityImage;
    if (fallback.identity == PreviewFallback::Identity::workspace) {
        identityImage = fallback.workspaceImage;
    } else if (fallback.identity == PreviewFallback::Identity::profile) {
        identityImage = OverlaySymbolImages::image(*fallback.profileSymbolName, tokens.primaryText,
                                                   72 * 0.62, FontWeight::semibold);
    }
    auto* square = static_cast<ContentSurfaceView*>(fallbackIdentitySurfaceView_);
    const std::pair<Rect, std::optional<Color>> squareInputs{fallback.squareFrame,
                                                             fallback.squareColor};
    if (lastLayers_.identitySquare != squareInputs) {
        lastLayers_.identitySquare = squareInputs;
        square->update(fallback.squareFrame, fallback.squareColor);
    }
    square->setCornerRadius(fallback.squareCornerRadius);
    square->setBorder(fallback.squareBorderColor, fallback.squareBorderWidth);
    dressed(fallbackIdentityImageView_)
        ->dress(identityImage, fallback.identityImageFrame, false, false,
                fallback.identityImageCornerRadius, fallback.opacity);

    // G: the footer's status glyph.
    std::shared_ptr<const Image> glyph;
    Rect glyphFrame;
    if (const auto footer = makePreviewFooter(model, layout.previewFrame())) {
        glyph = OverlaySymbolImages::image(footer->symbolName, tokens.secondaryText, 12,
                                           FontWeight::regular);
        if (!glyph && footer->fallbackSymbolName) {
            glyph = OverlaySymbolImages::image(*footer->fallbackSymbolName, tokens.secondaryText,
                                               12, FontWeight::regular);
        }
        glyphFrame = footer->glyphFrame;
    }
    dressed(previewStatusGlyphView_)->dress(glyph, glyphFrame, false, false, 0, 1);

    // O: the overflow cues.
    const OverflowCues cues = overflowCues(model, listFrame, items, tokens, increaseContrast);
    const std::tuple<Rect, Rect, Color, double, Color, bool> cueInputs{
        cues.top, cues.bottom, cues.color, cues.opacity, cues.ruleColor, cues.usesRule};
    if (lastLayers_.cues != cueInputs) {
        lastLayers_.cues = cueInputs;
        topOverflowLayerView_->update(cues.top, true, cues.usesRule, cues.top.height() > 0,
                                      cues.color, cues.ruleColor, cues.opacity);
        bottomOverflowLayerView_->update(cues.bottom, false, cues.usesRule,
                                         cues.bottom.height() > 0, cues.color, cues.ruleColor,
                                         cues.opacity);
    }
}

// ---- Drawing -------------------------------------------------------------------------------

void SwitcherContentView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawContent(painter, event->region());
    // The preview image's shadow, which its own view cannot paint outside
    // its bounds. The offset is given with y upwards.
    if (previewShadowFrame_) {
        paintSoftShadow(painter, *previewShadowFrame_, 12, Color::black(0.28), 8, Size{0, 1});
    }
}

}  // namespace vorsett
