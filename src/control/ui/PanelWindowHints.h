#pragma once

class QWidget;

namespace vorsett {

// Asks the window manager to keep `window` on every virtual desktop, above
// ordinary windows, and out of taskbars, pagers and window cycling, for the
// next time it is mapped. Qt has flags for staying on top but none for the
// rest, so on X11 this writes the EWMH hints itself; on other platforms it
// does nothing. Call it while the window is unmapped (the window manager
// drops these hints when a window is withdrawn).
void preparePanelWindowHints(QWidget& window);

// Asks the window manager for the same hints about the mapped `window`. A
// window shown again right after it was hidden may be mapped before the
// window manager has handled its withdrawal, which erases the hints written
// meanwhile; requests sent after the mapping reach it after both.
void requestPanelWindowHints(QWidget& window);

// Maps `window`, which no window manager manages, at once and says whether
// it could (only on X11). The toolkit's own show reads a property back from
// the server before it maps, a round trip that a server busy with hundreds
// of windows makes the user wait for; its map of a mapped window is then a
// no-op.
bool mapUnmanagedPanel(QWidget& window);

// Gives the keyboard focus to the mapped `window`, which no window manager
// manages, and says whether it could ask (only on X11). The request carries
// no event time of ours: the toolkit's last one may be older than the window
// manager's latest focus change, and the server would then ignore it.
bool takeUnmanagedPanelFocus(QWidget& window);

}  // namespace vorsett
