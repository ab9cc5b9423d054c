#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
    int inputRank = 0;
};

// What the search reads of one record, apart from the record itself: where
// its folded words lie in the index's packed text, and its ranks.
struct TargetSearchEntry {
    // Target words in [targetBegin, parentBegin), parent path words in
    // [parentBegin, parentEnd), application words in [applicationBegin,
    // applicationEnd); records of one application share their words.
    std::uint32_t targetBegin = 0;
    std::uint32_t parentBegin = 0;
    std::uint32_t parentEnd = 0;
    std::uint32_t applicationBegin = 0;
    std::uint32_t applicationEnd = 0;
    std::int32_t recencyRank = 0;
    std::int32_t stableRank = 0;
    TargetSearchLevel level = TargetSearchLevel::window;
};

// The records of one search domain with their names folded and split once, so
// that each query costs only comparisons. The words of all records are packed
// into one text, each word followed by a NUL (which no word contains), and a
// search reads only that text and the small entries, never the records: at
// tens of thousands of records, memory rather than comparisons sets the pace.
template <class Identity>
struct TargetSearchIndex {
    std::vector<PreparedTargetSearchRecord<Identity>> records;
    // By position, as `records`.
    std::vector<TargetSearchEntry> entries;
    std::string words;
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

    struct RankedMatch {
        int targetMatchCount = 0;
        int targetMatchQuality = 0;
        int totalMatchQuality = 0;
        int applicationOnlyLevelRank = 0;
        int recencyRank = 0;
        int stableRank = 0;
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
        index.entries.reserve(records.size());
        // Application names repeat from record to record; their words are
        // packed once per name.
        std::unordered_map<std::string, std::pair<std::uint32_t, std::uint32_t>> applications;
        int position = 0;
        for (auto& record : records) {
            TargetSearchEntry entry;
            entry.targetBegin = packedSize(index.words);
            appendPackedWords(index.words, foldedWords(record.targetName));
            entry.parentBegin = packedSize(index.words);
            for (const auto& element : record.parentPath) {
                appendPackedWords(index.words, foldedWords(element));
            }
            entry.parentEnd = packedSize(index.words);
            auto [application, inserted] = applications.try_emplace(record.applicationName);
            if (inserted) {
                const std::uint32_t begin = packedSize(index.words);
                appendPackedWords(index.words, foldedWords(record.applicationName));
                application->second = {begin, packedSize(index.words)};
            }
            entry.applicationBegin = application->second.first;
            entry.applicationEnd = application->second.second;
            entry.recencyRank = record.recencyRank;
            entry.stableRank = record.stableRank;
            entry.level = record.level;
            index.entries.push_back(entry);
            index.records.push_back(
                PreparedTargetSearchRecord<Identity>{std::move(record), position++});
        }
        return index;
    }

    // Appends words to a packed text, each followed by a NUL.
    static void appendPackedWords(std::string& packed, const std::vector<std::string>& words) {
        for (const auto& word : words) {
            packed += word;
            packed.push_back('\0');
        }
    }
    static std::uint32_t packedSize(const std::string& packed) {
        return static_cast<std::uint32_t>(packed.size());
    }

    // `wordMatchQuality` over packed words (each followed by a NUL).
    static int packedWordMatchQuality(std::string_view queryWord, std::string_view packed);

    template <class Identity>
    static std::optional<RankedMatch> rankPreparedRecord(
        const TargetSearchIndex<Identity>& index, std::size_t position,
        const std::vector<std::string>& queryWords) {
        const TargetSearchEntry& entry = index.entries[position];
        const std::string_view text = index.words;
        const std::string_view targetWords =
            text.substr(entry.targetBegin, entry.parentBegin - entry.targetBegin);
        RankedMatch match;
        bool applicationOnly = true;
        for (const auto& queryWord : queryWords) {
            const int target = packedWordMatchQuality(queryWord, targetWords);
            if (target < 3) {
                match.targetMatchCount += 1;
                match.targetMatchQuality += target;
                match.totalMatchQuality += target;
                continue;
            }
            const int application = packedWordMatchQuality(
                queryWord,
                text.substr(entry.applicationBegin, entry.applicationEnd - entry.applicationBegin));
            const int parent = packedWordMatchQuality(
                queryWord, text.substr(entry.parentBegin, entry.parentEnd - entry.parentBegin));
            if (application == 3 && parent == 3) {
                return std::nullopt;
            }
            match.totalMatchQuality += std::min(application, parent);
            applicationOnly = applicationOnly && application < 3;
        }
        match.applicationOnlyLevelRank =
            (match.targetMatchCount == 0 && applicationOnly) ? static_cast<int>(entry.level) : 0;
        match.recencyRank = entry.recencyRank;
        match.stableRank = entry.stableRank;
        match.inputRank = static_cast<int>(position);
        return match;
    }

    static bool rankedMatchPrecedes(const RankedMatch& a, const RankedMatch& b) {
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
        if (a.recencyRank != b.recencyRank) {
            return a.recencyRank < b.recencyRank;
        }
        if (a.stableRank != b.stableRank) {
            return a.stableRank < b.stableRank;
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
        std::vector<RankedMatch> kept;
        std::vector<std::size_t> keptPositions;
        std::unordered_map<Identity, std::size_t, Hash> slotByIdentity;
        const auto rank = [&](std::size_t position) {
            auto match = rankPreparedRecord(index, position, queryWords);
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
                slotByIdentity.try_emplace(index.records[position].record.identity, kept.size());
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
