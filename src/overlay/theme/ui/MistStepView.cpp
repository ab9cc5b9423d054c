#include "overlay/theme/ui/MistStepView.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/ui/MistAccessibility.h"
#include "overlay/theme/ui/MistBackgroundView.h"
#include "overlay/theme/ui/MistBadge.h"
#include "overlay/theme/ui/MistFillView.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

constexpr double cornerRadius = 12;
constexpr double symbolTileCornerRadius = 8;
constexpr const char* actionRowName = "MistStepActionRow";

void setTextColor(QLabel* label, const Color& color) {
    if (label == nullptr) {
        return;
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toQColor(color));
    label->setPalette(palette);
}

}  // namespace

MistStepView::MistStepView(std::string symbolName, const QString& title, const QString& description,
                           MistBadge* badge, QWidget* accessory, MistBadgeStyle symbolStyle,
                           QWidget* detail, QLabel* actionStatus,
                           const std::vector<QWidget*>& actions, QWidget* parent)
    : QWidget(parent),
      titleLabel_(new QLabel(title)),
      descriptionLabel_(new QLabel(description)),
      symbolName_(std::move(symbolName)),
      symbolStyle_(symbolStyle),
      symbolTile_(new MistFillView(32.0, 32.0)),
      symbolView_(new QLabel(symbolTile_)),
      badge_(badge),
      actionStatus_(actionStatus) {
    setAttribute(Qt::WA_NoSystemBackground);
    titleLabel_->setTextFormat(Qt::PlainText);
    descriptionLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setFont(toQFont(Font::system(14, FontWeight::semibold)));
    descriptionLabel_->setFont(toQFont(Font::system(13)));
    descriptionLabel_->setWordWrap(true);
    // The title is a heading to jump between steps; the symbol only repeats
    // the title.
    setMistAccessibleKind(titleLabel_, MistAccessibleKind::heading);
    setMistAccessibleKind(symbolView_, MistAccessibleKind::hidden);
    setMistAccessibleKind(this, MistAccessibleKind::group);

    symbolTile_->setCornerRadius(symbolTileCornerRadius);
    // The symbol sits in the middle of its tile.
    auto* tileLayout = new QHBoxLayout(symbolTile_);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(symbolView_, 0, Qt::AlignCenter);

    // Everything lives in one column, the step's first child.
    auto* mainColumn = new QWidget(this);
    setMistAccessibleKind(mainColumn, MistAccessibleKind::group);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(mainColumn);
    auto* rows = new QVBoxLayout(mainColumn);
    rows->setContentsMargins(16, 14, 20, 14);
    rows->setSpacing(8);

    auto* titleLine = new QHBoxLayout();
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(8);
    titleLine->addWidget(titleLabel_, 0, Qt::AlignVCenter);
    if (badge_ != nullptr) {
        titleLine->addWidget(badge_, 0, Qt::AlignVCenter);
    }
    titleLine->addStretch(1);

    auto* textColumn = new QVBoxLayout();
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(4);
    textColumn->addLayout(titleLine);
    textColumn->addWidget(descriptionLabel_);
    pinFullWidth({descriptionLabel_}, textColumn);

    auto* firstLine = new QHBoxLayout();
    firstLine->setContentsMargins(0, 0, 0, 0);
    firstLine->setSpacing(14);
    firstLine->addWidget(symbolTile_, 0, Qt::AlignTop);
    firstLine->addLayout(textColumn, 1);
    if (accessory != nullptr) {
        auto* container = new QWidget();
        auto* centred = new QHBoxLayout(container);
        centred->setContentsMargins(0, 0, 0, 0);
        centred->addWidget(accessory, 0, Qt::AlignCenter);
        // As wide as the accessory is now: a recorder's longer shortcut, or
        // a badge shown in place of a button, keeps its room.
        container->setFixedHeight(32);
        container->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        firstLine->addWidget(container, 0, Qt::AlignTop);
    }
    rows->addLayout(firstLine);

    if (detail != nullptr) {
        auto* detailBox = new QVBoxLayout();
        detailBox->setContentsMargins(46, 0, 0, 0);
        detailBox->setSpacing(0);
        detailBox->addWidget(detail);
        pinFullWidth({detail}, detailBox);
        rows->addLayout(detailBox);
    }

    if (actionStatus_ != nullptr) {
        auto* actionRow = new QWidget(mainColumn);
        actionRow->setObjectName(actionRowName);
        // A line's height, or as tall as a status that wraps needs.
        actionRow->setMinimumHeight(26);
        auto* line = new QHBoxLayout(actionRow);
        line->setContentsMargins(46, 0, 0, 0);
        line->setSpacing(8);
        actionStatus_->setFont(toQFont(Font::system(12.5, FontWeight::medium)));
        // The status takes the free space; the actions keep their width.
        line->addWidget(actionStatus_, 1, Qt::AlignVCenter);
        for (QWidget* action : actions) {
            // Centred in the row at their own height, or the row's where
            // that is less: a taller button does not make the row taller.
            QSizePolicy policy = action->sizePolicy();
            policy.setVerticalPolicy(QSizePolicy::Ignored);
            action->setSizePolicy(policy);
            line->addWidget(action, 0, Qt::AlignVCenter);
        }
        // As tall as it needs, however tall the step is made.
        rows->addWidget(actionRow, 0, Qt::AlignTop);
    } else {
        // Actions without a status are not shown.
        for (QWidget* action : actions) {
            action->setParent(this);
            action->hide();
        }
    }
}

QWidget* MistStepView::actionRow() const {
    const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (children.isEmpty()) {
        return nullptr;
    }
    return children.front()->findChild<QWidget*>(actionRowName, Qt::FindDirectChildrenOnly);
}

void MistStepView::updateAppearance() {
    if (!tokens) {
        return;
    }
    appearance_ = mistStepAppearance(*tokens, isLifted, symbolStyle_);
    if (appearance_.shadowOpacity > 0) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(toQColor(appearance_.shadowColor.withAlpha(appearance_.shadowOpacity)));
        shadow->setBlurRadius(appearance_.shadowRadius);
        // The offset is y upward; the widget is y downward.
        shadow->setOffset(appearance_.shadowOffset.width, -appearance_.shadowOffset.height);
        setGraphicsEffect(shadow);
    } else {
        setGraphicsEffect(nullptr);
    }
    symbolTile_->setColor(appearance_.tileColor);
    if (auto image =
            OverlaySymbolImages::image(symbolName_, appearance_.tint, 15.0, FontWeight::regular)) {
        symbolView_->setPixmap(QPixmap::fromImage(toQImage(*image)));
    } else {
        symbolView_->clear();
    }
    setTextColor(titleLabel_, appearance_.titleColor);
    setTextColor(descriptionLabel_, appearance_.descriptionColor);
    setTextColor(actionStatus_, appearance_.actionStatusColor);
    if (badge_ != nullptr) {
        badge_->setTokens(*tokens);
    }
    update();
}

void MistStepView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, toQColor(appearance_.background));
    if (appearance_.borderWidth > 0) {
        const double half = appearance_.borderWidth / 2;
        QPainterPath border;
        border.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half),
                              cornerRadius - half, cornerRadius - half);
        painter.strokePath(border,
                           QPen(toQColor(appearance_.borderColor), appearance_.borderWidth));
    }
}

}  // namespace vorsett
