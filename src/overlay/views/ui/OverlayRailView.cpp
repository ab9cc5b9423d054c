#include "overlay/views/ui/OverlayRailView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWheelEvent>
#include <algorithm>
#include <mutex>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/ui/MistAccessibility.h"
#include "overlay/theme/ui/OverlayImageLayerView.h"
#include "overlay/theme/ui/OverlayOverflowLayerView.h"
#include "overlay/views/ui/ListPaintingSupport.h"
#include "overlay/views/ui/OverlayRoundedView.h"
#include "platform/Confinement.h"
#include "platform/Font.h"
#include "platform/Strings.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

OverlayRailView* railOf(const QWidget* widget) {
    for (QWidget* ancestor = widget->parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        if (auto* rail = dynamic_cast<OverlayRailView*>(ancestor)) {
            return rail;
        }
    }
    return nullptr;
}

// The rail as assistive technologies see it: a group named for the root list
// whose children are its buttons that show, in order.
class OverlayRailAccessible : public QAccessibleWidget {
  public:
    explicit OverlayRailAccessible(OverlayRailView* rail)
        : QAccessibleWidget(rail, QAccessible::Grouping) {}

    int childCount() const override {
        return static_cast<int>(rail()->accessibilityChildren().size());
    }
    QAccessibleInterface* child(int index) const override {
        const auto children = rail()->accessibilityChildren();
        if (index < 0 || index >= static_cast<int>(children.size())) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(children[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) {
            return -1;
        }
        const auto children = rail()->accessibilityChildren();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i] == child->object()) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

  private:
    OverlayRailView* rail() const { return static_cast<OverlayRailView*>(widget()); }
};

// A rail button: a push button named by its label, whose value says when it
// is the current scope, and whose parent is the rail itself.
class OverlayRailButtonAccessible : public QAccessibleWidget {
  public:
    explicit OverlayRailButtonAccessible(OverlayRailButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return button()->accessibilityValue
                       ? QString::fromStdString(*button()->accessibilityValue)
                       : QString();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessibleInterface* parent() const override {
        if (OverlayRailView* rail = railOf(button())) {
            return QAccessible::queryAccessibleInterface(rail);
        }
        return QAccessibleWidget::parent();
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            button()->click();
        }
    }

  private:
    OverlayRailButton* button() const { return static_cast<OverlayRailButton*>(widget()); }
};

QAccessibleInterface* railAccessibleFactory(const QString&, QObject* object) {
    if (auto* rail = dynamic_cast<OverlayRailView*>(object)) {
        return new OverlayRailAccessible(rail);
    }
    if (auto* button = dynamic_cast<OverlayRailButton*>(object)) {
        return new OverlayRailButtonAccessible(button);
    }
    return nullptr;
}

void installRailAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&railAccessibleFactory); });
}

// A wheel notch moves the rail by one fallback slot.
double railWheelDelta(const QWheelEvent& event) {
    if (!event.pixelDelta().isNull()) {
        return event.pixelDelta().y();
    }
    return event.angleDelta().y() / 120.0 * rail::fallbackSlotHeight;
}

}  // namespace

// ---- Button -----------------------------------------------------------------------------

OverlayRailButton::OverlayRailButton(QWidget* parent)
    : QAbstractButton(parent),
      ghostView_(new OverlayRoundedView(this)),
      iconView_(new OverlayImageLayerView(this)),
      badgeView_(new OverlayRoundedView(this)),
      badgeImageView_(new OverlayImageLayerView(badgeView_)) {
    installRailAccessibility();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    ghostView_->setObjectName("overlay.rail-ghost");
    badgeView_->setObjectName("overlay.rail-badge");
    ghostView_->hide();
    badgeView_->hide();
}

QWidget* OverlayRailButton::ghostView() const {
    return ghostView_;
}

QWidget* OverlayRailButton::badgeView() const {
    return badgeView_;
}

void OverlayRailButton::setMark(bool visible, const Color& fill, const Color& border,
                                double borderWidth) {
    markVisible_ = visible;
    markFill_ = fill;
    markBorder_ = border;
    markBorderWidth_ = borderWidth;
    update();
}

void OverlayRailButton::setGhost(const std::optional<Color>& color) {
    ghostView_->setVisible(color.has_value());
    ghostView_->setLayer(color, 4);
}

void OverlayRailButton::setBadgeLayer(const Color& fill, const Color& border) {
    badgeView_->setLayer(fill, badgeView_->cornerRadius(), 0.5, border);
    badgeView_->setVisible(badgeImage != nullptr);
}

