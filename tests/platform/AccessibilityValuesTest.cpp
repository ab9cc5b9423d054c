#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/Accessibility.h"
#include "platform/ProcessInfo.h"

namespace vorsett {
namespace {

class TestNode : public AXNode {
  public:
    TestNode(std::uint64_t hash, int identity) : hash_(hash), identity_(identity) {}
    std::uint64_t hashValue() const override { return hash_; }
    bool isEqual(const AXNode& other) const override {
        auto* node = dynamic_cast<const TestNode*>(&other);
        return node != nullptr && node->identity_ == identity_;
    }

  private:
    std::uint64_t hash_;
    int identity_;
};

TEST(AXElementTest, EqualityAndHashFollowTheNodeNotTheHandle) {
    // Two node objects for one element (as a backend may make per read).
    AXElement a(std::make_shared<TestNode>(7, 1));
    AXElement b(std::make_shared<TestNode>(7, 1));
    AXElement c(std::make_shared<TestNode>(7, 2));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, AXElement());
    EXPECT_EQ(AXElement(), AXElement());
    std::unordered_set<AXElement, AXElementHash> set{a, b, c};
    EXPECT_EQ(set.size(), 2u);
}

TEST(AXValueTest, NumbersKeepTheirKindAndTruthValue) {
    EXPECT_TRUE(AXNumber::boolean(true).boolValue());
    EXPECT_TRUE(AXNumber::boolean(true).isBoolean());
    EXPECT_FALSE(AXNumber::integer(0).boolValue());
    EXPECT_TRUE(AXNumber::real(0.5).boolValue());
    EXPECT_EQ(AXNumber::real(1e300).int64Value(), std::numeric_limits<std::int64_t>::max());
    EXPECT_NE(AXNumber::integer(1), AXNumber::boolean(true));

    AXValue list(AXArray{AXValue("a"), AXValue(Point{1, 2}), AXValue::boolean(false)});
    ASSERT_TRUE(list.holds<AXArray>());
    EXPECT_EQ(list.get<AXArray>()->size(), 3u);
    EXPECT_EQ(list, AXValue(AXArray{AXValue("a"), AXValue(Point{1, 2}), AXValue::boolean(false)}));
    EXPECT_EQ(list.get<std::string>(), nullptr);
    EXPECT_EQ(rawValue(AXError::noValue), -25212);
    EXPECT_EQ(rawValue(AXError::notificationAlreadyRegistered), -25209);
}

TEST(AccessibilityRequestCounterTest, CountsEachRequestOnce) {
    std::int64_t before = accessibilityRequestCount();
    for (int i = 0; i < 3; ++i) {
        countAccessibilityRequest();
    }
    EXPECT_EQ(accessibilityRequestCount() - before, 3);
}

TEST(ProcessFoldersTest, FollowTheXdgRules) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        const char* support;
        const char* caches;
        const char* temporary;
    };
    const Case cases[] = {
        {"defaults", {}, "/home/u/.local/share/vorsett", "/home/u/.cache/vorsett", "/tmp"},
        {"set",
         {{"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}, {"TMPDIR", "/t"}},
         "/d/vorsett",
         "/c/vorsett",
         "/t"},
        {"relative paths are ignored",
         {{"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", ""}},
         "/home/u/.local/share/vorsett",
         "/home/u/.cache/vorsett",
         "/tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto folders = ProcessFolders::resolve(c.environment, "/home/u", "vorsett");
        EXPECT_EQ(folders.applicationSupport, c.support);
        EXPECT_EQ(folders.caches, c.caches);
        EXPECT_EQ(folders.temporary, c.temporary);
    }
    SystemProcessInfo info({"vorsett", "--benchmark"});
    EXPECT_EQ(info.arguments()[1], "--benchmark");
    EXPECT_GT(info.processIdentifier(), 0);
}

}  // namespace
}  // namespace vorsett
