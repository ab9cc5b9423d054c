#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vorsett {

// The user's stored choice of the overlay's size and vertical position. An
// absent member means that the default for the list's density is used (the
// theme's `ResolvedOverlayGeometry` fills it in).
struct OverlayGeometry {
    std::optional<double> listWidth;
    std::optional<double> previewWidth;
    std::optional<std::int64_t> rowCount;
    // Distance of the panel's centre from the middle of the visible frame, as
    // a fraction of the visible frame's height; positive is upward.
    std::optional<double> verticalOffset;

    static constexpr double minimumListWidth = 320;
    static constexpr double maximumListWidth = 720;
    static constexpr double minimumPreviewWidth = 200;
    static constexpr double maximumPreviewWidth = 1200;
    static constexpr std::int64_t minimumRowCount = 5;
    static constexpr std::int64_t maximumRowCount = 20;

    // True when all four members are absent (the settings store then removes
    // its key instead of writing an empty object).
    bool isEmpty() const;

    // Each present member brought within its bounds; the offset is unbounded.
    OverlayGeometry clamped() const;

    // The JSON object form: a member only for each present field.
    nlohmann::json toJson() const;

    // Reads the JSON object form. Missing and null members are absent, unknown
    // members are ignored. A member of the wrong type (a string, a boolean, an
    // object, a fractional or out-of-range "rowCount") or a value that is not
    // an object makes the whole value unreadable: nothing is returned.
    static std::optional<OverlayGeometry> fromJson(const nlohmann::json& json);

    // The stored UTF-8 text. Nothing when a present member is not a finite
    // number, which JSON cannot hold: such a geometry must not be stored.
    std::optional<std::string> encoded() const;

    // Parses stored text; nothing when it is not valid JSON or unreadable.
    static std::optional<OverlayGeometry> decoded(std::string_view text);

    friend bool operator==(const OverlayGeometry&, const OverlayGeometry&) = default;
};

}  // namespace vorsett
