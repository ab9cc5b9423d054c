#include "overlay/theme/ui/MistVerbButton.h"

#include <QFontMetricsF>
#include <cmath>

#include "overlay/theme/MistControlStyle.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

MistVerbButton::MistVerbButton(QString label, std::optional<std::string> symbolName,
                               QWidget* parent)
    : MistHoverButton(parent), label_(std::move(label)), symbolName_(std::move(symbolName)) {
    setText(label_);
    setAccessibleName(label_);
    setFont(toQFont(Font::system(13, FontWeight::medium)));
    setCornerRadius(7);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTitleRuns({Run{label_, font(), Color::black(), QImage(), 0}});
}

void MistVerbButton::updateAppearance() {
    if (!tokens()) {
        return;
    }
    const OverlayThemeTokens& t = *tokens();
    setLayer(mistStateFill(t, isEnabled(), isPressed(), pointerIsInside()), t.controlBorderWidth,
             t.outline);
    const auto colors = mistTextColors(t, isPressed(), pointerIsInside());
    std::vector<Run> runs{Run{label_, font(), colors.primary, QImage(), 0}};
    if (symbolName_) {
        auto symbol =
            OverlaySymbolImages::image(*symbolName_, colors.hint, 11.0, FontWeight::semibold);
        if (symbol) {
            QImage image = toQImage(*symbol);
            const double capHeight = QFontMetricsF(font()).capHeight();
            const double imageHeight = symbol->size().height;
            runs.push_back(Run{QStringLiteral("  "), font(), colors.primary, QImage(), 0});
            runs.push_back(
                Run{QString(), font(), colors.primary, image, (capHeight - imageHeight) / 2});
        }
    }
    setTitleRuns(std::move(runs));
    setAlphaValue(mistControlAlpha(isEnabled()));
}

QSize MistVerbButton::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(titleWidth())) + 24, 26);
}

}  // namespace vorsett
