// A window's "_NET_WM_ICON": the reply's value bytes as 32-bit items.
#include "FuzzCheck.h"
#include "platform/x11/X11PropertyDecoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    if (size == 0) {
        return 0;
    }
    // The first byte picks the size asked for.
    const int wanted = 1 << (data[0] % 12);
    std::optional<std::vector<std::uint32_t>> values =
        decodeCardinalProperty(X11PropertyReply{6, 32, fuzz::text(data + 1, size - 1)});
    std::shared_ptr<const Image> icon = nearestWindowIcon(*values, wanted);
    if (icon) {
        fuzz::require(icon->pixelWidth() >= 1 && icon->pixelHeight() >= 1 &&
                          icon->pixelWidth() <= int(largestWindowIconSide) &&
                          icon->pixelHeight() <= int(largestWindowIconSide),
                      "an icon of a refused size");
    }
    return 0;
}
