#pragma once

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QString>
#include <string>
#include <string_view>

#include "overlay/theme/OverlayThemeTokens.h"
#include "platform/Color.h"
#include "platform/Font.h"
#include "windows/ThemePreview.h"
#include "windows/ui/ElidedLabel.h"

class QBoxLayout;
class QLayout;
class QPushButton;
class QWidget;

namespace vorsett {

// Small helpers the program's own windows share.

// The mist tokens for the appearance `view` is drawn in (its palette's).
OverlayThemeTokens windowTokens(const QWidget& view);

// The localized text of `key` as a Qt string.
QString localizedText(std::string_view key);

// A label in the system font at `pointSize` and `weight`, in `color`. Its
// text is plain text, whatever it holds.
QLabel* makeWindowLabel(const QString& text, double pointSize, QFont::Weight weight,
                        const Color& color, bool wraps = false);
void setLabelColor(QLabel* label, const Color& color);
// The same on one line, shortened with an ellipsis at `mode`'s end when it
// is too long for its room.
ElidedLabel* makeElidedLabel(const QString& text, double pointSize, QFont::Weight weight,
                             const Color& color, Qt::TextElideMode mode = Qt::ElideRight);
// The same in the pinned family at `font`'s size in pixels.
QLabel* makeTextLabel(const QString& text, const Font& font, const Color& color,
                      bool wraps = false);

// The program's own icon, as the desktop shows it.
QIcon programIcon();

// Draws a shortcut recorder as the mist windows show it: a rounded field in
// the control fill with a hairline border and its shortcut in the keyboard
// shortcut colour.
void styleShortcutRecorder(QPushButton& recorder, const OverlayThemeTokens& tokens);

// The height `layout` needs at `width`, wrapped texts and all.
int heightAtWidth(const QLayout& layout, int width);

// A symbol from the program's symbol set as a label, or an empty label.
QLabel* makeSymbolLabel(std::string_view name, const Color& color, double pointSize);
// The same symbol, semibold, as a button's icon; a null icon without it.
QIcon makeSymbolIcon(std::string_view name, const Color& color, double pointSize);

// A theme button's miniature overlay (164 by 104 points) at `scale` pixels
// per point.
QImage themePreviewImage(const std::vector<ThemePreviewShape>& shapes, double scale);

}  // namespace vorsett
