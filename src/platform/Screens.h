#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace vorsett {

// One screen in global screen coordinates: y grows upward and the origin is
// the bottom-left corner of the primary screen (the one with the menu bar on
// a desktop that has one), so screens above the primary have positive y and
// screens below it negative y.
struct Screen {
    std::string name;
    // The whole screen.
    Rect frame;
    // The part of the frame that windows may use: the frame less panels,
    // docks and bars the desktop reserves.
    Rect visibleFrame;
    // Device pixels per point.
    double backingScaleFactor = 1;
    // The display's number, stable while it stays attached; none when the
    // desktop gives none.
    std::optional<std::uint32_t> displayIdentifier;

    friend bool operator==(const Screen&, const Screen&) = default;
};

// Port: the screens attached now.
class Screens {
  public:
    virtual ~Screens() = default;

    // Every screen, the primary one first; empty when no screen is attached.
    virtual std::vector<Screen> screens() const = 0;

    // The screen that holds the window receiving keyboard input, else the
    // primary screen; nothing when no screen is attached.
    virtual std::optional<Screen> mainScreen() const = 0;
};

// Conversions between a top-down desktop (y grows downward, as toolkits and
// window systems give their global coordinates, with the primary screen
// anywhere) and the y-up global coordinates above. `primaryTopDown` is the
// primary screen's frame in the top-down coordinates. Both directions keep
// sizes and map the primary screen onto (0, 0, width, height).
Rect yUpFromTopDown(const Rect& topDown, const Rect& primaryTopDown);
Rect topDownFromYUp(const Rect& yUp, const Rect& primaryTopDown);
Point yUpFromTopDown(const Point& topDown, const Rect& primaryTopDown);
Point topDownFromYUp(const Point& yUp, const Rect& primaryTopDown);

}  // namespace vorsett
