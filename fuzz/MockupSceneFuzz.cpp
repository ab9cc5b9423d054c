// A mock-up scene document.
#include <cmath>
#include <limits>

#include "FuzzCheck.h"
#include "modes/MockupScene.h"

namespace {

// Ages and offsets the overlay's clocks can carry.
bool isCarried(const std::optional<double>& value) {
    return !value || (std::isfinite(*value) &&
                      std::abs(*value) <= vorsett::MockupScene::maximumMagnitudeSeconds);
}

// Indexes and counts that fit the overlay's 32-bit indexes.
bool fits(const std::optional<std::int64_t>& value) {
    return !value || (*value >= std::numeric_limits<std::int32_t>::min() &&
                      *value <= std::numeric_limits<std::int32_t>::max());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    auto scene = MockupScene::decode(fuzz::text(data, size));
    if (const auto* failure = std::get_if<std::string>(&scene)) {
        fuzz::require(!failure->empty(), "a scene refused without a word why");
        return 0;
    }
    const MockupScene& decoded = std::get<MockupScene>(scene);
    fuzz::require(isCarried(decoded.previewAgeSeconds) &&
                      isCarried(decoded.storedPreviewAgeSeconds) &&
                      isCarried(decoded.rootScrollOffset),
                  "an age or offset beyond what the overlay carries was accepted");
    fuzz::require(fits(decoded.selected) && fits(decoded.hovered) &&
                      fits(decoded.keyboardMovesAfterPresentation) &&
                      fits(decoded.selectedInGroup) && fits(decoded.selectedInSearch),
                  "an index beyond 32 bits was accepted");
    for (const MockupWindow& window : decoded.windows) {
        fuzz::require(fits(window.activeTab), "a tab index beyond 32 bits was accepted");
    }
    fuzz::require((decoded.modifierMask() & ~std::uint64_t{0x1E0000}) == 0,
                  "modifier bits beyond the four modifiers");
    return 0;
}
