// A mock-up scene document.
#include "FuzzCheck.h"
#include "modes/MockupScene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    auto scene = MockupScene::decode(fuzz::text(data, size));
    if (auto* decoded = std::get_if<MockupScene>(&scene)) {
        (void)decoded->modifierMask();
    }
    return 0;
}
