// Window properties any X client may write: titles (in UTF-8, Latin-1 and
// compound text), classes, states and
// window types, and the frame extents. The first byte is the reply's header
// (its format and type), the rest its value.
#include "FuzzCheck.h"
#include "platform/x11/X11PropertyDecoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    if (size == 0) {
        return 0;
    }
    static constexpr std::uint8_t formats[] = {8, 16, 32, 0};
    const std::uint8_t header = data[0];
    const X11PropertyReply reply{(header & 4) != 0 ? 0u : 31u, formats[header % 4],
                                 fuzz::text(data + 1, size - 1)};
    constexpr std::size_t titleLimit = 64;

    if (std::optional<std::string> bytes = decodeByteProperty(reply)) {
        for (X11TextEncoding encoding :
             {X11TextEncoding::utf8, X11TextEncoding::latin1, X11TextEncoding::compoundText}) {
            std::string title = decodeTitle(*bytes, encoding, titleLimit);
            fuzz::require(title.size() <= titleLimit, "a title beyond its byte limit");
            fuzz::require(fuzz::isWellFormedUtf8(title), "a title that is not UTF-8");
            fuzz::require(encoding != X11TextEncoding::compoundText ||
                              title.find('\x1B') == std::string::npos,
                          "an escape sequence left in a compound text title");
        }
        const auto [instance, windowClass] = decodeWindowClass(*bytes);
        fuzz::require(fuzz::isWellFormedUtf8(instance) && fuzz::isWellFormedUtf8(windowClass),
                      "a window class that is not UTF-8");
    }
    std::optional<std::vector<std::uint32_t>> values = decodeCardinalProperty(reply);
    if (values) {
        fuzz::require(values->size() == reply.value.size() / 4, "items lost or made up");
    }
    X11FrameExtents extents = decodeFrameExtents(values);
    for (double extent : {extents.left, extents.right, extents.top, extents.bottom}) {
        fuzz::require(extent >= 0 && extent <= largestFrameExtent, "an insane frame extent");
    }
    return 0;
}
