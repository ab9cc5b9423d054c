#include "switching/TargetSearch.h"

#include "platform/FaultInjection.h"
#include "platform/Text.h"

namespace vorsett {

std::optional<TargetSearchLevel> targetSearchLevelFromRawValue(int rawValue) {
    switch (rawValue) {
        case 0:
            return TargetSearchLevel::window;
        case 1:
            return TargetSearchLevel::nested;
        default:
            return std::nullopt;
    }
}

std::string TargetSearch::fold(std::string_view text) {
    return foldedForSearch(text);
}

std::vector<std::string> TargetSearch::words(std::string_view foldedText) {
    return alphanumericWords(foldedText);
}

namespace {

// 0 when the word equals the query word, 1 when it begins with it, 2 when it
// contains it, 3 otherwise.
int oneWordMatchQuality(std::string_view queryWord, std::string_view word, int best) {
    if (word == queryWord) {
        return 0;
    }
    if (best > 1 && startsWithWholeCharacters(word, queryWord)) {
        return VORSETT_INJECTED_FAULT(searchPrefixAsInside) ? 2 : 1;
    }
    if (best > 2 && containsWholeCharacters(word, queryWord)) {
        return 2;
    }
    return best;
}

}  // namespace

int TargetSearch::wordMatchQuality(std::string_view queryWord,
                                   const std::vector<std::string>& words) {
    int best = 3;
    for (const auto& word : words) {
        best = oneWordMatchQuality(queryWord, word, best);
        if (best == 0) {
            break;
        }
    }
    return best;
}

int TargetSearch::packedWordMatchQuality(std::string_view queryWord, std::string_view packed) {
    // Every quality but the last needs the query inside some word, so one
    // scan of the packed words turns most records away; the words before the
    // first occurrence cannot match and are skipped.
    const std::size_t first = packed.find(queryWord);
    if (first == std::string_view::npos) {
        return 3;
    }
    const std::size_t separator = packed.rfind('\0', first);
    std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    int best = 3;
    while (start < packed.size()) {
        std::size_t end = packed.find('\0', start);
        if (end == std::string_view::npos) {
            end = packed.size();
        }
        best = oneWordMatchQuality(queryWord, packed.substr(start, end - start), best);
        if (best == 0) {
            break;
        }
        start = end + 1;
    }
    return best;
}

}  // namespace vorsett
