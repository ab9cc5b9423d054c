#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// The text operations the searches compare names with. Every result is in
// Unicode normalization form C, so that canonically equivalent texts become
// byte-for-byte equal and plain string comparison is enough afterwards.
namespace SearchText {

struct FoldOptions {
    bool caseInsensitive = true;
    bool diacriticInsensitive = true;
    bool widthInsensitive = false;
};

// Folds `text` (UTF-8) as the options say: case by Unicode case folding,
// diacritics by dropping non-spacing marks after canonical decomposition,
// width by mapping full-width and half-width forms to their ordinary forms.
// Invalid UTF-8 is read with replacement characters rather than rejected.
std::string fold(std::string_view text, FoldOptions options);

// The words of `text`: maximal runs of characters (grapheme clusters) whose
// first scalar is alphabetic or has a numeric type; every other character
// separates words and is dropped.
std::vector<std::string> words(std::string_view text);

// The number of characters (extended grapheme clusters) of `text`.
std::size_t characterCount(std::string_view text);

// Trims white space and line breaks at both ends.
std::string trimmed(std::string_view text);

// Compares like file names are ordered for display: locale-aware, ignoring
// case, runs of digits by numeric value. Negative, zero or positive.
int localizedStandardCompare(std::string_view a, std::string_view b);

}  // namespace SearchText
}  // namespace vorsett