void OverlayRailButton::layoutButton() {
    const rail::ButtonParts parts = rail::buttonParts(iconFrame, workspaceBadge);
    iconView_->setGeometry(toQt(iconFrame).toRect());
    iconView_->layoutImageLayer();
    ghostView_->setGeometry(toQt(parts.ghostFrame).toRect());
    markFrame_ = parts.markFrame;
    badgeView_->setGeometry(toQt(parts.badgeFrame).toRect());
    badgeView_->setCornerRadius(parts.badgeCornerRadius);
    badgeImageView_->sourceImage = badgeImage;
    badgeImageView_->isApplicationIcon = false;
    badgeImageView_->preservesBitmapResolution = false;
    badgeImageView_->backingScaleOverride.reset();
    badgeImageView_->setGeometry(toQt(parts.badgeImageFrame).toRect());
    badgeImageView_->setVisible(badgeImage != nullptr);
    // A workspace icon is cut to the badge's rounded square.
    const QRect imageRect(QPoint(0, 0), badgeImageView_->size());
    if (parts.badgeImageCornerRadius > 0 && !imageRect.isEmpty()) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(imageRect), parts.badgeImageCornerRadius,
                               parts.badgeImageCornerRadius);
        badgeImageView_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    } else {
        badgeImageView_->clearMask();
    }
    badgeImageView_->layoutImageLayer();
    update();
}

void OverlayRailButton::paintEvent(QPaintEvent*) {
    if (!markVisible_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(toQt(markFrame_), 9, 9);
    painter.fillPath(shape, toQColor(markFill_));
    if (markBorderWidth_ > 0) {
        const double half = markBorderWidth_ / 2;
        QPainterPath border;
        border.addRoundedRect(toQt(markFrame_).adjusted(half, half, -half, -half), 9 - half,
                              9 - half);
        painter.strokePath(border, QPen(toQColor(markBorder_), markBorderWidth_));
    }
}

void OverlayRailButton::resizeEvent(QResizeEvent*) {
    layoutButton();
}

// ---- Rail --------------------------------------------------------------------------------

OverlayRailView::OverlayRailView(QWidget* parent)
    : QWidget(parent),
      scrollView_(new QWidget(this)),
      documentView_(new QWidget(scrollView_)),
      topCue_(new OverlayOverflowLayerView(this)),
      bottomCue_(new OverlayOverflowLayerView(this)) {
    installRailAccessibility();
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QString::fromStdString(localizedString("all_windows")));
    scrollView_->setObjectName("overlay.rail-scroll");
    documentView_->setObjectName("overlay.rail-document");
    topCue_->setObjectName("overlay.rail-top-cue");
    bottomCue_->setObjectName("overlay.rail-bottom-cue");
    topCue_->hide();
    bottomCue_->hide();
}

OverlayRailView::~OverlayRailView() = default;

void OverlayRailView::update(const std::vector<SwitchTarget>& targets,
                             const std::optional<std::string>& currentBundleIdentifier,
                             const OverlayThemeTokens& tokens, bool increaseContrast,
                             const std::optional<SwitchTargetIdentity>& currentTargetIdentity,
                             const std::optional<OverlayRailSnapshot>& snapshot,
                             const RailKeysByIdentity& rootKeys, bool isDark, bool joinsList) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (isHidden()) {
        return;
    }
    const OverlayRailInput input{targets,
                                 currentBundleIdentifier,
                                 tokens,
                                 increaseContrast,
                                 currentTargetIdentity,
                                 snapshot,
                                 rootKeys,
                                 isDark,
                                 joinsList};
    if (!state_.apply(input)) {
        return;
    }
    // Surplus buttons go from the end; a click may still be on its way out
    // of one, so it is deleted once control returns to the event loop.
    while (buttons_.size() > targets.size()) {
        OverlayRailButton* surplus = buttons_.back();
        buttons_.pop_back();
        surplus->hide();
        surplus->setParent(nullptr);
        surplus->deleteLater();
    }
    while (buttons_.size() < targets.size()) {
        auto* button = new OverlayRailButton(documentView_);
        button->setGeometry(0, 0, 0, 0);
        QObject::connect(button, &QAbstractButton::clicked, this,
                         [this, button] { selectTarget(button->tag); });
        button->show();
        buttons_.push_back(button);
    }
    buttonFrames_.resize(buttons_.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        configureButton(i, targets[i]);
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    setNeedsLayout();
}

