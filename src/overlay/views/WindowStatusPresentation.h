#pragma once

#include <string>
#include <vector>

#include "inventory/WindowState.h"

namespace vorsett {

// One state chip of a window: minimized, hidden, full screen, on another
// Space, in the Stage Manager strip or held back by Screen Time.
struct WindowStatusPresentation {
    std::string localizationKey;

    // One chip per state the value holds, in the fixed display order (Screen
    // Time first, then minimized, hidden, full screen, other Space, Stage
    // Manager).
    static std::vector<WindowStatusPresentation> presentations(WindowState state);

    // The symbol drawn in the chip; "info.circle" for an unknown key.
    std::string symbolName() const;
    // Every symbol a chip can show, the one for an unknown key included.
    static std::vector<std::string> symbolNames();
    // The chip's text.
    std::string localizedText() const;

    friend bool operator==(const WindowStatusPresentation&,
                           const WindowStatusPresentation&) = default;
};

// The texts of every chip of `state`, in display order, joined by ", ".
std::string spokenStates(const std::vector<WindowStatusPresentation>& states);

}  // namespace vorsett
