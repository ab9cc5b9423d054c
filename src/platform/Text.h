#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// Unicode text helpers over ICU. Text goes in and out as UTF-8; invalid UTF-8
// sequences are read as U+FFFD.

// Removes white space and line breaks (Unicode White_Space) at both ends.
std::string trimmingWhitespace(std::string_view text);

// The text as one line: each run of line breaks and line or paragraph
// separators (LF, CR, VT, FF, NEL, U+2028, U+2029) becomes one space, and
// white space at both ends goes. Names that come from elsewhere (a desktop
// entry's Name, a window's title) may hold line breaks, and every place that
// shows them has room for one line only.
std::string singleLine(std::string_view text);

// Upper case by the root (English) rules: "straße" becomes "STRASSE".
std::string uppercased(std::string_view text);

// Lower case by the root (English) rules.
std::string lowercased(std::string_view text);

// The platform's "localized standard" order for names shown to the user, as
// file managers sort: case-insensitive, accents as a secondary difference,
// runs of digits compared by numeric value ("file2" < "file10"), letters in
// the order of the user's locale (in Swedish "Zed" < "Äpple"). Returns <0, 0
// or >0.
int localizedStandardCompare(std::string_view left, std::string_view right);

// Whether `left` sorts before `right` by `localizedStandardCompare`; for std::sort.
bool localizedStandardLess(std::string_view left, std::string_view right);

// The locale, as an ICU locale id, that names are ordered for, given the C
// library's collation variables: the first of LC_ALL, LC_COLLATE and LANG that
// is set and not empty, without its codeset and modifier ("sv_SE.UTF-8"
// gives "sv_SE"). "C", "POSIX" or none set give "", the root order. The
// process reads its environment once, at the first comparison.
std::string collationLocaleFromEnvironment(const char* lcAll, const char* lcCollate,
                                           const char* lang);

// While it lives, `localizedStandardCompare` orders names for `localeId` (an
// ICU locale id, "" for the root order) on every thread instead of for the
// user's locale; so tests do not depend on the machine's settings. Scopes
// nest; make and end them on one thread, while no other thread compares.
class ScopedCollationLocale {
  public:
    explicit ScopedCollationLocale(std::string localeId);
    ~ScopedCollationLocale();
    ScopedCollationLocale(const ScopedCollationLocale&) = delete;
    ScopedCollationLocale& operator=(const ScopedCollationLocale&) = delete;

  private:
    std::optional<std::string> previous_;
};

// What a search compares: case folded, diacritics removed, full-width and
// half-width forms mapped to their ordinary forms ("Ｆｕｌｌ" -> "full",
// "Café" -> "cafe", "ﬁ" -> "fi"), returned in NFC. Other compatibility
// characters ("Ⅻ", "½") and invisible format characters (zero-width space,
// soft hyphen) are kept. Folding the same text twice gives the same result.
std::string foldedForSearch(std::string_view text);

// Whether `text` contains `query` after both are folded with foldedForSearch.
// An empty query is contained in everything.
bool containsFolded(std::string_view text, std::string_view query);

std::string normalizedNFC(std::string_view text);
std::string normalizedNFD(std::string_view text);

// The words of `text` by Unicode word boundaries, in order: runs of letters,
// digits or ideographs; spaces and punctuation are not words.
std::vector<std::string> words(std::string_view text);

// The number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);

// The first `count` user-perceived characters of `text` (all of it when it
// has fewer).
std::string graphemePrefix(std::string_view text, std::size_t count);

}  // namespace vorsett

namespace vorsett {

// Folding that keeps character width: case folded and diacritics removed, but
// full-width and half-width forms stay distinct from their ordinary forms
// ("Ｃａｆé" -> "ｃａｆe"). Returned in NFC.
std::string foldedCaseAndDiacritics(std::string_view text);

// The words of `text` as runs of characters (grapheme clusters) whose first
// scalar is alphabetic or has a numeric type; every other character ends a
// word and is dropped. Unlike `words`, every punctuation mark cuts:
// "Foo-Bar 2.0" gives "Foo", "Bar", "2" and "0".
std::vector<std::string> alphanumericWords(std::string_view text);

// Whether `text` begins with `prefix` as whole characters: the bytes agree and
// the prefix ends on a grapheme-cluster boundary of `text`, so "क" does not
// begin "कि". Both are compared as given (fold them first).
bool startsWithWholeCharacters(std::string_view text, std::string_view prefix);

// Whether `part` occurs in `text` as whole characters: some occurrence starts
// and ends on grapheme-cluster boundaries of `text`. An empty part occurs in
// every text.
bool containsWholeCharacters(std::string_view text, std::string_view part);

}  // namespace vorsett
