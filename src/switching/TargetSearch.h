#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorsett {

// Whether a searchable record is a window of its own or something nested in a
// window (a tab). Levels are ordered by raw value.
enum class TargetSearchLevel : int {
    window = 0,
    nested = 1,
};

// Accepts exactly the raw values of the levels above.
std::optional<TargetSearchLevel> targetSearchLevelFromRawValue(int rawValue);

// One searchable thing, as the caller describes it. `Identity` is any value
// with equality and a std::hash; results are unique by it.
template <class Identity>
struct TargetSearchRecord {
    Identity identity;
    std::string targetName;
    std::string applicationName;
    std::vector<std::string> parentPath;  // outermost first
    TargetSearchLevel level = TargetSearchLevel::window;
    int recencyRank = 0;  // smaller is more recent
    int stableRank = 0;   // the caller's fixed order, a later tie-break
};

template <class Identity>
struct PreparedTargetSearchRecord {
    TargetSearchRecord<Identity> record;
    std::vector<std::string> targetWords;
    std::vector<std::string> applicationWords;
    std::vector<std::string> parentWords;
    int inputRank = 0;
};

// The records of one search domain with their names folded and split once, so
// that each query costs only comparisons.
template <class Identity>
struct TargetSearchIndex {
    std::vector<PreparedTargetSearchRecord<Identity>> records;
};

template <class Identity>
struct TargetSearchResult {
    TargetSearchRecord<Identity> record;
};

// The generic word search over windows, tabs and any other records. It keeps
// no state: prepare an index once, then ask it for the matches of each query.
class TargetSearch {
  public:
    TargetSearch() = delete;

    // Folds case, diacritics and character width, and returns the result in a
    // canonical normal form so that canonically equivalent texts compare equal.
    static std::string fold(std::string_view text);

    // Cuts an already folded text into its words: maximal runs of characters
    // whose first scalar is alphabetic or numeric. Everything else separates.
    static std::vector<std::string> words(std::string_view foldedText);

    // 0 when a word equals the query word, 1 when one begins with it, 2 when
    // one contains it, 3 when it is not found (also for an empty list).
    static int wordMatchQuality(std::string_view queryWord, const std::vector<std::string>& words);

    template <class Identity>
    struct RankedMatch {
        const TargetSearchRecord<Identity>* record = nullptr;
        int targetMatchCount = 0;
        int targetMatchQuality = 0;
        int totalMatchQuality = 0;
        int applicationOnlyLevelRank = 0;
        int inputRank = 0;
    };

    template <class Identity>
    static TargetSearchIndex<Identity> prepareTargetSearchIndex(
        const std::vector<TargetSearchRecord<Identity>>& records) {
        return prepareTargetSearchIndex(std::vector<TargetSearchRecord<Identity>>(records),
                                        [](std::string_view text) { return words(fold(text)); });
    }

    // The same, taking the records over and cutting names into words with
    // `foldedWords`, which must give what `words(fold(name))` gives (a caller
    // may have a quicker way for some names).
    template <class Identity, class FoldedWords>
    static TargetSearchIndex<Identity> prepareTargetSearchIndex(
        std::vector<TargetSearchRecord<Identity>> records, FoldedWords&& foldedWords) {
        TargetSearchIndex<Identity> index;
        index.records.reserve(records.size());
        int position = 0;
        for (auto& record : records) {
            PreparedTargetSearchRecord<Identity> prepared;
            prepared.targetWords = foldedWords(record.targetName);
            prepared.applicationWords = foldedWords(record.applicationName);
            for (const auto& element : record.parentPath) {
                auto elementWords = foldedWords(element);
                prepared.parentWords.insert(prepared.parentWords.end(),
                                            std::make_move_iterator(elementWords.begin()),
                                            std::make_move_iterator(elementWords.end()));
            }
            prepared.record = std::move(record);
            prepared.inputRank = position++;
            index.records.push_back(std::move(prepared));
        }
        return index;
    }

