#include "overlay/views/ui/SwitcherContentView.h"

#include <QAccessible>
#include <QEvent>
#include <QPointer>
#include <QToolTip>
#include <QWindow>
#include <cassert>

#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/theme/ui/OverlayOverflowLayerView.h"
#include "overlay/theme/ui/OverlayPreviewStackLayerView.h"
#include "overlay/theme/ui/OverlaySurfaceLayerView.h"
#include "overlay/theme/ui/OverlayTargetLiftView.h"
#include "overlay/views/ContentUpdatePlan.h"
#include "overlay/views/ui/ContentLayerViews.h"
#include "overlay/views/ui/OverlayChromeView.h"
#include "overlay/views/ui/SwitcherContentAccessibility.h"
#include "overlay/views/ui/SwitcherContentPointerEvents.h"
#include "overlay/views/ui/SystemAppearanceFollower.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Confinement.h"
#include "platform/Strings.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

SwitcherContentView::SwitcherContentView(QWidget* parent) : QWidget(parent) {
    // The two surfaces lie behind the list: beside it in the parent given, as
    // the panel controller places them, else under everything of this view.
    QWidget* surfaceHost = parent != nullptr ? parent : this;
    scopeListSurfaceView_ = new OverlaySurfaceLayerView(surfaceHost);
    targetLiftView_ = new ContentTargetLiftView(surfaceHost);
    for (QWidget* surface :
         {static_cast<QWidget*>(scopeListSurfaceView_), static_cast<QWidget*>(targetLiftView_)}) {
        surface->hide();
        if (parent != nullptr) {
            surface->stackUnder(this);
        }
    }
    installSubviews();
    // The list draws its own backdrop-free content over the panel's surfaces.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    SwitcherContentViewHost& host = *this;
    pointerEvents_ = std::make_unique<SwitcherContentPointerEvents>(this, host);
    accessibility_ = std::make_unique<SwitcherContentAccessibility>(this, host);
    renderingEnvironment_ = effectiveEnvironment(*this);
    appearanceFollower_ =
        std::make_unique<SystemAppearanceFollower>(this, [this] { appearanceDidChange(); });
}

SwitcherContentView::~SwitcherContentView() {
    appearanceFollower_.reset();
    // The children are deleted after this body; events they send on the way
    // must no longer reach the pointer input or the tree.
    pointerEvents_.reset();
    accessibility_.reset();
}

void SwitcherContentView::installSubviews() {
    // Back to front: the badges, the preview card and image, the fallback
    // icon and square, the footer glyph, the overflow cues, then the rail and
    // the chrome above everything else.
    if (scopeListSurfaceView_->parentWidget() == this) {
        targetLiftView_->lower();
        scopeListSurfaceView_->lower();
    }
    workspaceBadgeClipView_ = new WorkspaceBadgeClipView(this);
    workspaceBadgeClipView_->hide();
    previewStackLayerView_ = new OverlayPreviewStackLayerView(this);
    previewLayerView_ = new ContentImageLayerView(this);
    largeIconLayerView_ = new ContentImageLayerView(this);
    fallbackIdentitySurfaceView_ = new ContentSurfaceView(this);
    previewStatusGlyphView_ = new ContentImageLayerView(this);
    topOverflowLayerView_ = new OverlayOverflowLayerView(this);
    bottomOverflowLayerView_ = new OverlayOverflowLayerView(this);
    for (QWidget* view : std::initializer_list<QWidget*>{
             previewStackLayerView_, previewLayerView_, largeIconLayerView_,
             fallbackIdentitySurfaceView_, previewStatusGlyphView_, topOverflowLayerView_,
             bottomOverflowLayerView_}) {
        view->hide();
    }
    installRail();
    chromeView_ = new OverlayChromeView(this);
    largeIconLayerView_->setObjectName("overlay.preview-fallback-app");
    fallbackIdentitySurfaceView_->setObjectName("overlay.preview-fallback-identity");
    fallbackIdentityImageView_ = new ContentImageLayerView(fallbackIdentitySurfaceView_);
    fallbackIdentityImageView_->hide();
    chromeView_->searchAccessibilitySharedFocusElement = this;
    connectChrome();
    chromeView_->raise();
    // The chrome lies over the whole view, rows included. Qt drops a move
    // without a button at the first widget under the pointer that does not
    // track the pointer instead of handing it to its parent, so without this
    // the rows would never see the pointer move and hover would not follow
    // it (clicks, which the chrome ignores, reach the rows either way).
    chromeView_->setMouseTracking(true);
}

