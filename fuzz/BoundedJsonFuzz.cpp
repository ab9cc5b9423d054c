// The reader every JSON document from outside goes through.
#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "platform/BoundedJson.h"

namespace {

int depthOf(const nlohmann::json& value) {
    int deepest = 0;
    if (value.is_structured()) {
        for (const auto& element : value) {
            deepest = std::max(deepest, depthOf(element));
        }
        return deepest + 1;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    nlohmann::json value = parseBoundedJson(fuzz::text(data, size));
    if (value.is_discarded()) {
        return 0;
    }
    fuzz::require(depthOf(value) <= maximumJsonDepth, "an accepted document nests too deeply");
    // What was accepted can be written back and reads as the same value.
    std::string written = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    fuzz::require(parseBoundedJson(written) == value, "a written document reads differently");
    return 0;
}