    template <class Identity>
    static std::optional<RankedMatch<Identity>> rankPreparedRecord(
        const PreparedTargetSearchRecord<Identity>& prepared,
        const std::vector<std::string>& queryWords) {
        RankedMatch<Identity> match;
        bool applicationOnly = true;
        for (const auto& queryWord : queryWords) {
            const int target = wordMatchQuality(queryWord, prepared.targetWords);
            if (target < 3) {
                match.targetMatchCount += 1;
                match.targetMatchQuality += target;
                match.totalMatchQuality += target;
                continue;
            }
            const int application = wordMatchQuality(queryWord, prepared.applicationWords);
            const int parent = wordMatchQuality(queryWord, prepared.parentWords);
            if (application == 3 && parent == 3) {
                return std::nullopt;
            }
            match.totalMatchQuality += std::min(application, parent);
            applicationOnly = applicationOnly && application < 3;
        }
        match.record = &prepared.record;
        match.applicationOnlyLevelRank = (match.targetMatchCount == 0 && applicationOnly)
                                             ? static_cast<int>(prepared.record.level)
                                             : 0;
        match.inputRank = prepared.inputRank;
        return match;
    }

    template <class Identity>
    static bool rankedMatchPrecedes(const RankedMatch<Identity>& a,
                                    const RankedMatch<Identity>& b) {
        if (a.targetMatchCount != b.targetMatchCount) {
            return a.targetMatchCount > b.targetMatchCount;
        }
        if (a.targetMatchQuality != b.targetMatchQuality) {
            return a.targetMatchQuality < b.targetMatchQuality;
        }
        if (a.totalMatchQuality != b.totalMatchQuality) {
            return a.totalMatchQuality < b.totalMatchQuality;
        }
        if (a.applicationOnlyLevelRank != b.applicationOnlyLevelRank) {
            return a.applicationOnlyLevelRank < b.applicationOnlyLevelRank;
        }
        if (a.record->recencyRank != b.record->recencyRank) {
            return a.record->recencyRank < b.record->recencyRank;
        }
        if (a.record->stableRank != b.record->stableRank) {
            return a.record->stableRank < b.record->stableRank;
        }
        return a.inputRank < b.inputRank;
    }

    // Every record that matches all words of the query, best first, one per
    // identity. A query without words gives no results.
    template <class Identity>
    static std::vector<TargetSearchResult<Identity>> searchTargets(
        std::string_view query, const TargetSearchIndex<Identity>& index) {
        const auto queryWords = words(fold(query));
        if (queryWords.empty()) {
            return {};
        }
        std::vector<TargetSearchResult<Identity>> results;
        for (std::size_t position : rankRecords(queryWords, index, nullptr, nullptr)) {
            results.push_back(TargetSearchResult<Identity>{index.records[position].record});
        }
        return results;
    }

    // The search itself, over already folded query words: the positions in
    // `index` of the matches, best first, one per identity. Only the records
    // at `candidates` (ascending positions) are looked at when given; the
    // positions of every record that matched, before one per identity was
    // kept, go to `matched` when given. A caller whose index holds each
    // identity once says so with `uniqueIdentities`, which spares the table
    // that keeps one match per identity.
    template <class Identity, class Hash = std::hash<Identity>>
    static std::vector<std::size_t> rankRecords(const std::vector<std::string>& queryWords,
                                                const TargetSearchIndex<Identity>& index,
                                                const std::vector<std::size_t>* candidates,
                                                std::vector<std::size_t>* matched,
                                                bool uniqueIdentities = false) {
        // Kept matches in first-seen order, with their slot looked up by
        // identity; the table itself is never iterated.
        std::vector<RankedMatch<Identity>> kept;
        std::vector<std::size_t> keptPositions;
        std::unordered_map<Identity, std::size_t, Hash> slotByIdentity;
        const auto rank = [&](std::size_t position) {
            const auto& prepared = index.records[position];
            auto match = rankPreparedRecord(prepared, queryWords);
            if (!match) {
                return;
            }
            if (matched != nullptr) {
                matched->push_back(position);
            }
            if (uniqueIdentities) {
                kept.push_back(*match);
                keptPositions.push_back(position);
                return;
            }
            auto [slot, inserted] =
                slotByIdentity.try_emplace(prepared.record.identity, kept.size());
            if (inserted) {
                kept.push_back(*match);
                keptPositions.push_back(position);
            } else if (rankedMatchPrecedes(*match, kept[slot->second])) {
                kept[slot->second] = *match;
                keptPositions[slot->second] = position;
            }
        };
        if (candidates != nullptr) {
            for (std::size_t position : *candidates) {
                rank(position);
            }
        } else {
            for (std::size_t position = 0; position < index.records.size(); ++position) {
                rank(position);
            }
        }
        std::vector<std::size_t> order(kept.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return rankedMatchPrecedes(kept[a], kept[b]);
        });
        std::vector<std::size_t> results;
        results.reserve(order.size());
        for (std::size_t slot : order) {
            results.push_back(keptPositions[slot]);
        }
        return results;
    }
};

}  // namespace vorsett
