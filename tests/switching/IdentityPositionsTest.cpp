#include "switching/IdentityPositions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vorsett {
namespace {

// Identities that collide on everything but one field: the process, the
// window number, and whether and which accessibility identifier they carry.
std::vector<WindowIdentity> neighbours(std::size_t count) {
    std::vector<WindowIdentity> identities;
    for (std::uint32_t i = 0; identities.size() < count; ++i) {
        identities.push_back({static_cast<std::int32_t>(i % 7), i / 7, std::nullopt});
        identities.push_back({static_cast<std::int32_t>(i % 7), i / 7, 0});
        identities.push_back({static_cast<std::int32_t>(i % 7), i / 7, i + 1000000});
    }
    identities.resize(count);
    return identities;
}

TEST(IdentityPositionsTest, KeepsTheFirstPositionOfEachIdentityAcrossGrowth) {
    // Reserved for far fewer than it gets, so that it grows several times.
    for (std::size_t reserved : {0u, 10u, 5000u}) {
        IdentityPositions table(reserved);
        const auto identities = neighbours(3000);
        for (std::size_t i = 0; i < identities.size(); ++i) {
            const auto [position, added] =
                table.tryEmplace(identities[i], static_cast<std::uint32_t>(i));
            ASSERT_TRUE(added) << i;
            EXPECT_EQ(position, i);
        }
        for (std::size_t i = 0; i < identities.size(); ++i) {
            const auto [position, added] = table.tryEmplace(identities[i], 99999);
            EXPECT_FALSE(added);
            EXPECT_EQ(position, i);
            EXPECT_EQ(table.find(identities[i]), std::optional<std::uint32_t>(i));
        }
        EXPECT_EQ(table.size(), identities.size());
        // Absent: another process, another window, an identifier nobody has.
        EXPECT_FALSE(table.contains({7, 0, std::nullopt}));
        EXPECT_FALSE(table.contains({0, 100000, std::nullopt}));
        EXPECT_FALSE(table.contains({0, 0, 12345678}));
    }
}

TEST(IdentityPositionsTest, PositionZeroAndEmptyTablesAreTold) {
    IdentityPositions empty;
    EXPECT_FALSE(empty.find({1, 1, std::nullopt}));
    IdentityPositions table;
    table.tryEmplace({1, 1, std::nullopt}, 0);
    EXPECT_EQ(table.find({1, 1, std::nullopt}), std::optional<std::uint32_t>(0));
    EXPECT_FALSE(table.find({1, 1, 0}));
}

TEST(IdentityPositionsTest, ATableMovedFromIsEmptyAndUsable) {
    IdentityPositions table;
    table.tryEmplace({1, 2, std::nullopt}, 5);
    IdentityPositions taken = std::move(table);
    EXPECT_EQ(taken.find({1, 2, std::nullopt}), std::optional<std::uint32_t>(5));
    // NOLINTBEGIN(bugprone-use-after-move): a moved-from table is specified.
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(table.contains({1, 2, std::nullopt}));
    EXPECT_TRUE(table.tryEmplace({1, 2, std::nullopt}, 7).second);
    EXPECT_EQ(table.find({1, 2, std::nullopt}), std::optional<std::uint32_t>(7));
    // NOLINTEND(bugprone-use-after-move)
}

// Views compare the sets a session hands them to tell whether to draw
// again: equal contents must compare equal whatever order and table size
// they were filled in, and any difference must show.
TEST(IdentityPositionsTest, EqualityIsByContentsNotByLayout) {
    const auto identities = neighbours(300);
    IdentityPositions forward;
    IdentityPositions backward(1000);
    for (std::size_t i = 0; i < identities.size(); ++i) {
        forward.tryEmplace(identities[i], static_cast<std::uint32_t>(i));
    }
    for (std::size_t i = identities.size(); i-- > 0;) {
        backward.tryEmplace(identities[i], static_cast<std::uint32_t>(i));
    }
    EXPECT_EQ(forward, backward);

    IdentityPositions moved = forward;
    moved.tryEmplace({99, 99, std::nullopt}, 0);
    EXPECT_NE(moved, forward);  // one more
    IdentityPositions shifted;
    for (std::size_t i = 0; i < identities.size(); ++i) {
        shifted.tryEmplace(identities[i], static_cast<std::uint32_t>(i == 5 ? 6 : i));
    }
    EXPECT_NE(shifted, forward);  // one position differs

    FlatIdentitySet a;
    FlatIdentitySet b;
    a.insert(identities[0]);
    a.insert(identities[1]);
    b.insert(identities[1]);
    b.insert(identities[0]);
    EXPECT_EQ(a, b);
    FlatIdentitySet c;
    c.insert(identities[0]);
    c.insert(identities[2]);  // the same window, another accessibility identifier
    EXPECT_NE(a, c);
    EXPECT_FALSE(c.insert(identities[2]));
    EXPECT_TRUE(FlatIdentitySet().empty());
}

}  // namespace
}  // namespace vorsett
