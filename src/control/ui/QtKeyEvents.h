#pragma once

#include <QKeyEvent>
#include <memory>

#include "platform/KeyEvent.h"

namespace vorsett {

// A key event of the event tap as a Qt key press (or release), for typing
// keys the tap took into a Qt widget. The modifiers follow Qt's convention of
// control as the primary shortcut modifier: command becomes Qt's control,
// control Qt's meta, option Qt's alt. Nothing for a flags-changed event.
std::unique_ptr<QKeyEvent> toQKeyEvent(const KeyEvent& event);

}  // namespace vorsett
