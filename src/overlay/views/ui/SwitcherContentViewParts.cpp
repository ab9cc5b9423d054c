#include <QPaintEvent>
#include <QPointer>
#include <QWindow>

#include "overlay/views/ui/OverlayChromeView.h"
#include "overlay/views/ui/OverlayRailView.h"
#include "overlay/views/ui/SwitcherContentView.h"
#include "overlay/views/ui/SwitcherListPainter.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

// ---- The rail ------------------------------------------------------------------------

void SwitcherContentView::installRail() {
    railView_ = new OverlayRailView(this);
    railView_->hide();
    QPointer<SwitcherContentView> self(this);
    railView_->didSelectTarget = [self](std::int64_t index) {
        if (self && self->rootTargetDidClick) {
            self->rootTargetDidClick(index);
        }
    };
}

void SwitcherContentView::updateRail(const ViewModel& model, const OverlayLayout& layout) {
    railView_->setGeometry(toQt(railFrame(layout)).toAlignedRect());
    railView_->setHidden(!model.showsRail);
    if (!model.showsRail) {
        return;
    }
    const bool joinsList =
        !model.targets.empty() && (!model.isSearching || model.searchScopePresentation);
    railView_->update(model.rootTargets, model.railScopeBundleIdentifier, currentTokens(),
                      renderingEnvironment_.increaseContrast, model.railScopeTargetIdentity,
                      rootRailSnapshot_, model.rootRailKeysByIdentity, renderingEnvironment_.isDark,
                      joinsList);
}

void SwitcherContentView::resetRail() {
    railView_->reset();
}

void SwitcherContentView::setRailIconImages(const IconImageProvider& provider) {
    railView_->iconImages = provider;
}

// ---- The drawing pass --------------------------------------------------------------------

void SwitcherContentView::drawContent(QPainter& painter, const QRegion& dirty) {
    if (!viewModel_) {
        return;
    }
    SwitcherListDrawingInput input;
    input.model = &*viewModel_;
    input.tokens = currentTokens();
    input.environment = renderingEnvironment_;
    input.shortcutColumnWidth = renderedShortcutColumnWidth_;
    input.contextColumnWidth = rows_.contextColumnWidth();
    input.bounds = Rect{0, 0, static_cast<double>(width()), static_cast<double>(height())};
    input.backingScale = 2;
    if (const QWidget* top = window(); top != nullptr && top->windowHandle() != nullptr) {
        input.backingScale = top->windowHandle()->devicePixelRatio();
    } else {
        input.backingScale = painter.device()->devicePixelRatioF();
    }
    input.dirtyRegion = dirty;
    input.icons.image = [this](const IconHandle& icon) { return iconImage(icon); };
    input.icons.raster = [this](const Image& image, int pixelSide) -> QImage {
        // The cache keeps the raster, never the source, so a non-owning
        // handle on the image is enough for the call.
        std::shared_ptr<const Image> source(std::shared_ptr<const Image>(), &image);
        std::shared_ptr<const Image> raster =
            rowIcons_.image(source, pixelSide, 1, OverlayImageLayerView::appearanceName(*this));
        return raster ? toQImage(*raster) : QImage();
    };
    input.icons.ghostColor = [this](const Image& image, bool emphasized) {
        return ghostColor(image, emphasized);
    };
    SwitcherListPainter(painter, input).drawPass();
}

// ---- Host of pointer input and the accessibility tree ----------------------------------

QWidget* SwitcherContentView::hostWidget() const {
    return const_cast<SwitcherContentView*>(this);
}

const SwitcherContentViewModel* SwitcherContentView::hostViewModel() const {
    return viewModel_ ? &*viewModel_ : nullptr;
}

Rect SwitcherContentView::hostListRect() const {
    return rows_.listRect();
}

const std::vector<VisibleRow>& SwitcherContentView::hostVisibleRows() const {
    return rows_.visibleRows();
}

const std::vector<StatusToolTip>& SwitcherContentView::hostStatusToolTips() const {
    return rows_.statusToolTips();
}

OverlayChromeView* SwitcherContentView::hostChromeView() const {
    return chromeView_;
}

QWidget* SwitcherContentView::hostRailView() const {
    return railView_;
}

const SwitcherContentInputCallbacks& SwitcherContentView::hostCallbacks() const {
    return *this;
}

}  // namespace vorsett
