#pragma once

class QWidget;

namespace vorsett {

// Makes one of the program's own windows plain to use with the keyboard:
//  - the control with the keyboard focus is ringed in the desktop's focus
//    colour, unless it draws a ring of its own (the mist controls, the pane
//    buttons); the toolkit's own marks on buttons, drop-downs and lists are
//    a shade of their outline, too faint to find at a glance;
//  - Return or Enter presses the focused push button (not a switch),
//    whatever the platform theme, before any key equivalent of the window
//    takes the key.
// The window owns what this installs.
void keepKeyboardFocusPlain(QWidget& window);

}  // namespace vorsett
