#include "switching/TargetSearch.h"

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

int TargetSearch::wordMatchQuality(std::string_view queryWord,
                                   const std::vector<std::string>& words) {
    int best = 3;
    for (const auto& word : words) {
        if (word == queryWord) {
            return 0;
        }
        if (best > 1 && startsWithWholeCharacters(word, queryWord)) {
            best = 1;
        } else if (best > 2 && containsWholeCharacters(word, queryWord)) {
            best = 2;
        }
    }
    return best;
}

}  // namespace vorsett
