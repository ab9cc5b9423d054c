#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/SystemAppearance.h"

namespace vorsett {

// The dynamic system colours of each named appearance, read from a JSON table
// (resources/appearance/system-colors.json) rather than written into the
// code, so the palette can be tuned without a rebuild.
//
// The table is an object whose "appearances" member maps the names "light",
// "dark", "light-increased-contrast" and "dark-increased-contrast" to an
// object of every `SystemColors` member by its name; each colour is
// [red, green, blue] in 8-bit sRGB, optionally followed by an alpha in [0, 1].
// An appearance may be left out (the system then has no appearance of that
// name); one that is listed must give every colour.
class SystemColorTable {
  public:
    // The table named in `json`, or a message saying what is wrong with it.
    static std::variant<SystemColorTable, std::string> parse(std::string_view json);
    // The table in a file, or a message saying why it could not be read.
    static std::variant<SystemColorTable, std::string> load(const std::filesystem::path& file);

    // The program's table under the resources directory, read once. A missing
    // or broken table is a broken installation: it is logged as a fault and
    // the table is empty.
    static const SystemColorTable& standard();
    static std::filesystem::path standardFile();

    // The name an appearance has in the table.
    static std::string_view tableName(AppearanceName name);

    std::optional<SystemColors> colors(AppearanceName name) const;
    bool empty() const { return colors_.empty(); }

  private:
    std::map<AppearanceName, SystemColors> colors_;
};

}  // namespace vorsett
