#include "platform/ProcessMeasurements.h"

#include <sys/resource.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace vorsett {

namespace {

std::optional<std::string> readSmallFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return std::nullopt;
    }
    return text;
}

// The whole number after "<name>:" at the start of a line, blanks allowed
// between; none when the line is missing, holds no digits or overflows.
std::optional<std::int64_t> statusField(std::string_view status, std::string_view name) {
    std::size_t position = 0;
    while (position < status.size()) {
        std::size_t end = status.find('\n', position);
        if (end == std::string_view::npos) {
            end = status.size();
        }
        std::string_view line = status.substr(position, end - position);
        position = end + 1;
        if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
            line[name.size()] != ':') {
            continue;
        }
        std::string_view rest = line.substr(name.size() + 1);
        std::size_t first = rest.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            return std::nullopt;
        }
        rest = rest.substr(first);
        std::int64_t value = 0;
        auto [next, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (error != std::errc() || next == rest.data() || value < 0) {
            return std::nullopt;
        }
        return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> ProcFileMeasurements::footprintFromStatus(std::string_view status) {
    std::optional<std::int64_t> anonymous = statusField(status, "RssAnon");
    std::optional<std::int64_t> shared = statusField(status, "RssShmem");
    if (!anonymous || !shared) {
        return std::nullopt;
    }
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1024;
    if (*anonymous > limit - *shared) {
        return std::nullopt;
    }
    return (*anonymous + *shared) * 1024;
}

std::optional<double> ProcFileMeasurements::uptimeFromText(std::string_view text) {
    std::size_t end = text.find_first_of(" \n");
    std::string first(text.substr(0, end));
    if (first.empty() || first.find_first_not_of("0123456789.") != std::string::npos) {
        return std::nullopt;
    }
    try {
        std::size_t used = 0;
        double value = std::stod(first, &used);
        if (used != first.size()) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> ProcFileMeasurements::physicalFootprintBytes() {
    std::optional<std::string> status = readSmallFile("/proc/self/status");
    return status ? footprintFromStatus(*status) : std::nullopt;
}

std::optional<double> ProcFileMeasurements::cpuSeconds() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return std::nullopt;
    }
    auto seconds = [](const timeval& value) {
        return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::optional<std::int64_t> ProcFileMeasurements::wakeups() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_nvcsw < 0 || usage.ru_nivcsw < 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(usage.ru_nvcsw) + static_cast<std::int64_t>(usage.ru_nivcsw);
}

std::optional<double> ProcFileMeasurements::uptimeSeconds() {
    std::optional<std::string> text = readSmallFile("/proc/uptime");
    return text ? uptimeFromText(*text) : std::nullopt;
}

}  // namespace vorsett