void OverlayRailView::configureButton(std::size_t index, const SwitchTarget& target) {
    const OverlayThemeTokens& tokens = *state_.tokens();
    const std::optional<OverlayRailSnapshot::Slot>& slot = state_.buttonSlots()[index];
    const bool isCurrent = state_.isCurrent(index);
    OverlayRailButton* button = buttons_[index];
    const std::string& label = state_.presentation()[index].label;

    button->tag = static_cast<std::int64_t>(index);
    button->setHidden(state_.isButtonHidden(index));
    button->setToolTip(QString::fromStdString(localizedFormat("rail_switch_tooltip", label)));
    button->setAccessibleName(QString::fromStdString(label));

    const double side = rail::iconSide(slot, isCurrent);
    button->badgeImage.reset();
    button->workspaceBadge = false;
    if (const WindowModel* window = targetWindow(target)) {
        if (window->workspaceIcon) {
            button->badgeImage = window->workspaceIcon;
            button->workspaceBadge = true;
        } else if (window->profile && window->profile->symbolName) {
            button->badgeImage =
                OverlaySymbolImages::image(*window->profile->symbolName, tokens.primaryText,
                                           0.62 * rail::badgeSide(side), FontWeight::semibold);
        }
    }

    std::optional<Color> ghost;
    if (slot && slot->ghostApplicationColor) {
        ghost = rail::ghostColor(*slot->ghostApplicationColor, state_.isDark(),
                                 state_.increaseContrast());
    }
    button->setGhost(ghost);

    const std::optional<IconHandle>& icon = state_.presentation()[index].image;
    OverlayImageLayerView* iconView = button->iconView();
    iconView->sourceImage = icon && iconImages ? iconImages(*icon) : nullptr;
    iconView->isApplicationIcon = true;
    iconView->preservesBitmapResolution = false;
    iconView->backingScaleOverride.reset();
    iconView->setVisible(true);

    const bool showsMark = isCurrent && !state_.joinsList();
    button->setMark(showsMark, tokens.railSelectionFill, tokens.outline,
                    showsMark && state_.increaseContrast() ? 1 : 0);
    button->setBadgeLayer(tokens.wash, tokens.hairline);
    button->accessibilityValue.reset();
    if (isCurrent) {
        button->accessibilityValue = localizedString("rail_current_scope");
    }
    button->layoutButton();
}

void OverlayRailView::reset() {
    VORSETT_ASSERT_MAIN_QUEUE();
    for (OverlayRailButton* button : buttons_) {
        button->hide();
        button->setParent(nullptr);
        button->deleteLater();
    }
    buttons_.clear();
    buttonFrames_.clear();
    state_.reset();
    tabFrame_.reset();
    topCue_->hide();
    bottomCue_->hide();
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    QWidget::update();
}

void OverlayRailView::selectTarget(std::int64_t tag) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (tag < 0 || tag >= static_cast<std::int64_t>(state_.targetIdentities().size()) ||
        !didSelectTarget) {
        return;
    }
    didSelectTarget(tag);
}

std::vector<OverlayRailButton*> OverlayRailView::accessibilityChildren() const {
    std::vector<OverlayRailButton*> children;
    for (OverlayRailButton* button : buttons_) {
        if (!button->isHidden()) {
            children.push_back(button);
        }
    }
    return children;
}

// ---- Layout and scrolling ------------------------------------------------------------------

void OverlayRailView::setNeedsLayout() {
    needsLayout_ = true;
    if (!layoutPosted_) {
        layoutPosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
}

void OverlayRailView::layoutIfNeeded() {
    if (needsLayout_) {
        layout();
    }
}

bool OverlayRailView::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        layoutPosted_ = false;
        layoutIfNeeded();
    }
    return QWidget::event(event);
}

double OverlayRailView::documentHeight() const {
    return std::max(static_cast<double>(height()),
                    rail::contentHeight(state_.snapshot(), buttons_.size()));
}

Rect OverlayRailView::visibleDocumentRect() const {
    return {0, scrollOffset_, static_cast<double>(width()), static_cast<double>(height())};
}

void OverlayRailView::scrollTo(double offset) {
    const double maximum = std::max(0.0, documentHeight() - height());
    const double clamped = std::clamp(offset, 0.0, maximum);
    if (clamped == scrollOffset_) {
        return;
    }
    scrollOffset_ = clamped;
    documentView_->move(0, static_cast<int>(std::lround(-scrollOffset_)));
    updateOverflowCues();
}

