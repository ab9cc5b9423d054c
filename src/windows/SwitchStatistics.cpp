#include "windows/SwitchStatistics.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

namespace vorsett {

namespace {

void saturatingIncrement(std::int64_t& counter) {
    if (counter < std::numeric_limits<std::int64_t>::max()) {
        ++counter;
    }
}

// A JSON integer that fits a signed 64-bit value; floating-point numbers and
// integers beyond the range are refused rather than rounded or wrapped.
std::optional<std::int64_t> statisticsInteger(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

}  // namespace

void SwitchStatistics::record(const SwitchRecord& record) {
    saturatingIncrement(total);
    if (record.isBeyondCommandTab) {
        saturatingIncrement(beyondCommandTab);
    }
    if (record.isFromSearch) {
        saturatingIncrement(fromSearch);
    }
    if (record.bundleIdentifier) {
        saturatingIncrement(countsByBundleIdentifier[*record.bundleIdentifier]);
    }
}

std::vector<std::pair<std::string, std::int64_t>> SwitchStatistics::topApplications(
    std::size_t limit) const {
    std::vector<std::pair<std::string, std::int64_t>> pairs(countsByBundleIdentifier.begin(),
                                                            countsByBundleIdentifier.end());
    // std::string compares bytes, and UTF-8 byte order is code-point order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) {
            return a.second > b.second;
        }
        return a.first < b.first;
    });
    if (pairs.size() > limit) {
        pairs.resize(limit);
    }
    return pairs;
}

std::string SwitchStatistics::encoded() const {
    // An ordered object keeps the members in the file's documented order.
    nlohmann::ordered_json document;
    document["total"] = total;
    document["beyondCommandTab"] = beyondCommandTab;
    document["fromSearch"] = fromSearch;
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const auto& [identifier, count] : countsByBundleIdentifier) {
        counts[identifier] = count;
    }
    document["countsByBundleIdentifier"] = std::move(counts);
    // Bundle identifiers come from other applications; one that is not valid
    // UTF-8 is written with replacement characters rather than failing the write.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<SwitchStatistics> SwitchStatistics::decode(const std::string& text) {
    nlohmann::json document = parseBoundedJson(text);
    if (document.is_discarded() || !document.is_object()) {
        return std::nullopt;
    }
    SwitchStatistics statistics;
    for (auto [name, field] : {std::pair{"total", &statistics.total},
                               std::pair{"beyondCommandTab", &statistics.beyondCommandTab},
                               std::pair{"fromSearch", &statistics.fromSearch}}) {
        auto member = document.find(name);
        if (member == document.end()) {
            return std::nullopt;
        }
        std::optional<std::int64_t> value = statisticsInteger(*member);
        if (!value) {
            return std::nullopt;
        }
        *field = *value;
    }
    auto counts = document.find("countsByBundleIdentifier");
    if (counts == document.end() || !counts->is_object()) {
        return std::nullopt;
    }
    for (const auto& [identifier, count] : counts->items()) {
        std::optional<std::int64_t> value = statisticsInteger(count);
        if (!value) {
            return std::nullopt;
        }
        statistics.countsByBundleIdentifier[identifier] = *value;
    }
    return statistics;
}

}  // namespace vorsett
