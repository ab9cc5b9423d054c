#include "platform/qt/QtTextMeasurer.h"

#include <QFontMetricsF>
#include <QString>

#include "platform/qt/QtConversions.h"

namespace vorsett {

QFont QtTextMeasurer::qFont(const Font& font) {
    QFont result = toQFont(font);
    result.setFamilies({QString::fromLatin1(pinnedFamily)});
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setStyleStrategy(QFont::PreferOutline);
    return result;
}

double QtTextMeasurer::measuredTextWidth(const std::string& text, const Font& font) const {
    if (text.empty()) {
        return 0;
    }
    return QFontMetricsF(qFont(font)).horizontalAdvance(QString::fromStdString(text));
}

}  // namespace vorsett
