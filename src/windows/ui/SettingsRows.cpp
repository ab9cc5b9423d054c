#include "windows/ui/SettingsRows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "windows/ui/WindowKit.h"

namespace vorsett {

QLabel* settingsHelpText(const OverlayThemeTokens& tokens, const QString& text) {
    QLabel* label = makeWindowLabel(text, 8.5, QFont::Normal, tokens.secondaryText, true);
    label->setMaximumWidth(390);
    return label;
}

// A settings row: title and optional description on the left, the control
// on the right.
QWidget* settingsRow(const OverlayThemeTokens& tokens, const std::string& titleKey,
                     const std::optional<std::string>& descriptionKey, QWidget* control) {
    auto* row = new QWidget();
    row->setMinimumHeight(42);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // A long title (the capture failure's) wraps rather than run under the
    // control.
    texts->addWidget(
        makeWindowLabel(localizedText(titleKey), 10, QFont::Normal, tokens.primaryText, true));
    if (descriptionKey) {
        auto* description = makeWindowLabel(localizedText(*descriptionKey), 8.5, QFont::Normal,
                                            tokens.secondaryText, true);
        texts->addWidget(description);
        control->setAccessibleDescription(description->text());
    }
    line->addLayout(texts, 1);
    line->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

QVBoxLayout* settingsSection(QVBoxLayout* pane, const OverlayThemeTokens& tokens,
                             const std::string& titleKey) {
    auto* heading =
        makeWindowLabel(localizedText(titleKey), 8.5, QFont::DemiBold, tokens.secondaryText);
    pane->addWidget(heading);
    auto* rows = new QVBoxLayout();
    rows->setSpacing(0);
    pane->addLayout(rows);
    return rows;
}

QComboBox* choiceControl(const std::vector<std::string>& titleKeys, int selected,
                         std::function<void(int)> changed) {
    auto* box = new QComboBox();
    for (const std::string& key : titleKeys) {
        box->addItem(localizedText(key));
    }
    box->setCurrentIndex(selected);
    QObject::connect(box, &QComboBox::currentIndexChanged, box, std::move(changed));
    return box;
}

}  // namespace vorsett