void SwitcherContentView::connectChrome() {
    // Each connection holds the view weakly and does nothing once it is gone.
    QPointer<SwitcherContentView> self(this);
    chromeView_->searchDidRequest = [self] {
        if (self && self->searchDidRequest) {
            self->searchDidRequest();
        }
    };
    chromeView_->searchDidChange = [self](const std::string& text) {
        if (self && self->searchDidChange) {
            self->searchDidChange(text);
        }
    };
    chromeView_->searchClearDidRequest = [self] {
        if (self && self->searchClearDidRequest) {
            self->searchClearDidRequest();
        }
    };
    chromeView_->scopeBackDidRequest = [self] {
        if (!self) {
            return;
        }
        // The back button leaves a search scope while searching, else it
        // returns to all applications.
        if (self->viewModel_ && self->viewModel_->isSearching) {
            if (self->searchScopeRemovalDidRequest) {
                self->searchScopeRemovalDidRequest();
            }
        } else if (self->showAllApplicationsDidRequest) {
            self->showAllApplicationsDidRequest();
        }
    };
    chromeView_->cancelDidRequest = [self] {
        if (self && self->cancelDidRequest) {
            self->cancelDidRequest();
        }
    };
    chromeView_->confirmDidRequest = [self] {
        if (self && self->searchConfirmDidRequest) {
            self->searchConfirmDidRequest();
        }
    };
    chromeView_->menuDidRequest = [self](const Rect& frame) {
        if (self && self->menuDidClick) {
            self->menuDidClick(frame);
        }
    };
    chromeView_->openDidRequest = [self] {
        if (self && self->showApplicationWindowsDidRequest) {
            self->showApplicationWindowsDidRequest();
        }
    };
    chromeView_->rowsDidRequest = [self] {
        if (self && self->rowsDidRequest) {
            self->rowsDidRequest();
        }
    };
}

void SwitcherContentView::setIconImages(IconImageProvider provider) {
    iconImages_ = provider;
    setRailIconImages(provider);
    chromeView_->iconImages = std::move(provider);
}

std::shared_ptr<const Image> SwitcherContentView::iconImage(const IconHandle& icon) const {
    return iconImages_ ? iconImages_(icon) : nullptr;
}

void SwitcherContentView::setRootRailSnapshot(std::optional<OverlayRailSnapshot> snapshot) {
    VORSETT_ASSERT_MAIN_QUEUE();
    rootRailSnapshot_ = std::move(snapshot);
}

std::optional<OverlayRailSnapshot> SwitcherContentView::makeRailSnapshot() {
    VORSETT_ASSERT_MAIN_QUEUE();
    return vorsett::makeRailSnapshot(viewModel_ ? &*viewModel_ : nullptr, rootRailSnapshot_,
                                     [this](const IconHandle& icon) -> std::optional<Color> {
                                         if (std::shared_ptr<const Image> image = iconImage(icon)) {
                                             return ghostColor(*image);
                                         }
                                         return std::nullopt;
                                     });
}

bool SwitcherContentView::acceptsFirstResponder() const {
    if (!viewModel_ || !viewModel_->isSearching) {
        return true;
    }
    return viewModel_->secureInputEnabled;
}

