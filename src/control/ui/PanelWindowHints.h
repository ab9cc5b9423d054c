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

}  // namespace vorsett
