#pragma once

#include <optional>
#include <string_view>

namespace vorsett {

// The kinds of bitmap file the program takes from the network, told by their first bytes
// alone. Anything else is `unknown`, whatever a reader would make of it.
enum class BitmapKind { unknown, png, jpeg, gif };

BitmapKind bitmapKind(std::string_view bytes);

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The logical screen a GIF file's header declares: the canvas its frames are drawn on, which
// a decoder allocates in full before the first frame, however small the frames say they are.
// A side of 0 is left to the first frame to decide. Nothing for anything that is not a GIF
// file or ends before its screen is declared.
std::optional<PixelSize> gifScreen(std::string_view bytes);

// Whether `bytes` start like a PNG file whose chunks, up to its end chunk, claim more bytes
// than there are. The image library allocates what a chunk's header claims before it reads
// the chunk, so a file of a few hundred bytes can ask for gigabytes; such a file is damaged,
// and is refused before it is decoded. False for anything that is not a PNG file.
bool pngClaimsMoreThanItHolds(std::string_view bytes);

}  // namespace vorsett