OverlayThemeTokens SwitcherContentView::currentTokens() const {
    if (cachedThemeTokens_) {
        return *cachedThemeTokens_;
    }
    return OverlayThemeCache::tokens(OverlayTheme::mist, renderingEnvironment_);
}

QWidget* SwitcherContentView::workspaceBadgeClipView() const {
    return workspaceBadgeClipView_;
}

std::vector<std::pair<WindowIdentity, OverlayImageLayerView*>>
SwitcherContentView::workspaceBadgeViews() const {
    std::vector<std::pair<WindowIdentity, OverlayImageLayerView*>> views;
    for (const auto& [identity, entry] : workspaceBadges_) {
        views.emplace_back(identity, entry.view);
    }
    // Ordered by where the badges stand, so callers see a stable order.
    std::sort(views.begin(), views.end(), [](const auto& a, const auto& b) {
        return std::pair(a.second->y(), a.second->x()) < std::pair(b.second->y(), b.second->x());
    });
    return views;
}

std::optional<std::int64_t> SwitcherContentView::rowIndex(Point point) const {
    for (const VisibleRow& row : rows_.visibleRows()) {
        if (row.rect.contains(point)) {
            return row.index;
        }
    }
    return std::nullopt;
}

// ---- Reset ---------------------------------------------------------------------------

void SwitcherContentView::reset() {
    VORSETT_ASSERT_MAIN_QUEUE();
    viewModel_.reset();
    chromeView_->refreshHeaderAndSearchState();
    resetRail();
    rootRailSnapshot_.reset();
    scopeListSurfaceView_->update(Rect{}, std::nullopt);
    targetLiftView_->setGeometry(QRect());
    targetLiftView_->setTargetLayer({});
    targetLiftView_->hide();
    previewStackLayerView_->update(std::nullopt, currentTokens(), false);
    for (OverlayImageLayerView* view :
         {previewLayerView_, previewStatusGlyphView_, largeIconLayerView_}) {
        static_cast<ContentImageLayerView*>(view)->empty();
    }
    previewShadowFrame_.reset();
    lastLayers_ = {};
    fallbackIdentitySurfaceView_->update(Rect{}, std::nullopt);
    static_cast<ContentImageLayerView*>(fallbackIdentityImageView_)->empty();
    for (auto& [identity, entry] : workspaceBadges_) {
        delete entry.view;
    }
    workspaceBadges_.clear();
    workspaceBadgeClipView_->hide();
    resetAccessibility();
    QWidget::update();
}

void SwitcherContentView::resetSearchField() {
    VORSETT_ASSERT_MAIN_QUEUE();
    chromeView_->clearSearchField();
    if (window() != nullptr && isVisible()) {
        setFocus(Qt::OtherFocusReason);
    }
}

// ---- Apply ---------------------------------------------------------------------------

void SwitcherContentView::apply(const ViewModel& model, bool isPrimaryPanel) {
    apply(std::make_shared<const ViewModel>(model), isPrimaryPanel);
}

