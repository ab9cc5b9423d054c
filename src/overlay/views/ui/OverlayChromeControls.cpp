#include "overlay/views/ui/OverlayChromeControls.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleHints>
#include <cmath>

#include "overlay/theme/OverlayHeaderLayout.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/ui/MistAccessibility.h"
#include "overlay/views/ui/OverlayChromeViewSupport.h"
#include "platform/Confinement.h"
#include "platform/Runtime.h"
#include "platform/Strings.h"
#include "platform/TextMeasurer.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTextMeasurer.h"

namespace vorsett {

namespace {

using chrome_support::qs;

void paintRoundedLayer(QWidget* widget, const std::optional<Color>& fill, double borderWidth,
                       const Color& borderColor, double radius) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget->rect()), radius, radius);
    if (fill) {
        painter.fillPath(shape, toQColor(*fill));
    }
    if (borderWidth > 0) {
        const double half = borderWidth / 2;
        QPainterPath border;
        border.addRoundedRect(QRectF(widget->rect()).adjusted(half, half, -half, -half),
                              std::max(radius - half, 0.0), std::max(radius - half, 0.0));
        painter.strokePath(border, QPen(toQColor(borderColor), borderWidth));
    }
}

// An image view shows one plain image (a symbol), or nothing and hides.
void showPlainImage(OverlayImageLayerView* view, std::shared_ptr<const Image> image) {
    chrome_support::showImage(view, std::move(image), false);
}

}  // namespace

// ---- Button -----------------------------------------------------------------------

OverlayChromeButton::OverlayChromeButton(QWidget* parent)
    : MistHoverButton(parent), symbolView_(new OverlayImageLayerView(this)) {
    symbolView_->setObjectName("overlay.button-symbol");
    symbolView_->hide();
}

OverlayChromeButton::Title OverlayChromeButton::attributedTitle(bool compact,
                                                                bool fitsWidth) const {
    const chrome_button::TitleParts parts = chrome_button::titleParts(
        {labelTitle, hoverTitle, keyHint, compactKeyHint, keepsTitleWhenCompact}, compact,
        pointerIsInside());
    Title result{parts.title, parts.keyHint};
    if (fitsWidth && maximumTextWidth && !result.title.empty()) {
        const double hintWidth =
            result.keyHint.empty()
                ? 0
                : textMeasurer().measuredTextWidth(
                      std::string(chrome_button::hintSeparator) + result.keyHint, hintFont);
        const double available = std::max(*maximumTextWidth - hintWidth, 0.0);
        result.title =
            chrome_button::fittedTitle(result.title, available, [this](const std::string& text) {
                return textMeasurer().measuredTextWidth(text, titleFont);
            });
    }
    return result;
}

double OverlayChromeButton::measuredWidth(const Title& title) const {
    double width = textMeasurer().measuredTextWidth(title.title, titleFont);
    if (!title.keyHint.empty()) {
        width += textMeasurer().measuredTextWidth(
            (title.title.empty() ? "" : chrome_button::hintSeparator) + title.keyHint, hintFont);
    }
    return width;
}

double OverlayChromeButton::leadingSymbolWidth() const {
    return chrome_button::leadingSymbolWidth(symbolName.has_value(), labelTitle.empty(), keyOnly);
}

std::optional<chrome_button::TextColors> OverlayChromeButton::textColors() const {
    return chrome_button::textColors(tokens(), interaction(), usesInlineSearchStyle,
                                     usesHintTextForTitle);
}

void OverlayChromeButton::applyTokens(const OverlayThemeTokens& tokens) {
    setCornerRadius(cornerRadiusOverride.value_or(tokens.buttonRadius));
    setTokens(tokens);
}

void OverlayChromeButton::updateAppearance() {
    if (!tokens()) {
        return;
    }
    const OverlayThemeTokens& t = *tokens();
    setLayer(chrome_button::background(t, interaction(), usesInlineSearchStyle),
             usesInlineSearchStyle ? 0 : t.controlBorderWidth, t.outline);
    setCornerRadius(cornerRadiusOverride.value_or(t.buttonRadius));

    const chrome_button::TextColors colors = *textColors();
    const Title title = attributedTitle(keyOnly, true);
    std::vector<Run> runs;
    if (!title.title.empty()) {
        runs.push_back(
            Run{qs(title.title), QtTextMeasurer::qFont(titleFont), colors.title, QImage(), 0});
    }
    if (!title.keyHint.empty()) {
        const QString separator =
            title.title.empty() ? QString() : QString::fromUtf8(chrome_button::hintSeparator);
        runs.push_back(Run{separator + qs(title.keyHint), QtTextMeasurer::qFont(hintFont),
                           colors.hint, QImage(), 0});
    }
    // A symbol beside the title moves a centred title right by half its
    // width; a left-aligned title starts after it.
    const double symbolWidth = leadingSymbolWidth();
    setTitlePlacement(alignsTitleLeft,
                      alignsTitleLeft ? sidePadding + symbolWidth : symbolWidth / 2);
    setTitleRuns(std::move(runs));
    layoutSymbol();
}

