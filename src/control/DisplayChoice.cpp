#include "control/DisplayChoice.h"

#include <algorithm>

namespace vorsett {

std::optional<std::size_t> DisplayChoice::anchorDisplay(
    const std::optional<Rect>& anchorFrame) const {
    if (displays.empty()) {
        return std::nullopt;
    }
    if (!anchorFrame) {
        return mainDisplay ? mainDisplay : std::optional<std::size_t>(0);
    }
    std::size_t best = 0;
    double bestArea = 0;
    for (std::size_t index = 0; index < displays.size(); ++index) {
        // A display without an identifier has no bounds to compare.
        const Rect bounds = displays[index].identifier ? displays[index].bounds : Rect{};
        if (!bounds.intersects(*anchorFrame)) {
            continue;
        }
        const Rect overlap = bounds.intersection(*anchorFrame);
        const double area = overlap.width() * overlap.height();
        // Only a strictly larger overlap replaces the best, so ties keep the
        // display that comes first.
        if (area > bestArea) {
            best = index;
            bestArea = area;
        }
    }
    return best;
}

std::vector<std::uint32_t> DisplayChoice::orderedDisplayIdentifiers(
    const std::vector<DisplayRecord>& records, std::optional<std::uint32_t> preferring) {
    std::vector<std::uint32_t> result;
    const bool preferredIsKnown =
        preferring && std::any_of(records.begin(), records.end(), [&](const DisplayRecord& r) {
            return r.identifier == *preferring;
        });
    if (preferredIsKnown) {
        result.push_back(*preferring);
    }
    for (const DisplayRecord& record : records) {
        if (!preferredIsKnown || record.identifier != *preferring) {
            result.push_back(record.identifier);
        }
    }
    return result;
}

std::vector<std::size_t> DisplayChoice::choose(AppSettings::DisplayVisibility visibility,
                                               const std::optional<Rect>& anchorFrame) const {
    const std::optional<std::size_t> anchor = anchorDisplay(anchorFrame);
    const auto single = [](std::optional<std::size_t> index) {
        return index ? std::vector<std::size_t>{*index} : std::vector<std::size_t>{};
    };
    switch (visibility) {
        case AppSettings::DisplayVisibility::allDisplays: {
            std::vector<DisplayRecord> records;
            for (const Display& display : displays) {
                if (display.identifier) {
                    records.push_back({*display.identifier, display.bounds, false});
                }
            }
            std::optional<std::uint32_t> preferred;
            if (anchor) {
                preferred = displays[*anchor].identifier;
            }
            std::vector<std::size_t> chosen;
            for (std::uint32_t identifier : orderedDisplayIdentifiers(records, preferred)) {
                auto first = std::find_if(displays.begin(), displays.end(), [&](const Display& d) {
                    return d.identifier == identifier;
                });
                const auto index = static_cast<std::size_t>(first - displays.begin());
                if (std::find(chosen.begin(), chosen.end(), index) == chosen.end()) {
                    chosen.push_back(index);
                }
            }
            return chosen;
        }
        case AppSettings::DisplayVisibility::focusedDisplay:
            return single(anchor);
        case AppSettings::DisplayVisibility::mainDisplay:
            return single(mainDisplay ? mainDisplay : anchor);
        case AppSettings::DisplayVisibility::followMouseCursor:
            return single(pointerDisplay ? pointerDisplay : anchor);
    }
    return {};
}

}  // namespace vorsett
