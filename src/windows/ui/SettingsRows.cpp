#include "windows/ui/SettingsRows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

// A wrapped text narrower than the column it sits in. A layout asks its
// items how tall they are at the column's width, not at the narrower width
// they are then given: measured that way the text has fewer lines than it
// shows, the pane is made too short, and the rows below it are squeezed
// until their texts are cut. So its height is that of the width it gets.
class HelpTextLabel : public QLabel {
  public:
    int heightForWidth(int width) const override {
        return QLabel::heightForWidth(std::min(width, maximumWidth()));
    }
};

// A drop-down the page keys leave alone. A drop-down would step its value
// with them and store it at once; in a window that scrolls they are the
// user's way down the pane, so they go on to the window.
class ChoiceBox : public QComboBox {
  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
            event->ignore();
            return;
        }
        QComboBox::keyPressEvent(event);
    }
};

}  // namespace

QLabel* settingsHelpText(const OverlayThemeTokens& tokens, const QString& text) {
    auto* label = new HelpTextLabel();
    // Plain text: some notes carry other programs' words.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPointSizeF(8.5);
    label->setFont(font);
    label->setWordWrap(true);
    setLabelColor(label, tokens.secondaryText);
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
    auto* box = new ChoiceBox();
    for (const std::string& key : titleKeys) {
        box->addItem(localizedText(key));
    }
    box->setCurrentIndex(selected);
    QObject::connect(box, &QComboBox::currentIndexChanged, box, std::move(changed));
    return box;
}

}  // namespace vorsett
