#include "platform/Strings.h"

#include <fmt/format.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/BoundedJson.h"
#include "platform/Log.h"

#ifndef VORSETT_RESOURCES_DIR
#define VORSETT_RESOURCES_DIR "resources"
#endif

namespace vorsett {

namespace {

// One placeholder of a format, as read from the table text.
struct Placeholder {
    std::optional<size_t> position;  // 1-based, from "%N$"
    std::string flags;
    std::string width;
    std::optional<std::string> precision;
    char conversion = 0;
    size_t length = 0;  // of the whole placeholder in the format
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string digitsAt(std::string_view text, size_t& i) {
    size_t start = i;
    while (i < text.size() && isDigit(text[i]) && i - start < 3) {
        ++i;
    }
    return std::string(text.substr(start, i - start));
}

// Reads the placeholder starting at format[start] == '%'; nothing when the
// text there is not one this formatter understands.
std::optional<Placeholder> readPlaceholder(std::string_view format, size_t start) {
    Placeholder p;
    size_t i = start + 1;
    size_t numberStart = i;
    std::string number = digitsAt(format, i);
    if (!number.empty() && i < format.size() && format[i] == '$') {
        p.position = std::stoul(number);
        if (*p.position == 0) {
            return std::nullopt;
        }
        ++i;
    } else {
        i = numberStart;
    }
    while (i < format.size() && std::string_view("-+ 0#").find(format[i]) != std::string::npos &&
           p.flags.size() < 5) {
        p.flags += format[i++];
    }
    p.width = digitsAt(format, i);
    if (i < format.size() && format[i] == '.') {
        ++i;
        p.precision = digitsAt(format, i);
    }
    while (i < format.size() && std::string_view("hlqzjt").find(format[i]) != std::string::npos &&
           i - start < 16) {
        ++i;
    }
    if (i >= format.size()) {
        return std::nullopt;
    }
    char c = format[i];
    if (std::string_view("@sdiufFeEgG").find(c) == std::string::npos) {
        return std::nullopt;
    }
    p.conversion = c;
    p.length = i + 1 - start;
    return p;
}

// The printf conversion for a number, built only from the validated parts
// of the placeholder, so the argument never meets an unchecked format.
std::string numericFormat(const Placeholder& p, std::string_view lengthAndConversion) {
    std::string conversionFormat = "%" + p.flags + p.width;
    if (p.precision) {
        conversionFormat += "." + *p.precision;
    }
    conversionFormat += lengthAndConversion;
    return conversionFormat;
}

template <class Value>
std::string printNumber(const std::string& conversionFormat, Value value) {
    int n = std::snprintf(nullptr, 0, conversionFormat.c_str(), value);
    if (n < 0) {
        return {};
    }
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), conversionFormat.c_str(), value);
    text.resize(static_cast<size_t>(n));
    return text;
}

// The text of one argument for a placeholder; nothing when the argument's
// type does not suit the conversion.
std::optional<std::string> render(const Placeholder& p, const FormatArgument& argument) {
    switch (p.conversion) {
        case '@':
        case 's':
            if (const auto* text = std::get_if<std::string>(&argument)) {
                return *text;
            }
            if (const auto* integer = std::get_if<std::int64_t>(&argument)) {
                return std::to_string(*integer);
            }
            return fmt::format("{}", std::get<double>(argument));
        case 'd':
        case 'i':
            if (const auto* integer = std::get_if<std::int64_t>(&argument)) {
                return printNumber(numericFormat(p, "lld"), static_cast<long long>(*integer));
            }
            return std::nullopt;
        case 'u':
            if (const auto* integer = std::get_if<std::int64_t>(&argument)) {
                return printNumber(numericFormat(p, "llu"),
                                   static_cast<unsigned long long>(*integer));
            }
            return std::nullopt;
        default: {
            std::string conversion(1, p.conversion);
            if (const auto* real = std::get_if<double>(&argument)) {
                return printNumber(numericFormat(p, conversion), *real);
            }
            if (const auto* integer = std::get_if<std::int64_t>(&argument)) {
                return printNumber(numericFormat(p, conversion), static_cast<double>(*integer));
            }
            return std::nullopt;
        }
    }
}

std::filesystem::path tableFile() {
    return resourcesDirectory() / "strings" / "en.json";
}

}  // namespace

std::optional<std::filesystem::path> installedResourcesDirectory(
    const std::filesystem::path& executable) {
    if (executable.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path folder =
        executable.parent_path().parent_path() / "share" / "vorsett";
    std::error_code error;
    if (!std::filesystem::is_regular_file(folder / "strings" / "en.json", error)) {
        return std::nullopt;
    }
    return folder;
}

std::filesystem::path resourcesDirectory() {
    const char* override = std::getenv("VORSETT_RESOURCES");
    if (override != nullptr && *override != '\0') {
        return override;
    }
    // The executable does not move while it runs, so it is looked up once.
    static const std::optional<std::filesystem::path> installed = [] {
        std::error_code error;
        return installedResourcesDirectory(std::filesystem::read_symlink("/proc/self/exe", error));
    }();
    if (installed) {
        return *installed;
    }
    return VORSETT_RESOURCES_DIR;
}

std::string formatWithArguments(std::string_view format,
                                const std::vector<FormatArgument>& arguments) {
    std::string result;
    result.reserve(format.size());
    size_t next = 0;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            result += '%';
            i += 2;
            continue;
        }
        std::optional<Placeholder> placeholder = readPlaceholder(format, i);
        if (!placeholder) {
            result += c;
            ++i;
            continue;
        }
        size_t index = placeholder->position ? *placeholder->position - 1 : next++;
        std::optional<std::string> text;
        if (index < arguments.size()) {
            text = render(*placeholder, arguments[index]);
        }
        result += text ? *text : std::string(format.substr(i, placeholder->length));
        i += placeholder->length;
    }
    return result;
}

StringsTable StringsTable::load(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](std::string reason) {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return StringsTable();
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return fail("cannot open " + file.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    nlohmann::json json = parseBoundedJson(text.str());
    if (json.is_discarded() || !json.is_object()) {
        return fail(file.string() + " is not a JSON object");
    }
    std::map<std::string, std::string, std::less<>> entries;
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string()) {
            return fail("the text of \"" + key + "\" in " + file.string() + " is not a string");
        }
        entries.emplace(key, value.get<std::string>());
    }
    return StringsTable(std::move(entries));
}

const StringsTable& StringsTable::shared() {
    static const StringsTable table = [] {
        std::string error;
        StringsTable loaded = load(tableFile(), &error);
        if (!error.empty()) {
            Logger("Strings").error("Strings table unavailable: " + error);
        }
        return loaded;
    }();
    return table;
}

std::string StringsTable::text(std::string_view key) const {
    if (auto it = entries_.find(key); it != entries_.end()) {
        return it->second;
    }
    return std::string(key);
}

std::string_view countedKey(std::string_view oneKey, std::string_view otherKey,
                            std::int64_t count) {
    return count == 1 ? oneKey : otherKey;
}

std::string localizedString(std::string_view key) {
    return StringsTable::shared().text(key);
}

std::string localizedFormat(std::string_view key, const std::vector<FormatArgument>& arguments) {
    return formatWithArguments(StringsTable::shared().text(key), arguments);
}

}  // namespace vorsett
