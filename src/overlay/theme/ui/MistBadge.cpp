#include "overlay/theme/ui/MistBadge.h"

#include <QPainter>
#include <QPainterPath>

#include "overlay/theme/ColorArithmetic.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/ui/MistAccessibility.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

constexpr int badgeHeight = 20;
constexpr int labelTrailing = 7;

}  // namespace

MistBadge::MistBadge(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), checkmark_(new QLabel(this)) {
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(toQFont(Font::system(12, FontWeight::medium)));
    // Read as its text alone; the checkmark repeats what the text says.
    setMistAccessibleKind(this, MistAccessibleKind::staticText);
    setMistAccessibleKind(checkmark_, MistAccessibleKind::hidden);
    checkmark_->hide();
    setFixedHeight(badgeHeight);
    setAttribute(Qt::WA_NoSystemBackground);
}

void MistBadge::setTokens(const OverlayThemeTokens& tokens) {
    tokens_ = tokens;
    updateAppearance();
}

void MistBadge::updateAppearance() {
    if (!tokens_) {
        return;
    }
    const MistBadgeAppearance appearance = mistBadgeAppearance(*tokens_, style);
    background_ = appearance.background;
    QPalette palette = label_->palette();
    // The style's tint is too faint for a label on some fills (teal on a
    // light wash): it is deepened just enough to be read.
    const Color window = fromQColor(this->palette().color(QPalette::Window));
    palette.setColor(QPalette::WindowText,
                     toQColor(readableAgainst(appearance.labelColor,
                                              mistBadgeBackdrops(*tokens_, appearance, window),
                                              readableTextAim)));
    label_->setPalette(palette);
    checkmark_->clear();
    checkmark_->setVisible(appearance.showsCheckmark);
    if (appearance.showsCheckmark) {
        if (auto image = OverlaySymbolImages::image("checkmark.circle", appearance.tint, 12.0,
                                                    FontWeight::semibold)) {
            checkmark_->setPixmap(QPixmap::fromImage(toQImage(*image)));
        }
    }
    labelLeading_ = appearance.labelLeading;
    layoutContents();
    updateGeometry();
    update();
}

QSize MistBadge::sizeHint() const {
    const int width = static_cast<int>(labelLeading_) + label_->sizeHint().width() + labelTrailing;
    return QSize(width, badgeHeight);
}

void MistBadge::layoutContents() {
    const QSize mark = checkmark_->sizeHint();
    checkmark_->setGeometry(0, (height() - mark.height()) / 2, mark.width(), mark.height());
    const int labelHeight = label_->sizeHint().height();
    const int leading = static_cast<int>(labelLeading_);
    label_->setGeometry(leading, (height() - labelHeight) / 2,
                        std::max(width() - leading - labelTrailing, 0), labelHeight);
}

void MistBadge::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Its label reads on the window it sits in, which a new palette
    // changes; the palette reaches the badge after the window restyled it.
    if (event->type() == QEvent::PaletteChange) {
        updateAppearance();
    }
}

void MistBadge::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContents();
}

void MistBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(pill, toQColor(background_));
}

}  // namespace vorsett
