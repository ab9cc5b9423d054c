#include "platform/BoundedJson.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/SystemColorTable.h"

namespace vorsett {
namespace {

std::string nestedArrays(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']');
}

// `levels` containers, alternating objects and arrays, around one number.
std::string nestedMixed(int levels) {
    std::string open;
    std::string close;
    for (int i = 0; i < levels; ++i) {
        const bool object = i % 2 == 0;
        open += object ? "{\"k\":" : "[";
        close.insert(0, object ? "}" : "]");
    }
    return open + "1" + close;
}

TEST(BoundedJsonTest, AcceptsDocumentsUpToTheDepthLimitOnly) {
    struct Case {
        std::string text;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"{\"a\": [1, {\"b\": null}], \"c\": \"x\"}", true},
        {"42", true},
        {nestedArrays(maximumJsonDepth), true},
        {nestedMixed(maximumJsonDepth), true},
        {nestedArrays(maximumJsonDepth + 1), false},
        {nestedMixed(maximumJsonDepth + 1), false},
        {"[" + nestedArrays(50000) + ", 1]", false},
        // Brackets inside strings are text, not nesting.
        {"[\"" + nestedArrays(5000) + "\"]", true},
        // Depth counts nesting, not the number of containers.
        {"[" + nestedArrays(maximumJsonDepth - 1) + "," + nestedArrays(maximumJsonDepth - 1) + "]",
         true},
        {"{\"a\": tru", false},
        {"[1] trailing", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const nlohmann::json parsed = parseBoundedJson(c.text);
        EXPECT_EQ(!parsed.is_discarded(), c.accepted) << c.text.substr(0, 60);
    }
    EXPECT_EQ(parseBoundedJson("{\"a\": [1, 2]}")["a"][1], 2);
}

TEST(BoundedJsonTest, ColourTableNestedTooDeeplyIsAnError) {
    const auto parsed =
        SystemColorTable::parse("{\"appearances\": {}, \"x\": " + nestedArrays(50000) + "}");
    EXPECT_TRUE(std::holds_alternative<std::string>(parsed));
}

}  // namespace
}  // namespace vorsett
