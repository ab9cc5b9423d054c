#include "settings/OverlayGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

namespace vorsett {

namespace {

// The outcome of reading one member: absent, present, or of the wrong type.
template <typename T>
struct Member {
    bool readable = true;
    std::optional<T> value;
};

Member<double> readNumber(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    if (!it->is_number()) {
        return {false, std::nullopt};
    }
    return {true, it->get<double>()};
}

Member<std::int64_t> readInteger(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        return {true, it->get<std::int64_t>()};
    }
    if (it->is_number_unsigned()) {
        auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return {false, std::nullopt};
        }
        return {true, static_cast<std::int64_t>(value)};
    }
    if (it->is_number_float()) {
        // A number written as 12.0 is still a whole number; 12.5 or one beyond
        // the 64-bit range is not.
        double value = it->get<double>();
        constexpr double limit = 9223372036854775808.0;  // 2^63
        if (std::trunc(value) != value || value >= limit || value < -limit) {
            return {false, std::nullopt};
        }
        return {true, static_cast<std::int64_t>(value)};
    }
    return {false, std::nullopt};
}

}  // namespace

bool OverlayGeometry::isEmpty() const {
    return !listWidth && !previewWidth && !rowCount && !verticalOffset;
}

OverlayGeometry OverlayGeometry::clamped() const {
    OverlayGeometry result = *this;
    if (result.listWidth) {
        double& v = *result.listWidth;
        if (v <= minimumListWidth) {
            v = minimumListWidth;
        }
        if (v > maximumListWidth) {
            v = maximumListWidth;
        }
    }
    if (result.previewWidth) {
        double& v = *result.previewWidth;
        if (v <= minimumPreviewWidth) {
            v = minimumPreviewWidth;
        }
        if (v > maximumPreviewWidth) {
            v = maximumPreviewWidth;
        }
    }
    if (result.rowCount) {
        result.rowCount = std::clamp(*result.rowCount, minimumRowCount, maximumRowCount);
    }
    return result;
}

nlohmann::json OverlayGeometry::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    if (listWidth) {
        object["listWidth"] = *listWidth;
    }
    if (previewWidth) {
        object["previewWidth"] = *previewWidth;
    }
    if (rowCount) {
        object["rowCount"] = *rowCount;
    }
    if (verticalOffset) {
        object["verticalOffset"] = *verticalOffset;
    }
    return object;
}

std::optional<OverlayGeometry> OverlayGeometry::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto list = readNumber(json, "listWidth");
    auto preview = readNumber(json, "previewWidth");
    auto rows = readInteger(json, "rowCount");
    auto offset = readNumber(json, "verticalOffset");
    if (!list.readable || !preview.readable || !rows.readable || !offset.readable) {
        return std::nullopt;
    }
    return OverlayGeometry{list.value, preview.value, rows.value, offset.value};
}

std::optional<std::string> OverlayGeometry::encoded() const {
    for (const auto& member : {listWidth, previewWidth, verticalOffset}) {
        if (member && !std::isfinite(*member)) {
            return std::nullopt;
        }
    }
    return toJson().dump();
}

std::optional<OverlayGeometry> OverlayGeometry::decoded(std::string_view text) {
    nlohmann::json json = parseBoundedJson(text);
    if (json.is_discarded()) {
        return std::nullopt;
    }
    return fromJson(json);
}

}  // namespace vorsett
