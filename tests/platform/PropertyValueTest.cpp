#include "platform/PropertyValue.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorsett {
namespace {

TEST(PropertyDictionaryTest, TypedReadsAnswerAbsentForMissingOrIllTypedValues) {
    PropertyDictionary entry;
    entry.set("int", 42);
    entry.set("whole real", 7.0);
    entry.set("fraction", 7.5);
    entry.set("huge", 1e300);
    entry.set("flag", true);
    entry.set("two", 2);
    entry.set("text", "hello");

    struct Case {
        const char* key;
        std::optional<std::int64_t> integer;
        std::optional<double> real;
        std::optional<bool> boolean;
        std::optional<std::string> string;
    };
    const Case cases[] = {
        {"int", 42, 42.0, std::nullopt, std::nullopt},
        {"whole real", 7, 7.0, std::nullopt, std::nullopt},
        {"fraction", std::nullopt, 7.5, std::nullopt, std::nullopt},
        {"huge", std::nullopt, 1e300, std::nullopt, std::nullopt},
        {"flag", 1, 1.0, true, std::nullopt},
        {"two", 2, 2.0, std::nullopt, std::nullopt},
        {"text", std::nullopt, std::nullopt, std::nullopt, "hello"},
        {"missing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(entry.integer(c.key), c.integer);
        EXPECT_EQ(entry.real(c.key), c.real);
        EXPECT_EQ(entry.boolean(c.key), c.boolean);
        EXPECT_EQ(entry.string(c.key), c.string);
        EXPECT_EQ(entry.dictionary(c.key), nullptr);
    }
}

TEST(PropertyDictionaryTest, RectanglesRoundTripAndIncompleteOnesAreAbsent) {
    Rect rect{-10.5, 20, 300, 400.25};
    EXPECT_EQ(rectFromDictionary(dictionaryFromRect(rect)), rect);

    PropertyDictionary broken = dictionaryFromRect(rect);
    broken.remove("Height");
    EXPECT_FALSE(rectFromDictionary(broken).has_value());
    broken.set("Height", "tall");
    EXPECT_FALSE(rectFromDictionary(broken).has_value());

    PropertyDictionary outer;
    outer.set("bounds", dictionaryFromRect(rect));
    ASSERT_NE(outer.dictionary("bounds"), nullptr);
    EXPECT_EQ(rectFromDictionary(*outer.dictionary("bounds")), rect);
}

}  // namespace
}  // namespace vorsett