void OverlayChromeButton::layoutSymbol() {
    const QPalette& system = palette();
    const Color color = chrome_button::symbolColor(
        tokens(), interaction(), usesInlineSearchStyle, usesHintTextForTitle, usesTertiarySymbol,
        {fromQColor(system.color(QPalette::WindowText)),
         fromQColor(system.color(QPalette::PlaceholderText))});
    std::shared_ptr<const Image> image;
    const bool dropsSymbol = !labelTitle.empty() && !symbolSide && keyOnly;
    if (symbolName && !dropsSymbol) {
        image = OverlaySymbolImages::image(*symbolName, color);
    }
    if (!image && (!symbolName || !dropsSymbol) && fallbackSymbolName) {
        image = OverlaySymbolImages::image(*fallbackSymbolName, color);
    }
    const Rect frame = chrome_button::symbolFrame(
        Rect{0, 0, static_cast<double>(width()), static_cast<double>(height())}, symbolSide,
        symbolName.has_value(), labelTitle.empty(), keyOnly, sidePadding);
    symbolView_->setGeometry(toQt(frame).toRect());
    showPlainImage(symbolView_, std::move(image));
}

void OverlayChromeButton::resizeEvent(QResizeEvent* event) {
    MistHoverButton::resizeEvent(event);
    layoutSymbol();
}

// ---- Chip ---------------------------------------------------------------------------

OverlayHeaderChip::OverlayHeaderChip(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), symbolView_(new OverlayImageLayerView(this)) {
    label_->setFont(QtTextMeasurer::qFont(OverlayHeaderLayout::chipFont()));
    setMistAccessibleKind(label_, MistAccessibleKind::hidden);
    setMistAccessibleKind(this, MistAccessibleKind::staticText);
    symbolView_->hide();
}

void OverlayHeaderChip::clear() {
    hide();
    label_->clear();
    setToolTip(QString());
    setAccessibleName(QString());
    symbolView_->setGeometry(0, 0, 0, 0);
    showPlainImage(symbolView_, nullptr);
}

void OverlayHeaderChip::setLayer(const OverlayThemeTokens& tokens, bool increaseContrast) {
    fill_ = tokens.chipFill;
    borderWidth_ = increaseContrast ? 1 : 0;
    borderColor_ = tokens.outline;
    update();
}

void OverlayHeaderChip::configure(const std::string& stateKey, const OverlayThemeTokens& tokens,
                                  bool increaseContrast) {
    isFolded = false;
    const QString text = qs(localizedString(stateKey));
    label_->setText(text);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, toQColor(tokens.secondaryText));
    label_->setPalette(palette);
    setToolTip(text);
    setAccessibleName(text);
    setLayer(tokens, increaseContrast);
    symbolView_->setGeometry(0, 0, 0, 0);
    showPlainImage(symbolView_,
                   OverlaySymbolImages::image(WindowStatusPresentation{stateKey}.symbolName(),
                                              tokens.secondaryText, 14.0));
    layoutChip();
}

void OverlayHeaderChip::configureFolded(const std::vector<WindowStatusPresentation>& states,
                                        const OverlayThemeTokens& tokens, bool increaseContrast) {
    isFolded = true;
    isSymbolOnly = false;
    label_->show();
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const auto count = static_cast<std::int64_t>(states.size());
    label_->setText(qs(localizedFormat("overlay_header_more_states", count)));
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, toQColor(tokens.secondaryText));
    label_->setPalette(palette);
    const QString spoken = qs(
        localizedFormat("overlay_header_more_states_accessibility", count, spokenStates(states)));
    setToolTip(spoken);
    setAccessibleName(spoken);
    setLayer(tokens, increaseContrast);
    symbolView_->setGeometry(0, 0, 0, 0);
    showPlainImage(symbolView_, nullptr);
    layoutChip();
}

double OverlayHeaderChip::foldedWidth(std::int64_t count) const {
    const std::string text = localizedFormat("overlay_header_more_states", count);
    return std::ceil(textMeasurer().measuredTextWidth(text, OverlayHeaderLayout::chipFont())) + 12;
}

void OverlayHeaderChip::layoutChip() {
    const double w = width();
    const double h = height();
    const double labelHeight = std::max(h - labelTopInset, 0.0);
    if (isFolded) {
        label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label_->setGeometry(
            toQt(Rect{6, labelTopInset, std::max(w - 12, 0.0), labelHeight}).toAlignedRect());
        return;
    }
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const double symbolX = isSymbolOnly ? (w - 14) / 2 : 6;
    symbolView_->setGeometry(toQt(Rect{symbolX, (h - 14) / 2, 14, 14}).toRect());
    symbolView_->layoutImageLayer();
    label_->setGeometry(
        toQt(Rect{24, labelTopInset, std::max(w - 30, 0.0), labelHeight}).toAlignedRect());
}

