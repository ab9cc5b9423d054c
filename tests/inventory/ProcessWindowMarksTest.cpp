#include "inventory/ProcessWindowMarks.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

using Mark = ProcessWindowMarks::Mark;
using MarkedNumbers = ProcessWindowMarks::NumbersByProcess;

WindowModel markedWindow(int32_t pid, uint32_t number, std::optional<uint64_t> tab = std::nullopt) {
    WindowModel m;
    m.identity = WindowIdentity{pid, number, tab};
    return m;
}

TEST(ProcessWindowMarksTest, EveryKindKeepsAWindowOutByItsNumberAlone) {
    ProcessWindowMarks marks;
    marks.add(Mark::rejected, 1, 10);
    marks.add(Mark::sheet, 1, 11);
    marks.add(Mark::destroyed, 1, 12);
    marks.add(Mark::screenTimeBlocked, 1, 13);
    // A tab of a marked window goes too; the same number in another process stays.
    std::vector<WindowModel> models{markedWindow(1, 10), markedWindow(1, 11, 5), markedWindow(1, 12),
                                    markedWindow(1, 13), markedWindow(1, 14),    markedWindow(2, 11)};
    std::vector<WindowModel> kept = marks.removingMarked(models);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].identity, (WindowIdentity{1, 14, std::nullopt}));
    EXPECT_EQ(kept[1].identity, (WindowIdentity{2, 11, std::nullopt}));
}

TEST(ProcessWindowMarksTest, PruningOneKindLeavesTheOthersOfTheSameProcess) {
    ProcessWindowMarks marks;
    marks.replace(Mark::rejected, 1, {10, 11});
    marks.add(Mark::destroyed, 1, 20);
    marks.add(Mark::sheet, 2, 30);

    // The refresh no longer sees process 1: its rejected numbers go, the
    // destroyed window stays until its own rule drops it.
    marks.keepProcesses(Mark::rejected, {2});
    EXPECT_FALSE(marks.hasAny(Mark::rejected, 1));
    EXPECT_TRUE(marks.has(Mark::destroyed, 1, 20));

    // Only listed windows keep their marks; a process whose last mark goes is forgotten.
    marks.keepListed(Mark::destroyed, {WindowIdentity{3, 20, std::nullopt}});
    marks.keepListed(Mark::sheet, {WindowIdentity{2, 30, std::nullopt}});
    EXPECT_EQ(marks.numbers(Mark::destroyed), MarkedNumbers{});
    EXPECT_EQ(marks.numbers(Mark::sheet), (MarkedNumbers{{2, {30}}}));
    EXPECT_FALSE(marks.hasAny(1, 20));
}

TEST(ProcessWindowMarksTest, ReplacingWithNothingAndClearingAKind) {
    ProcessWindowMarks marks;
    marks.replace(Mark::rejected, 1, {10});
    marks.add(Mark::screenTimeBlocked, 1, 11);
    marks.replace(Mark::rejected, 1, {});
    EXPECT_FALSE(marks.has(Mark::rejected, 1, 10));
    EXPECT_TRUE(marks.has(Mark::screenTimeBlocked, 1, 11));

    marks.clear(Mark::screenTimeBlocked);
    EXPECT_FALSE(marks.hasAny(1, 11));
    marks.add(Mark::sheet, 4, 40);
    marks.clear();
    EXPECT_EQ(marks.numbers(Mark::sheet), MarkedNumbers{});
}

}  // namespace
}  // namespace vorsett
