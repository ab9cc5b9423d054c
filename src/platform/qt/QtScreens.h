#pragma once

#include <QRect>

#include "platform/Screens.h"

class QScreen;

namespace vorsett {

// The screens Qt knows, converted to y-up global coordinates against the
// primary screen. Qt's global coordinates grow downward and place the primary
// screen wherever the window system does; the conversion takes both into
// account. GUI thread only, with the Qt application object alive.
class QtScreens : public Screens {
  public:
    // The facts of one screen, given the primary screen's geometry in Qt's
    // global coordinates.
    static Screen screenOf(const QScreen& screen, const QRect& primaryGeometry);
    // The primary screen's frame in Qt's global (top-down) coordinates, the
    // reference of every conversion to and from y-up; empty without a screen.
    static Rect primaryTopDown();

    std::vector<Screen> screens() const override;
    std::optional<Screen> mainScreen() const override;
};

}  // namespace vorsett
