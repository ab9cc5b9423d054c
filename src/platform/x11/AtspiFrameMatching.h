#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace vorsett {

// Pairs an application's X11 client windows with the top-level frames of its
// accessibility tree. The X window decides what exists: a frame without a
// window is never answered, and a window may stay without a frame.
struct AtspiFrameMatching {
    struct Window {
        unsigned long id = 0;
        std::string title;
        std::optional<Rect> frame;
    };
    struct Frame {
        std::string name;
        std::optional<Rect> extents;  // screen coordinates
    };

    // How far a frame's extents may be from its window's frame, summed over
    // the two origin and the two size components: window managers count the
    // decorations in or out, and toolkits round differently.
    static constexpr double geometryTolerance = 120;

    // For each window, the index of its frame. First every window takes the
    // first unused frame whose name is its title; then each remaining window
    // the unused frame whose extents are nearest its frame within the
    // tolerance; last, one window and one frame left over are paired, as an
    // application with a single window and a single frame has nothing to
    // confuse.
    static std::map<unsigned long, std::size_t> match(const std::vector<Window>& windows,
                                                      const std::vector<Frame>& frames);
};

}  // namespace vorsett
