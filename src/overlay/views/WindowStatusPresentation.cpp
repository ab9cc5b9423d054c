#include "overlay/views/WindowStatusPresentation.h"

#include <array>
#include <cstdint>

#include "platform/Strings.h"

namespace vorsett {

namespace {

struct StateEntry {
    std::uint8_t mask;
    const char* key;
    const char* symbol;
};

// Screen Time comes first: it explains why every other state cannot be
// changed from here.
constexpr std::array<StateEntry, 6> stateTable{{
    {WindowState::screenTimeBit, "window_state_screen_time", "hourglass"},
    {WindowState::minimizedBit, "window_state_minimized", "minus.rectangle"},
    {WindowState::hiddenBit, "window_state_hidden", "eye.slash"},
    {WindowState::fullscreenBit, "window_state_fullscreen", "arrow.up.left.and.arrow.down.right"},
    {WindowState::otherSpaceBit, "window_state_other_space", "rectangle.2.swap"},
    {WindowState::stageManagerBit, "window_state_stage_manager", "rectangle.stack"},
}};

constexpr const char* unknownStateSymbol = "info.circle";

}  // namespace

std::vector<WindowStatusPresentation> WindowStatusPresentation::presentations(WindowState state) {
    std::vector<WindowStatusPresentation> result;
    for (const auto& entry : stateTable) {
        if ((entry.mask & ~state.rawValue) == 0) {
            result.push_back({entry.key});
        }
    }
    return result;
}

std::string WindowStatusPresentation::symbolName() const {
    for (const auto& entry : stateTable) {
        if (localizationKey == entry.key) {
            return entry.symbol;
        }
    }
    return unknownStateSymbol;
}

std::vector<std::string> WindowStatusPresentation::symbolNames() {
    std::vector<std::string> names;
    for (const auto& entry : stateTable) {
        names.emplace_back(entry.symbol);
    }
    names.emplace_back(unknownStateSymbol);
    return names;
}

std::string WindowStatusPresentation::localizedText() const {
    return localizedString(localizationKey);
}

std::string spokenStates(const std::vector<WindowStatusPresentation>& states) {
    std::string result;
    for (const auto& state : states) {
        if (!result.empty()) {
            result += ", ";
        }
        result += state.localizedText();
    }
    return result;
}

}  // namespace vorsett
