#include "platform/SystemColorTable.h"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "platform/BoundedJson.h"
#include "platform/Log.h"
#include "platform/Strings.h"

namespace vorsett {

namespace {

constexpr std::array<AppearanceName, 4> kAppearances = {
    AppearanceName::aqua,
    AppearanceName::darkAqua,
    AppearanceName::accessibilityHighContrastAqua,
    AppearanceName::accessibilityHighContrastDarkAqua,
};

using ColorMember = Color SystemColors::*;

constexpr std::array<std::pair<const char*, ColorMember>, 12> kMembers = {{
    {"windowBackground", &SystemColors::windowBackground},
    {"textBackground", &SystemColors::textBackground},
    {"controlBackground", &SystemColors::controlBackground},
    {"unemphasizedSelectedContentBackground", &SystemColors::unemphasizedSelectedContentBackground},
    {"selectedControl", &SystemColors::selectedControl},
    {"label", &SystemColors::label},
    {"secondaryLabel", &SystemColors::secondaryLabel},
    {"tertiaryLabel", &SystemColors::tertiaryLabel},
    {"separator", &SystemColors::separator},
    {"keyboardFocusIndicator", &SystemColors::keyboardFocusIndicator},
    {"controlAccent", &SystemColors::controlAccent},
    {"selectedContentBackground", &SystemColors::selectedContentBackground},
}};

std::optional<Color> colorFrom(const nlohmann::json& value) {
    if (!value.is_array() || value.size() < 3 || value.size() > 4) {
        return std::nullopt;
    }
    std::array<int, 3> components{};
    for (size_t i = 0; i < 3; ++i) {
        if (!value[i].is_number_integer()) {
            return std::nullopt;
        }
        const auto component = value[i].get<long long>();
        if (component < 0 || component > 255) {
            return std::nullopt;
        }
        components[i] = static_cast<int>(component);
    }
    double alpha = 1;
    if (value.size() == 4) {
        if (!value[3].is_number()) {
            return std::nullopt;
        }
        alpha = value[3].get<double>();
        if (!(alpha >= 0 && alpha <= 1)) {
            return std::nullopt;
        }
    }
    return Color::rgb8(components[0], components[1], components[2], alpha);
}

}  // namespace

std::string_view SystemColorTable::tableName(AppearanceName name) {
    switch (name) {
        case AppearanceName::aqua:
            return "light";
        case AppearanceName::darkAqua:
            return "dark";
        case AppearanceName::accessibilityHighContrastAqua:
            return "light-increased-contrast";
        case AppearanceName::accessibilityHighContrastDarkAqua:
            return "dark-increased-contrast";
    }
    return "";
}

std::variant<SystemColorTable, std::string> SystemColorTable::parse(std::string_view json) {
    nlohmann::json root = parseBoundedJson(json);
    if (root.is_discarded()) {
        return std::string("the table is not valid JSON");
    }
    if (!root.is_object() || !root.contains("appearances") || !root["appearances"].is_object()) {
        return std::string("the table has no \"appearances\" object");
    }
    const nlohmann::json& appearances = root["appearances"];
    for (const auto& [key, value] : appearances.items()) {
        bool known = false;
        for (AppearanceName name : kAppearances) {
            known = known || key == tableName(name);
        }
        if (!known) {
            return "unknown appearance \"" + key + "\"";
        }
    }

    SystemColorTable table;
    for (AppearanceName name : kAppearances) {
        const std::string appearanceName(tableName(name));
        if (!appearances.contains(appearanceName)) {
            continue;
        }
        const nlohmann::json& entry = appearances[appearanceName];
        if (!entry.is_object()) {
            return "appearance \"" + appearanceName + "\" is not an object";
        }
        SystemColors colors;
        for (const auto& [member, field] : kMembers) {
            if (!entry.contains(member)) {
                return "appearance \"" + appearanceName + "\" lacks \"" + member + "\"";
            }
            std::optional<Color> color = colorFrom(entry[member]);
            if (!color) {
                return "appearance \"" + appearanceName + "\" has an invalid \"" + member + "\"";
            }
            colors.*field = *color;
        }
        table.colors_[name] = colors;
    }
    return table;
}

std::variant<SystemColorTable, std::string> SystemColorTable::load(
    const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return "cannot open " + file.string();
    }
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad()) {
        return "cannot read " + file.string();
    }
    return parse(text.str());
}

std::filesystem::path SystemColorTable::standardFile() {
    return resourcesDirectory() / "appearance" / "system-colors.json";
}

const SystemColorTable& SystemColorTable::standard() {
    static const SystemColorTable table = [] {
        auto loaded = load(standardFile());
        if (auto* error = std::get_if<std::string>(&loaded)) {
            Logger("Appearance").fault("System colour table unavailable: " + *error);
            return SystemColorTable{};
        }
        return std::get<SystemColorTable>(std::move(loaded));
    }();
    return table;
}

std::optional<SystemColors> SystemColorTable::colors(AppearanceName name) const {
    auto found = colors_.find(name);
    if (found == colors_.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace vorsett
