#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorsett {

// The folded words of names, as the target search cuts them
// (`TargetSearch::words(TargetSearch::fold(name))`), worked out quickly.
//
// Plain names (printable ASCII, with a few common punctuation marks such as
// dashes, middle dots and curly quotes) are cut without a round trip through
// the Unicode folding: for them folding only lowers the case of letters, and
// the words are the runs of letters and digits. Other names are cut at
// separators into parts, so that only the parts that are not plain take the
// general path; those are remembered, since words with accents or in other
// scripts repeat from title to title.
class SearchWords {
  public:
    std::vector<std::string> of(std::string_view name);

    // The same words appended to `packed`, each followed by a NUL, as a
    // target search index packs them.
    void appendPacked(std::string_view name, std::string& packed);

    // The words of `name` the fast way, or false when `name` is not plain.
    static bool plainWords(std::string_view name, std::vector<std::string>& words);
    // The same, appending the words to `packed` each followed by a NUL; when
    // `name` is not plain, false with `packed` as it was.
    static bool appendPlainWords(std::string_view name, std::string& packed);

    // The words of `name` cut at separators into parts, plain parts the
    // fast way and the others the general way; false for text that is not
    // valid UTF-8.
    bool segmentedWords(std::string_view name, std::vector<std::string>& words);

  private:
    const std::vector<std::string>& generalWords(std::string_view text);

    std::unordered_map<std::string, std::vector<std::string>> memo_;
};

// Whether every record that matches the query words `next` also matches the
// query words `previous`, so that a search for `next` need only look at what
// matched `previous`. True when each previous word is a word of `next`, or a
// prefix of one that ends where a character ends: a word found in a name
// makes each such prefix of it found there too.
bool queryNarrows(const std::vector<std::string>& previous, const std::vector<std::string>& next);

}  // namespace vorsett
