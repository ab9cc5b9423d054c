#include "platform/qt/QtTextMeasurer.h"

#include <QFontMetricsF>
#include <QString>

#include "platform/qt/QtConversions.h"

namespace vorsett {

QFont QtTextMeasurer::qFont(const Font& font) {
    return toQFont(font);
}

double QtTextMeasurer::measuredTextWidth(const std::string& text, const Font& font) const {
    if (text.empty()) {
        return 0;
    }
    return QFontMetricsF(qFont(font)).horizontalAdvance(QString::fromStdString(text));
}

}  // namespace vorsett