void OverlayHeaderChip::paintEvent(QPaintEvent*) {
    paintRoundedLayer(this, fill_, borderWidth_, borderColor_, 5);
}

void OverlayHeaderChip::resizeEvent(QResizeEvent*) {
    layoutChip();
}

// ---- Search surface, focus ring and field -------------------------------------------

OverlaySearchSurface::OverlaySearchSurface(QWidget* parent) : QWidget(parent) {}

void OverlaySearchSurface::setLayer(std::optional<Color> fill, double borderWidth,
                                    Color borderColor) {
    fill_ = fill;
    borderWidth_ = borderWidth;
    borderColor_ = borderColor;
    update();
}

void OverlaySearchSurface::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (searchRequested) {
        searchRequested();
    }
}

void OverlaySearchSurface::paintEvent(QPaintEvent*) {
    paintRoundedLayer(this, fill_, borderWidth_, borderColor_, 7);
}

OverlayFocusRing::OverlayFocusRing(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OverlayFocusRing::paintEvent(QPaintEvent*) {
    paintRoundedLayer(this, std::nullopt, 3, color, 10);
}

namespace {

// Keeps the toolkit from drawing the field's caret, which the field draws
// itself.
class HiddenTextCursorStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TextCursorWidth) {
            return 0;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

OverlaySearchField::OverlaySearchField(QWidget* parent) : QLineEdit(parent) {
    auto* style = new HiddenTextCursorStyle;
    style->setParent(this);
    setStyle(style);
    QObject::connect(this, &QLineEdit::cursorPositionChanged, this,
                     [this] { restartCaretBlink(); });
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { restartCaretBlink(); });
}

void OverlaySearchField::applyTokens(const OverlayThemeTokens& tokens) {
    QPalette colors = palette();
    colors.setColor(QPalette::PlaceholderText, toQColor(tokens.secondaryText));
    setPalette(colors);
    caretColor_ = tokens.searchCaret;
    update();
}

Color OverlaySearchField::caretColor() const {
    return caretColor_ ? *caretColor_ : fromQColor(palette().color(QPalette::Text));
}

bool OverlaySearchField::caretShown() const {
    return hasFocus() && caretOn_;
}

OverlaySearchField::~OverlaySearchField() {
    stopCaretBlink();
}

void OverlaySearchField::restartCaretBlink() {
    if (!hasFocus()) {
        return;
    }
    stopCaretBlink();
    caretOn_ = true;
    // A flash time of zero asks for a steady caret.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (flashTime > 0) {
        const double interval = flashTime / 2000.0;
        caretBlink_ =
            runtime().scheduleRepeatingTimer(runtime().mainQueue(), interval, interval / 10,
                                             [field = QPointer<OverlaySearchField>(this)] {
                                                 if (field) {
                                                     field->toggleCaret();
                                                 }
                                             });
    }
    update();
}

void OverlaySearchField::stopCaretBlink() {
    if (caretBlink_) {
        caretBlink_->cancel();
        caretBlink_.reset();
    }
}

void OverlaySearchField::toggleCaret() {
    VORSETT_ASSERT_MAIN_QUEUE();
    caretOn_ = !caretOn_;
    update(caretRect().toAlignedRect());
}

QRectF OverlaySearchField::caretRect() const {
    // The toolkit's cursor rectangle is widened for repainting: it starts
    // 5 px left of the insertion point and is one pixel taller than the line.
    // The caret is one point wide.
    const QRect area = cursorRect();
    return QRectF(area.left() + 5, area.top(), 1, std::max(0, area.height() - 1));
}

void OverlaySearchField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!caretShown() || isReadOnly()) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(caretRect(), toQColor(caretColor()));
}

void OverlaySearchField::keyPressEvent(QKeyEvent* event) {
    std::optional<Command> command;
    switch (event->key()) {
        case Qt::Key_Escape:
            command = Command::cancel;
            break;
        case Qt::Key_Backspace:
            command = Command::deleteBackward;
            break;
        case Qt::Key_Delete:
            command = Command::deleteForward;
            break;
        case Qt::Key_Left:
            command = Command::moveLeft;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // An input method that is composing takes Return to commit its text.
            if (!hasMarkedText_) {
                command = Command::confirm;
            }
            break;
        default:
            break;
    }
    if (command && commandHandler && commandHandler(*command, event->modifiers())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void OverlaySearchField::inputMethodEvent(QInputMethodEvent* event) {
    hasMarkedText_ = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

void OverlaySearchField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    restartCaretBlink();
    if (editingDidBegin) {
        editingDidBegin();
    }
}

void OverlaySearchField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    stopCaretBlink();
    caretOn_ = false;
    if (editingDidEnd) {
        editingDidEnd();
    }
}

}  // namespace vorsett
