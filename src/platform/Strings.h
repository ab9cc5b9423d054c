#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vorsett {

// User-visible texts, looked up by snake_case key in the English strings table
// `strings/en.json` of the resources folder: one flat JSON object from key to
// text. A key missing from the table (or a missing or unreadable table) gives
// the key itself.
//
// Formats in the table are printf-style, as the platform's localized formats:
//   %@ (or %s)    the next argument as text (a string, or a number printed plainly)
//   %d %i %u      the next argument as an integer; length modifiers (%ld, %lld,
//                 %lu, ...) are accepted and ignored, all integers being 64-bit
//   %f %e %g      the next argument as a floating-point number (an integer too)
//   %N$@, %N$ld   the N-th argument (1-based) instead of the next one
//   %%            a literal "%"
// Flags, width and precision ("%05.1f") work as in printf for numbers.
// Arguments are inserted as plain text: a "%" or "{" inside an argument stays
// as it is. A placeholder without a matching argument, or whose argument has
// an unsuitable type (a string for %d), is left in the text unchanged so a
// mistake in the table shows rather than crashes. Numbers use the English
// ("C") conventions: no grouping separators, "." as the decimal point.
using FormatArgument = std::variant<std::int64_t, double, std::string>;

// The resources folder: $VORSETT_RESOURCES when set and not empty, else the
// installed program's own (see below), else the folder the build was
// configured with, so a program run from its build tree reads the checkout's.
std::filesystem::path resourcesDirectory();

// The resources an installed program carries: `<prefix>/share/vorsett` for an
// executable at `<prefix>/bin/vorsett`, when that folder holds the strings
// table; nothing otherwise.
std::optional<std::filesystem::path> installedResourcesDirectory(
    const std::filesystem::path& executable);

// The table text of `key`, or `key` itself.
std::string localizedString(std::string_view key);

// The table text of `key` (or `key`) filled with `arguments`.
std::string localizedFormat(std::string_view key, const std::vector<FormatArgument>& arguments);

inline FormatArgument toFormatArgument(std::string_view text) {
    return std::string(text);
}
inline FormatArgument toFormatArgument(const char* text) {
    return std::string(text);
}
inline FormatArgument toFormatArgument(std::string text) {
    return text;
}
template <std::integral Integer>
FormatArgument toFormatArgument(Integer value) {
    return static_cast<std::int64_t>(value);
}
template <std::floating_point Real>
FormatArgument toFormatArgument(Real value) {
    return static_cast<double>(value);
}

template <class T>
concept FormatArgumentConvertible = requires(T&& value) {
    { toFormatArgument(std::forward<T>(value)) } -> std::same_as<FormatArgument>;
};

// Convenience: localizedFormat("tab_count", count), with integers, doubles and
// strings mixed freely.
template <FormatArgumentConvertible... Arguments>
requires(sizeof...(Arguments) > 0) std::string
    localizedFormat(std::string_view key, Arguments&&... arguments) {
    return localizedFormat(
        key, std::vector<FormatArgument>{toFormatArgument(std::forward<Arguments>(arguments))...});
}

// The key of a text about `count` things, by the table's (English) plural
// rule: `oneKey` for exactly one ("1 switch"), `otherKey` for any other count
// ("0 switches", "3 switches").
std::string_view countedKey(std::string_view oneKey, std::string_view otherKey, std::int64_t count);

// Fills a printf-style `format` (as described above) with `arguments`.
std::string formatWithArguments(std::string_view format,
                                const std::vector<FormatArgument>& arguments);

// A strings table. The program uses the process-wide one (`StringsTable::shared`),
// loaded once from the resources folder on first use.
class StringsTable {
  public:
    StringsTable() = default;
    explicit StringsTable(std::map<std::string, std::string, std::less<>> entries)
        : entries_(std::move(entries)) {}

    // Reads a flat JSON object of strings. A missing file, invalid JSON or a
    // value that is not a string gives an empty table and the reason in `error`.
    static StringsTable load(const std::filesystem::path& file, std::string* error = nullptr);
    static const StringsTable& shared();

    // The text of `key`, or `key` itself.
    std::string text(std::string_view key) const;
    bool contains(std::string_view key) const { return entries_.find(key) != entries_.end(); }

  private:
    std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace vorsett
