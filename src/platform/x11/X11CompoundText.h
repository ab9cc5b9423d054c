#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorsett {

// The text of a COMPOUND_TEXT property (the X Consortium's ISO 2022 based
// encoding, which Xt and Motif programs and xterm's "-T" still write) as valid
// UTF-8. The escape sequences only choose the character sets: none of their
// bytes ever reaches the text. GL starts as ASCII and GR as the right half of
// Latin-1; the sets a sequence designates (Latin-1 to 9 and the other ISO 8859
// right halves, JIS X 0201, GB 2312, JIS X 0208 and 0212, KS C 5601, CNS 11643
// planes 1 and 2), the UTF-8 segments of "ESC % G" and the extended segments
// of the usual multi-byte encodings are converted by iconv; what no converter
// takes (an unknown set or sequence, a byte outside its set) becomes U+FFFD,
// and so does ESC or a C1 control wherever it comes from, a converted segment
// too. Direction changes are dropped. `cut` says that the text is what a read
// of limited length returned, so a character or sequence broken off at its
// end is dropped rather than replaced.
std::string decodeCompoundText(std::string_view bytes, bool cut);

}  // namespace vorsett
