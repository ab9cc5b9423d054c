#include "windows/ui/InsightsWindowController.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "overlay/theme/ui/MistBackgroundView.h"
#include "overlay/theme/ui/MistFillView.h"
#include "platform/Confinement.h"
#include "platform/qt/QtConversions.h"
#include "windows/WindowSymbolNames.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

constexpr int shareBarHeight = 4;

QWidget* hairline(const OverlayThemeTokens& tokens, bool vertical) {
    auto* line =
        vertical ? new MistFillView(1.0, std::nullopt) : new MistFillView(std::nullopt, 1.0);
    line->setColor(tokens.hairline);
    return line;
}

// A bordered card in the sheet colour behind the share cells.
class ShareCard : public QWidget {
  public:
    explicit ShareCard(const OverlayThemeTokens& tokens) : tokens_(tokens) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double border = tokens_.controlBorderWidth;
        QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.setBrush(toQColor(tokens_.sheet));
        painter.setPen(border > 0 ? QPen(toQColor(tokens_.outline), border) : Qt::NoPen);
        painter.drawRoundedRect(box, 12, 12);
    }

  private:
    OverlayThemeTokens tokens_;
};

}  // namespace

InsightsShareBar::InsightsShareBar(double fraction, const OverlayThemeTokens& tokens,
                                   QWidget* parent)
    : QWidget(parent),
      fraction_(std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0)),
      tokens_(tokens) {
    setFixedHeight(shareBarHeight);
    setAccessibleName(QString());
}

void InsightsShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(tokens_.controlFill));
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
    const double fill = shareBarFillWidth(fraction_, width(), height());
    if (fill > 0) {
        painter.setBrush(toQColor(tokens_.accentText));
        painter.drawRoundedRect(QRectF(0, 0, fill, height()), 2, 2);
    }
}

