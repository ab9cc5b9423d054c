#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Geometry.h"
#include "settings/AppSettings.h"

namespace vorsett {

// Which of the attached displays show the overlay. Works on plain records so
// that the rule is the same for the simulated desktop, X11 and the tests.
struct DisplayChoice {
    struct Display {
        // Displays without an identifier are never kept for reuse and are
        // left out of the all-displays choice.
        std::optional<std::uint32_t> identifier;
        // The display's bounds in the coordinates of window frames.
        Rect bounds;
    };

    // Attached displays, in the order of the screen list.
    std::vector<Display> displays;
    // Index of the main display's screen, when one matches.
    std::optional<std::size_t> mainDisplay;
    // Index of the screen under the pointer, when there is one.
    std::optional<std::size_t> pointerDisplay;

    // The screen showing most of `anchorFrame` (the first of equal ones);
    // without a frame, the main display's, else the first; none without
    // displays.
    std::optional<std::size_t> anchorDisplay(const std::optional<Rect>& anchorFrame) const;

    // Indices into `displays`, in presentation order: the first is the
    // primary panel's display.
    std::vector<std::size_t> choose(AppSettings::DisplayVisibility visibility,
                                    const std::optional<Rect>& anchorFrame) const;

    struct DisplayRecord {
        std::uint32_t identifier = 0;
        Rect frame;
        bool isMain = false;
    };
    // The identifiers of `records` in order, with `preferring` moved to the
    // front when it is among them.
    static std::vector<std::uint32_t> orderedDisplayIdentifiers(
        const std::vector<DisplayRecord>& records, std::optional<std::uint32_t> preferring);
};

}  // namespace vorsett
