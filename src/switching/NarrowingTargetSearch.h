#pragma once

#include <cassert>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "switching/SearchWords.h"
#include "switching/TargetSearch.h"

namespace vorsett {

// A prepared target search index asked keystroke by keystroke. It remembers
// the records that matched the last query, so that a query that only adds to
// it (another letter, another word) ranks just those; the ranking is the
// target search's own, so the result is the same as a search of the whole
// index.
template <class Identity, class Hash = std::hash<Identity>>
class NarrowingTargetSearch {
  public:
    // `uniqueIdentities`: the caller's index holds each identity once.
    explicit NarrowingTargetSearch(TargetSearchIndex<Identity> index, bool uniqueIdentities = false)
        : index_(std::move(index)), uniqueIdentities_(uniqueIdentities) {
#ifndef NDEBUG
        if (uniqueIdentities_) {
            std::unordered_set<Identity, Hash> seen;
            for (const auto& prepared : index_.records) {
                assert(seen.insert(prepared.record.identity).second &&
                       "an index said to hold each identity once holds one twice");
            }
        }
#endif
    }

    const TargetSearchIndex<Identity>& index() const {
        return index_;
    }

    // The positions in the index of the matches of `query`, best first, one
    // per identity: the results of `TargetSearch::searchTargets`.
    const std::vector<std::size_t>& search(std::string_view query) {
        std::vector<std::string> words = TargetSearch::words(TargetSearch::fold(query));
        if (hasLast_ && words == lastWords_) {
            return lastResults_;
        }
        std::vector<std::size_t> matched;
        if (words.empty()) {
            lastResults_.clear();
        } else if (hasLast_ && !lastWords_.empty() && queryNarrows(lastWords_, words)) {
            const std::vector<std::size_t> candidates = std::move(lastMatched_);
            lastResults_ = TargetSearch::rankRecords<Identity, Hash>(words, index_, &candidates,
                                                                     &matched, uniqueIdentities_);
        } else {
            lastResults_ = TargetSearch::rankRecords<Identity, Hash>(words, index_, nullptr,
                                                                     &matched, uniqueIdentities_);
        }
        lastWords_ = std::move(words);
        lastMatched_ = std::move(matched);
        hasLast_ = true;
        return lastResults_;
    }

  private:
    TargetSearchIndex<Identity> index_;
    bool uniqueIdentities_ = false;
    bool hasLast_ = false;
    std::vector<std::string> lastWords_;
    // Every record that matched the last query, in index order.
    std::vector<std::size_t> lastMatched_;
    std::vector<std::size_t> lastResults_;
};

}  // namespace vorsett
