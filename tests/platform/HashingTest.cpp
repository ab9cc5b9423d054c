#include "platform/Hashing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace vorsett {
namespace {

// Published FNV-1a test vectors: the hash must not depend on the run, the
// machine or the standard library, since identities built from it are
// compared across refreshes.
TEST(HashingTest, StableHashMatchesTheFNV1aReferenceValues) {
    static_assert(stableHash("") == 0xcbf29ce484222325ull);
    EXPECT_EQ(stableHash("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(stableHash("foobar"), 0x85944171f73967e8ull);
}

TEST(HashingTest, IntegersAreHashedLeastSignificantByteFirst) {
    StableHasher integer;
    integer.addInteger(std::uint32_t{0x64636261});  // "abcd" read as little-endian
    EXPECT_EQ(integer.value(), stableHash("abcd"));

    StableHasher negative;
    negative.addInteger(std::int16_t{-1});
    EXPECT_EQ(negative.value(), stableHash("\xff\xff"));
}

TEST(HashingTest, CombiningDependsOnOrderAndZerosHashAlike) {
    std::size_t ab = 0;
    combineHash(ab, 1);
    combineHash(ab, 2);
    std::size_t ba = 0;
    combineHash(ba, 2);
    combineHash(ba, 1);
    EXPECT_NE(ab, ba);
    EXPECT_EQ(hashComponent(-0.0), hashComponent(0.0));
}

}  // namespace
}  // namespace vorsett
