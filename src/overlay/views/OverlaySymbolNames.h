#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// The symbols the overlay draws under a fixed name. A window profile's symbol
// is not among them: its name comes with the window.
struct OverlaySymbolNames {
    static constexpr std::string_view back = "chevron.left";
    static constexpr std::string_view menu = "ellipsis";
    static constexpr std::string_view clearSearch = "xmark.circle";
    static constexpr std::string_view secureInput = "lock";
    static constexpr std::string_view rootScope = "square.3.layers.3d";
    static constexpr std::string_view windowTabsHeader = "macwindow";
    // Stands for an application that has no icon of its own.
    static constexpr std::string_view applicationPlaceholder = "app.dashed";

    // Every name the overlay's views can ask for: those above, the state
    // chips' and the preview footer's, sorted, each once.
    static std::vector<std::string> all();
};

}  // namespace vorsett
