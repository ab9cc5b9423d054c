#include "modes/benchmark/BenchmarkConfiguration.h"

#include <charconv>

#include "modes/CommandLineMode.h"

namespace vorsett {

const std::vector<std::int64_t>& BenchmarkConfiguration::defaultTargetCounts() {
    static const std::vector<std::int64_t> counts{300, 1000, 10000};
    return counts;
}

std::optional<std::int64_t> parseDecimalInteger(const std::string& text) {
    std::size_t start = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        start = 1;
    }
    if (start == text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    // Parsed with the sign so that the most negative value still fits.
    std::string digits = negative ? "-" + text.substr(start) : text.substr(start);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

BenchmarkConfiguration BenchmarkConfiguration::fromArguments(
    const std::vector<std::string>& arguments) {
    BenchmarkConfiguration configuration;
    configuration.maximumGeometry = hasSwitch(arguments, "--benchmark-maximum-geometry");
    configuration.listOnly = hasSwitch(arguments, "--benchmark-list-only");
    configuration.memoryOnly = hasSwitch(arguments, "--benchmark-memory-only");
    configuration.skipsIdle = hasSwitch(arguments, "--benchmark-skip-idle");
    configuration.retainsHiddenSurfaces =
        hasSwitch(arguments, "--benchmark-retain-hidden-surfaces");
    configuration.observesGraphics = hasSwitch(arguments, "--benchmark-observe-graphics");
    configuration.includesNonVisibleWindows =
        hasSwitch(arguments, "--benchmark-include-non-visible-windows");

    if (std::optional<std::string> value = argumentValue("--benchmark-target-counts", arguments)) {
        std::vector<std::int64_t> counts;
        std::size_t position = 0;
        while (position <= value->size()) {
            std::size_t comma = value->find(',', position);
            if (comma == std::string::npos) {
                comma = value->size();
            }
            std::string piece = value->substr(position, comma - position);
            position = comma + 1;
            if (piece.empty()) {
                continue;
            }
            std::optional<std::int64_t> count = parseDecimalInteger(piece);
            if (!count || *count < 2 || *count > largestTargetCount) {
                configuration.refusedTargetCounts.push_back(piece);
                continue;
            }
            counts.push_back(*count);
        }
        configuration.noTargetCountGiven =
            counts.empty() && configuration.refusedTargetCounts.empty();
        if (!counts.empty()) {
            configuration.targetCounts = std::move(counts);
        }
    }

    if (std::optional<std::string> value = argumentValue("--benchmark-preview-count", arguments)) {
        std::optional<std::int64_t> count = parseDecimalInteger(*value);
        if (count && *count >= 1 && *count <= 12) {
            configuration.previewCount = *count;
        }
    }
    if (std::optional<std::string> value =
            argumentValue("--benchmark-display-visibility", arguments)) {
        configuration.displayVisibility = AppSettings::displayVisibilityFromRawValue(*value);
    }
    if (std::optional<std::string> value = argumentValue("--benchmark-theme", arguments)) {
        configuration.theme = *value == "native" ? OverlayTheme::native : OverlayTheme::mist;
    }
    return configuration;
}

std::string BenchmarkConfiguration::refusedTargetCountsReason() const {
    if (noTargetCountGiven) {
        return "no count given";
    }
    std::string reason;
    for (const std::string& piece : refusedTargetCounts) {
        reason += reason.empty() ? "" : ", ";
        // A number too long for any count is still a number: too large, or
        // with a minus sign too small, rather than not one.
        const bool hasSign = piece.front() == '+' || piece.front() == '-';
        const std::size_t firstDigit = hasSign ? 1 : 0;
        const bool isNumber =
            piece.size() > firstDigit &&
            piece.find_first_not_of("0123456789", firstDigit) == std::string::npos;
        const std::optional<std::int64_t> count = parseDecimalInteger(piece);
        if (!isNumber) {
            reason += "'" + piece + "' is not a number";
        } else if (piece.front() == '-' || (count && *count < 2)) {
            reason += piece + " is below 2";
        } else {
            reason += piece + " is too large (at most " + std::to_string(largestTargetCount) + ")";
        }
    }
    return reason;
}

}  // namespace vorsett
