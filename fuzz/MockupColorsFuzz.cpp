// The native colour table a mock-up scene picks its accent colours from.
#include "FuzzCheck.h"
#include "modes/MockupScene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    if (size == 0) {
        return 0;
    }
    // The first byte picks what is looked up.
    const std::uint8_t pick = data[0];
    const auto accent = static_cast<MockupScene::Accent>(pick % 4);
    const auto appearance = static_cast<MockupScene::Appearance>((pick / 4) % 2);
    const bool increaseContrast = (pick & 8) != 0;
    auto record =
        findNativeColorRecord(fuzz::text(data + 1, size - 1), accent, appearance, increaseContrast);
    if (auto* found = std::get_if<NativeColorRecord>(&record)) {
        // The caller takes both colours without checking again.
        fuzz::require(std::holds_alternative<Color>(parseMockupColor(found->controlAccentColor)),
                      "a record with an unreadable accent colour was returned");
        fuzz::require(
            std::holds_alternative<Color>(parseMockupColor(found->selectedContentBackgroundColor)),
            "a record with an unreadable selection colour was returned");
    } else {
        (void)description(std::get<NativeColorFailure>(record));
    }
    return 0;
}
