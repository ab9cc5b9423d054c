// The table of system colours per appearance.
#include <cmath>
#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "platform/SystemColorTable.h"

namespace {

using namespace vorsett;

// The members of a table entry, by their names in the table.
const std::pair<const char*, Color SystemColors::*> members[] = {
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
};

constexpr AppearanceName appearances[] = {AppearanceName::aqua, AppearanceName::darkAqua,
                                          AppearanceName::accessibilityHighContrastAqua,
                                          AppearanceName::accessibilityHighContrastDarkAqua};

bool isComponent(double value) {
    return std::isfinite(value) && value >= 0 && value <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto table = SystemColorTable::parse(fuzz::text(data, size));
    auto* parsed = std::get_if<SystemColorTable>(&table);
    if (!parsed) {
        return 0;
    }
    // Every colour is drawable, and the table written back from what was read reads the
    // same.
    nlohmann::json written = {{"appearances", nlohmann::json::object()}};
    for (AppearanceName name : appearances) {
        std::optional<SystemColors> colors = parsed->colors(name);
        if (!colors) {
            continue;
        }
        nlohmann::json entry = nlohmann::json::object();
        for (const auto& [key, member] : members) {
            const Color& color = *colors.*member;
            fuzz::require(isComponent(color.red) && isComponent(color.green) &&
                              isComponent(color.blue) && isComponent(color.alpha),
                          "a colour component outside [0, 1]");
            entry[key] = {std::lround(color.red * 255), std::lround(color.green * 255),
                          std::lround(color.blue * 255), color.alpha};
        }
        written["appearances"][std::string(SystemColorTable::tableName(name))] = entry;
    }
    auto again = SystemColorTable::parse(written.dump());
    auto* reread = std::get_if<SystemColorTable>(&again);
    fuzz::require(reread != nullptr, "a table written from what was read does not read");
    for (AppearanceName name : appearances) {
        fuzz::require(reread->colors(name) == parsed->colors(name),
                      "a table written from what was read reads differently");
    }
    return 0;
}
