#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorsett {

// The two visual themes of the overlay and of the program's own windows.
enum class OverlayTheme { mist, native };

inline constexpr std::array<OverlayTheme, 2> allOverlayThemes{OverlayTheme::mist,
                                                              OverlayTheme::native};

// The stored form of a theme: "mist" or "native".
constexpr std::string_view rawValue(OverlayTheme theme) {
    return theme == OverlayTheme::native ? "native" : "mist";
}

// The theme whose stored form is exactly `raw`; nothing for any other text.
constexpr std::optional<OverlayTheme> overlayThemeFromRawValue(std::string_view raw) {
    if (raw == "mist") {
        return OverlayTheme::mist;
    }
    if (raw == "native") {
        return OverlayTheme::native;
    }
    return std::nullopt;
}

}  // namespace vorsett

// A theme hashes as its stored form, so the hash stays the same whatever the
// order of the cases.
template <>
struct std::hash<vorsett::OverlayTheme> {
    std::size_t operator()(vorsett::OverlayTheme theme) const noexcept {
        return std::hash<std::string_view>{}(vorsett::rawValue(theme));
    }
};
