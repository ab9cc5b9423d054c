#pragma once

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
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

// A colour as a style sheet writes it.
QString cssColor(const Color& color);

// `color` for a text drawn straight on `view`'s window, in the window's own
// colour (its palette's): deepened or lightened until it reads there. The
// settings window's statuses and warnings have no colour of the desktop's.
Color readableOnWindow(const QWidget& view, const Color& color);
// The same for a text drawn on a mist window's surface (the welcome's).
Color readableOnMistSurface(const QWidget& view, const Color& color);

// White or near-black, whichever reads better on `fill`: the text of the
// chosen pane and the selected application, drawn on the accent colour.
Color textColorOn(const Color& fill);

// The program's own icon, as the desktop shows it.
QIcon programIcon();

// The window flags of the program's own windows: a title bar with a close
// button and nothing else. Such a window has no minimise button: without a
// taskbar to bring it back, a minimised window would be lost.
Qt::WindowFlags programWindowFlags();

// Puts a shown window in front of the user: brought back when it was
// minimised (the window manager may allow that anyway), raised and given the
// keyboard focus.
void bringToFront(QWidget& window);

// Draws a shortcut recorder as the mist windows show it: a rounded field in
// the control fill with a hairline border and its shortcut in the keyboard
// shortcut colour.
void styleShortcutRecorder(QPushButton& recorder, const OverlayThemeTokens& tokens);

// The height `layout` needs at `width`, wrapped texts and all.
int heightAtWidth(const QLayout& layout, int width);

// The area a program window keeps within: what `visibleFrame` answers when
// there is one, else the available area of the window's screen; an empty
// rectangle when there is no screen.
using VisibleFrame = std::function<std::optional<QRect>()>;
QRect windowLimitArea(const QWidget& window, const VisibleFrame& visibleFrame);

// Where a program window opens that was not asked for from another of them:
// on the display the overlay would open on, which `openingArea` answers,
// where the user is rather than on the primary display; else the area it
// keeps within.
QRect windowOpeningArea(const QWidget& window, const VisibleFrame& openingArea,
                        const VisibleFrame& visibleFrame);

// What the window manager's frame adds to the window's height (its title
// bar, mostly); room for a title bar while the window is not framed yet.
int windowFrameAllowance(const QWidget& window);

// Where `frame` (a window's frame, title bar included) goes so that it stays
// within `area`: where it is, unless an edge would leave the area.
QPoint positionWithin(const QRect& frame, const QRect& area);

// A symbol from the program's symbol set as a label, or an empty label.
QLabel* makeSymbolLabel(std::string_view name, const Color& color, double pointSize);
// The same symbol, semibold, as a button's icon; a null icon without it.
QIcon makeSymbolIcon(std::string_view name, const Color& color, double pointSize);

// A theme button's miniature overlay (164 by 104 points) at `scale` pixels
// per point.
QImage themePreviewImage(const std::vector<ThemePreviewShape>& shapes, double scale);

}  // namespace vorsett