void SwitcherContentView::apply(std::shared_ptr<const ViewModel> next, bool isPrimaryPanel) {
    VORSETT_ASSERT_MAIN_QUEUE();
    assert(next && "a model to show");
    const ViewModel& model = *next;
    // The previous model stays until the new one is stored, so every
    // comparison has both sides.
    std::shared_ptr<const ViewModel> previous = std::move(viewModel_);
    viewModel_.reset();
    const ViewModel* old = previous.get();
    const OverlayAppearanceEnvironment previousEnvironment = renderingEnvironment_;
    refreshRenderingEnvironment(model);
    const bool environmentUnchanged = sameEnvironment(previousEnvironment, renderingEnvironment_);
    if (old == nullptr) {
        // The first model of a session is applied before the panel is
        // mapped, and asking where the pointer is would be a round trip to
        // the window system on the way to the map: the panel's owner anchors
        // the gate once the panel is shown.
        pointerEvents_->setPointerActivation(OverlayPointerActivation{});
    } else if (reanchorsPointer(old, model)) {
        pointerEvents_->reanchorPointerActivation();
    }
    const ContentChange change = contentChange(old, model, environmentUnchanged);
    if (!change.rowsKept) {
        rows_.rebuild(model);
    }
    viewModel_ = std::move(next);
    layoutContent();
    updateChromeAndRail();

    const bool valueChanged = accessibilityValueChanged(old, *viewModel_);
    updateListAccessibility(*viewModel_);
    if (rows_.updateVisibleRows(
            *viewModel_, Rect{0, 0, static_cast<double>(width()), static_cast<double>(height())},
            renderedShortcutColumnWidth_)) {
        // Tool tips are answered from `statusToolTips` when Qt asks; a
        // visible tip over a rectangle that moved is taken down.
        QToolTip::hideText();
    }
    accessibilityDidApply(valueChanged);
    const SwitchTarget* highlighted = viewModel_->highlightedTarget();
    if (isPrimaryPanel && valueChanged && highlighted != nullptr) {
        const SwitchTargetIdentity identity = targetIdentity(*highlighted);
        const auto& targets = viewModel_->targets;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (targetIdentity(targets[i]) == identity) {
                if (Installed<AccessibilityAnnouncer>::isInstalled()) {
                    announceForAccessibility(accessibilityLabel(
                        *highlighted, static_cast<std::int64_t>(i), false,
                        static_cast<std::int64_t>(targets.size()), false, &*viewModel_));
                }
                accessibilitySelectionDidChange();
                break;
            }
        }
    }
    invalidateDisplay(old, *viewModel_, change.scrollUnchanged);
}

void SwitcherContentView::invalidateDisplay(const ViewModel* previous, const ViewModel& next,
                                            bool scrollUnchanged) {
    const ContentInvalidation invalidation = contentInvalidation(
        previous, next, scrollUnchanged,
        Rect{0, 0, static_cast<double>(width()), static_cast<double>(height())});
    if (invalidation.wholeView) {
        QWidget::update();
        return;
    }
    for (const Rect& rect : invalidation.rects) {
        QWidget::update(toQt(rect).toAlignedRect());
    }
}

void SwitcherContentView::updateListAccessibility(const ViewModel& model) {
    listAccessibilityValue_ = vorsett::listAccessibilityValue(model);
    accessibility_->setListElement(model.isSearching,
                                   QString::fromStdString(localizedString("windows")),
                                   QString::fromStdString(listAccessibilityValue_));
}

// ---- Events ----------------------------------------------------------------------------

void SwitcherContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutAll();
}

void SwitcherContentView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        appearanceDidChange();
    }
}

void SwitcherContentView::appearanceDidChange() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // Tokens and colours follow the appearance unless the model fixes its
    // own environment.
    if (viewModel_) {
        refreshRenderingEnvironment(*viewModel_);
        // Increased contrast widens the shortcut column, which the tool tips
        // over the state symbols stop at.
        if (rows_.updateVisibleRows(
                *viewModel_,
                Rect{0, 0, static_cast<double>(width()), static_cast<double>(height())},
                renderedShortcutColumnWidth_)) {
            QToolTip::hideText();
        }
    }
    layoutAll();
    QWidget::update();
}

bool SwitcherContentView::event(QEvent* event) {
    // Pointer input takes mouse, wheel, enter and leave and tool-tip events;
    // what it leaves goes on as usual.
    // Events sent while the view is made or taken apart find no input yet.
    return (pointerEvents_ && pointerEvents_->handle(event)) || QWidget::event(event);
}

const OverlayPointerActivation& SwitcherContentView::pointerActivation() const {
    return pointerEvents_->input().pointerActivation();
}

void SwitcherContentView::setPointerActivation(const OverlayPointerActivation& activation) {
    pointerEvents_->setPointerActivation(activation);
}

}  // namespace vorsett