InsightsWindowController::InsightsWindowController(Sources sources, QWidget* parent)
    : QWidget(parent, programWindowFlags()),
      sources_(std::move(sources)),
      background_(new MistBackgroundView(this)),
      contentStack_(new QVBoxLayout(background_)) {
    VORSETT_ASSERT_MAIN_QUEUE();
    setWindowTitle(localizedText("insights_title"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background_);
    contentStack_->setContentsMargins(0, 0, 0, 0);
    contentStack_->setSpacing(0);
    setFixedWidth(windowWidth);
    background_->appearanceDidChange = [this] { rebuildInsights(); };
}

void InsightsWindowController::showWindow() {
    VORSETT_ASSERT_MAIN_QUEUE();
    content_ = makeInsightsContent(sources_.statistics ? sources_.statistics() : SwitchStatistics{},
                                   sources_.applicationName);
    rebuildInsights();
    const bool wasVisible = isVisible();
    const QRect area = wasVisible ? QRect() : windowOpeningArea(*this, sources_.openingArea, {});
    if (area.isValid()) {
        // Centred, title bar included, when it appears; shows while open
        // keep where the user put it. Placed before it is mapped, by its
        // client's position: a move after mapping races the window manager's
        // own placement.
        QRect client(QPoint(0, 0), size());
        client.moveCenter(area.center());
        client.translate(0, windowFrameAllowance(*this) / 2);
        setGeometry(client);
    }
    show();
    bringToFront(*this);
}

QWidget* InsightsWindowController::makeShareCell(const QString& title, const std::string& share,
                                                 double fraction, const QString& detail,
                                                 const OverlayThemeTokens& tokens) {
    auto* cell = new QWidget();
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(makeWindowLabel(title, 13, QFont::DemiBold, tokens.primaryText));
    header->addStretch(1);
    auto* shareLabel =
        makeWindowLabel(QString::fromStdString(share), 20, QFont::DemiBold, tokens.primaryText);
    header->addWidget(shareLabel);
    column->addLayout(header);
    column->addWidget(new InsightsShareBar(fraction, tokens));
    column->addWidget(makeWindowLabel(detail, 12, QFont::Normal, tokens.secondaryText, true));
    // The shorter cell keeps its rows at the top, level with its neighbour's.
    column->addStretch(1);
    cell->setAccessibleName(title + ", " + QString::fromStdString(share) + ". " + detail);
    return cell;
}

QWidget* InsightsWindowController::makeApplicationRow(
    const InsightsContent::Application& application, const OverlayThemeTokens& tokens,
    int countWidth) {
    auto* row = new QWidget();
    row->setFixedHeight(34);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 0, 12, 0);
    line->setSpacing(10);
    QImage icon = sources_.applicationIcon ? sources_.applicationIcon(application.bundleIdentifier)
                                           : QImage();
    QLabel* iconView = icon.isNull() ? makeSymbolLabel(WindowSymbolNames::applicationPlaceholder,
                                                       tokens.secondaryText, 16)
                                     : new QLabel();
    if (!icon.isNull()) {
        iconView->setPixmap(
            QPixmap::fromImage(icon.scaled(22 * devicePixelRatio(), 22 * devicePixelRatio(),
                                           Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    iconView->setFixedSize(22, 22);
    iconView->setAlignment(Qt::AlignCenter);
    line->addWidget(iconView);
    // A long name gives way with an ellipsis; the count never does.
    QLabel* name = makeElidedLabel(QString::fromStdString(application.name), 13, QFont::Normal,
                                   tokens.primaryText);
    name->setMinimumWidth(40);
    line->addWidget(name, 1);
    auto* bar = new InsightsShareBar(application.fraction, tokens);
    bar->setFixedWidth(120);
    line->addWidget(bar);
    auto* count = makeWindowLabel(QString::fromStdString(application.count), 13, QFont::Medium,
                                  tokens.secondaryText);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Every row's count is as wide as the widest, so the bars line up and
    // no count loses a digit.
    count->setFixedWidth(countWidth);
    line->addWidget(count);
    row->setAccessibleName(QString::fromStdString(application.name + ", " + application.count));
    return row;
}

void InsightsWindowController::rebuildInsights() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!content_) {
        return;
    }
    // A fresh body each time: the old one goes at once, so nothing of it is
    // laid out or found once the new one is in place.
    delete body_;
    body_ = new QWidget();
    auto* contentStack = new QVBoxLayout(body_);
    contentStack->setContentsMargins(0, 0, 0, 0);
    contentStack->setSpacing(0);
    const OverlayThemeTokens tokens = windowTokens(*background_);
    const InsightsContent& content = *content_;

    auto* header = new QWidget();
    header->setFixedHeight(52);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(20, 0, 20, 0);
    headerLine->setSpacing(7);
    headerLine->addWidget(
        makeSymbolLabel(WindowSymbolNames::insightsHeader, tokens.primaryText, 12));
    headerLine->addWidget(
        makeWindowLabel(localizedText("insights_title"), 13, QFont::DemiBold, tokens.primaryText));
    headerLine->addStretch(1);
    contentStack->addWidget(header);

    auto* total = new QWidget();
    auto* totalColumn = new QVBoxLayout(total);
    totalColumn->setContentsMargins(32, 8, 32, 24);
    totalColumn->setSpacing(2);
    totalColumn->addWidget(makeWindowLabel(QString::fromStdString(content.total), 48, QFont::Bold,
                                           tokens.primaryText));
    totalColumn->addWidget(makeWindowLabel(QString::fromStdString(content.totalCaption), 15,
                                           QFont::Normal, tokens.secondaryText));
    contentStack->addWidget(total);

    auto* shares = new QWidget();
    auto* sharesOuter = new QVBoxLayout(shares);
    sharesOuter->setContentsMargins(16, 0, 16, 0);
    auto* card = new ShareCard(tokens);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->setSpacing(0);
    cardRow->addWidget(
        makeShareCell(localizedText("insights_beyond_command_tab"), content.beyondCommandTabShare,
                      content.beyondCommandTabFraction,
                      localizedText("insights_beyond_command_tab_detail"), tokens),
        1);
    auto* divider = new QVBoxLayout();
    divider->setContentsMargins(0, 14, 0, 14);
    divider->addWidget(hairline(tokens, true));
    cardRow->addLayout(divider);
    cardRow->addWidget(
        makeShareCell(localizedText("insights_search"), content.searchShare, content.searchFraction,
                      localizedText("insights_search_detail"), tokens),
        1);
    sharesOuter->addWidget(card);
    contentStack->addWidget(shares);

    auto* top = new QWidget();
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(16, 20, 16, 16);
    topColumn->setSpacing(2);
    auto* heading = makeWindowLabel(localizedText("insights_top_apps"), 13, QFont::DemiBold,
                                    tokens.primaryText);
    heading->setContentsMargins(12, 0, 12, 6);
    topColumn->addWidget(heading);
    if (content.topApplications.empty()) {
        auto* empty = makeWindowLabel(localizedText("insights_empty"), 13, QFont::Normal,
                                      tokens.secondaryText, true);
        empty->setContentsMargins(12, 4, 12, 8);
        topColumn->addWidget(empty);
    }
    // The counts' column: at least 40 wide, and as wide as the widest count.
    int countWidth = 40;
    for (const InsightsContent::Application& application : content.topApplications) {
        QLabel* measure = makeWindowLabel(QString::fromStdString(application.count), 13,
                                          QFont::Medium, tokens.secondaryText);
        countWidth = std::max(countWidth, measure->sizeHint().width());
        delete measure;
    }
    for (const InsightsContent::Application& application : content.topApplications) {
        topColumn->addWidget(makeApplicationRow(application, tokens, countWidth));
    }
    contentStack->addWidget(top);

    contentStack->addWidget(hairline(tokens, false));

    auto* footnote = new QWidget();
    auto* footLine = new QHBoxLayout(footnote);
    footLine->setContentsMargins(32, 16, 32, 20);
    footLine->setSpacing(8);
    footLine->addWidget(makeSymbolLabel(WindowSymbolNames::privacyNote, tokens.tertiaryText, 11), 0,
                        Qt::AlignTop);
    footLine->addWidget(makeWindowLabel(localizedText("insights_privacy"), 12.5, QFont::Normal,
                                        tokens.tertiaryText, true),
                        1);
    contentStack->addWidget(footnote);

    contentStack_->addWidget(body_);
    body_->show();

    // The height follows the content; the top edge stays where it was.
    const QPoint clientPosition = geometry().topLeft();
    // Wrapped texts (the share cells' details, the footnote) are as tall as
    // the window's fixed width makes them.
    setFixedHeight(std::max(1, heightAtWidth(*contentStack, windowWidth)));
    if (isVisible() && windowHandle() != nullptr) {
        // The resize asks for the position the toolkit heard last, which can
        // be one the window manager reported while still placing the window:
        // the window is asked for the one it had (a request only when the
        // two differ).
        windowHandle()->setGeometry(QRect(clientPosition, size()));
    }
}

void InsightsWindowController::keyPressEvent(QKeyEvent* event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace vorsett
