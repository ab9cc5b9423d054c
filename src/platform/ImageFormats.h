#pragma once

#include <string_view>

namespace vorsett {

// Whether `bytes` start like a PNG file whose chunks, up to its end chunk, claim more bytes
// than there are. The image library allocates what a chunk's header claims before it reads
// the chunk, so a file of a few hundred bytes can ask for gigabytes; such a file is damaged,
// and is refused before it is decoded. False for anything that is not a PNG file.
bool pngClaimsMoreThanItHolds(std::string_view bytes);

}  // namespace vorsett
