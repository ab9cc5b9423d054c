#include "windows/ui/SettingsApplicationList.h"

#include <QListWidget>
#include <QPixmap>
#include <QScrollBar>
#include <cmath>

#include "platform/Text.h"
#include "windows/WindowSymbolNames.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

constexpr int rowHeight = 32;
constexpr int iconSide = 22;

}  // namespace

QListWidget* makeApplicationList(const std::vector<AppSettings::CollapsedApplication>& applications,
                                 const ApplicationIconLookup& iconOf,
                                 const OverlayThemeTokens& tokens, QSize size) {
    auto* list = new QListWidget();
    list->setFixedSize(size);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setTextElideMode(Qt::ElideRight);
    list->setIconSize(QSize(iconSide, iconSide));
    list->setUniformItemSizes(true);
    const Color selected = tokens.accentText;
    const Color selectedText = textColorOn(selected);
    list->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; border: none; outline: none; }"
                       "QListWidget::item { color: %1; padding-left: 4px; border-radius: 6px; }"
                       "QListWidget::item:selected { background: %2; color: %3; }")
            .arg(cssColor(tokens.primaryText), cssColor(selected), cssColor(selectedText)));
    // Every row is as wide as the list shows, less the scroller when the
    // rows need one, so a long name is shortened rather than cut.
    int rowWidth = size.width();
    if (static_cast<int>(applications.size()) * rowHeight > size.height()) {
        rowWidth -= list->verticalScrollBar()->sizeHint().width();
    }
    QIcon placeholder =
        makeSymbolIcon(WindowSymbolNames::applicationPlaceholder, tokens.secondaryText, 16);
    // On the accent of a selected row it is drawn in that row's text colour.
    const QIcon selectedPlaceholder =
        makeSymbolIcon(WindowSymbolNames::applicationPlaceholder, selectedText, 16);
    for (const QSize& size : selectedPlaceholder.availableSizes()) {
        placeholder.addPixmap(selectedPlaceholder.pixmap(size), QIcon::Selected);
    }
    for (const AppSettings::CollapsedApplication& application : applications) {
        auto* item = new QListWidgetItem(QString::fromStdString(singleLine(application.name)));
        // A tool tip reads markup unless told otherwise; the name is shown
        // as it stands.
        item->setToolTip(Qt::convertFromPlainText(item->text(), Qt::WhiteSpaceNormal));
        const QImage icon = iconOf ? iconOf(application) : QImage();
        item->setIcon(icon.isNull() ? placeholder : QIcon(QPixmap::fromImage(icon)));
        item->setSizeHint(QSize(rowWidth, rowHeight));
        list->addItem(item);
    }
    return list;
}

}  // namespace vorsett
