#include "overlay/theme/ui/MistStartButton.h"

#include <QKeySequence>
#include <cmath>

#include "overlay/theme/MistControlStyle.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

MistStartButton::MistStartButton(QString label, bool isDefault, QWidget* parent)
    : MistHoverButton(parent), label_(std::move(label)), isDefault_(isDefault) {
    setText(label_);
    setAccessibleName(label_);
    setCornerRadius(10);
    if (isDefault_) {
        setShortcut(QKeySequence(Qt::Key_Return));
    }
    setTitleRuns(
        {Run{label_, toQFont(Font::system(14, FontWeight::medium)), Color::black(), QImage(), 0}});
}

void MistStartButton::updateAppearance() {
    if (!tokens()) {
        return;
    }
    const OverlayThemeTokens& t = *tokens();
    setLayer(mistStateFill(t, isEnabled(), isPressed(), pointerIsInside()), 1, t.hairline);
    std::vector<Run> runs{
        Run{label_, toQFont(Font::system(14, FontWeight::medium)), t.primaryText, QImage(), 0}};
    if (isDefault_) {
        const QFont returnFont = toQFont(Font::system(13, FontWeight::semibold));
        const Color returnColor = isEnabled() ? t.keyboardShortcutText : t.tertiaryText;
        runs.push_back(Run{QStringLiteral("   "), returnFont, returnColor, QImage(), 0});
        runs.push_back(Run{QString(QChar(0x21A9)), returnFont, returnColor, QImage(), 0});
    }
    setTitleRuns(std::move(runs));
    setAlphaValue(mistControlAlpha(isEnabled()));
}

QSize MistStartButton::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(titleWidth())) + 30, 38);
}

}  // namespace vorsett