void OverlayRailView::layout() {
    VORSETT_ASSERT_MAIN_QUEUE();
    needsLayout_ = false;
    const double w = width();
    const double h = height();
    const Size scrollSize{w, h};
    const bool sizeChanged = scrollSize != lastScrollViewSize_;
    lastScrollViewSize_ = scrollSize;
    scrollView_->setGeometry(rect());

    // The document can shrink under the offset; keep the offset within it.
    const double document = documentHeight();
    scrollOffset_ = std::clamp(scrollOffset_, 0.0, std::max(0.0, document - h));
    documentView_->setGeometry(0, static_cast<int>(std::lround(-scrollOffset_)),
                               static_cast<int>(w), static_cast<int>(std::ceil(document)));

    buttonFrames_.resize(buttons_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const rail::ButtonFrames frames = rail::buttonFrames(
            state_.buttonSlots().size() > i ? state_.buttonSlots()[i] : std::nullopt,
            static_cast<std::int64_t>(i), state_.isCurrent(i), w);
        OverlayRailButton* button = buttons_[i];
        buttonFrames_[i] = frames.buttonFrame;
        const QRect placed = toQt(frames.buttonFrame).toRect();
        button->setGeometry(placed);
        // The icon is placed against the button's whole-point origin, so it
        // lands where its row showed it.
        const Rect icon{frames.iconFrame.minX() - placed.x(), frames.iconFrame.minY() - placed.y(),
                        frames.iconFrame.width(), frames.iconFrame.height()};
        if (icon != button->iconFrame) {
            button->iconFrame = icon;
            button->layoutButton();
        }
    }

    rail::ScrollInput scroll;
    scroll.appliesInitialScrollOffset = state_.appliesInitialScrollOffset();
    if (state_.snapshot()) {
        scroll.snapshotOffset = state_.snapshot()->initialScrollOffset;
    }
    scroll.keepsCurrentTargetVisible = state_.keepsCurrentTargetVisible();
    scroll.sizeChanged = sizeChanged;
    scroll.currentIndex = state_.currentIndex();
    scroll.buttonCount = buttons_.size();
    if (const auto index = state_.currentIndex();
        index && *index >= 0 && static_cast<std::size_t>(*index) < buttonFrames_.size()) {
        scroll.currentButtonFrame = buttonFrames_[static_cast<std::size_t>(*index)];
    }
    scroll.visibleRect = visibleDocumentRect();
    scroll.railHeight = h;
    scroll.contentHeight = rail::contentHeight(state_.snapshot(), buttons_.size());
    const rail::ScrollDecision decision = rail::scrollDecision(scroll);
    if (decision.offset) {
        scrollTo(*decision.offset);
    }
    if (decision.appliedInitialOffset) {
        state_.didApplyInitialScrollOffset();
    }
    state_.didLayout();
    updateOverflowCues();
    QWidget::update();
}

std::vector<rail::CueButton> OverlayRailView::cueButtons() const {
    std::vector<rail::CueButton> result;
    const std::size_t count = std::min(buttons_.size(), buttonFrames_.size());
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        result.push_back({buttonFrames_[i], buttons_[i]->isHidden()});
    }
    return result;
}

void OverlayRailView::updateOverflowCues() {
    if (!state_.tokens()) {
        return;
    }
    updateTabLayer();
    const OverlayThemeTokens& tokens = *state_.tokens();
    const rail::OverflowCues cues = rail::overflowCues(cueButtons(), visibleDocumentRect(), width(),
                                                       height(), documentHeight());
    topCue_->update(cues.top.frame, true, state_.increaseContrast(), cues.top.isVisible,
                    tokens.wash, tokens.outline, tokens.washOpacity);
    bottomCue_->update(cues.bottom.frame, false, state_.increaseContrast(), cues.bottom.isVisible,
                       tokens.wash, tokens.outline, tokens.washOpacity);
}

void OverlayRailView::updateTabLayer() {
    tabFrame_ =
        rail::tabFrame(state_.joinsList(), state_.currentIndex(), cueButtons(), scrollOffset_,
                       Rect{0, 0, static_cast<double>(width()), static_cast<double>(height())});
    QWidget::update();
}

std::optional<Color> OverlayRailView::dividerColor() const {
    const auto& tokens = state_.tokens();
    if (!tokens || tokens->scopeListSurface) {
        return std::nullopt;
    }
    return state_.increaseContrast() ? tokens->outline : tokens->hairline;
}

void OverlayRailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& tokens = state_.tokens();
    if (tabFrame_ && tokens && tokens->scopeListSurface) {
        const Rect bounds{0, 0, static_cast<double>(width()), static_cast<double>(height())};
        painter.fillPath(toQtPath(rail::railTabPath(*tabFrame_, bounds)),
                         toQColor(*tokens->scopeListSurface));
    }
    if (const auto divider = dividerColor()) {
        painter.fillRect(QRectF(std::max(0, width() - 1), 0, 1, height()), toQColor(*divider));
    }
}

void OverlayRailView::resizeEvent(QResizeEvent*) {
    layout();
}

void OverlayRailView::wheelEvent(QWheelEvent* event) {
    // The rail scrolls on its own; the list behind it never sees the wheel.
    event->accept();
    scrollTo(
        rail::scrolledOffset(scrollOffset_, railWheelDelta(*event), height(), documentHeight()));
}

}  // namespace vorsett
