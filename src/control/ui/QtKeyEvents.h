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

// Modifier flags of a key event or key equivalent as Qt's modifiers, by the
// same convention.
Qt::KeyboardModifiers toQtModifiers(std::uint64_t flags);

}  // namespace vorsett
