#include "platform/AccessibilityAnnouncer.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

TEST(AccessibilityAnnouncerTest, AnnouncementsReachTheInstalledAnnouncerWithMediumPriority) {
    auto recorder = std::make_shared<RecordingAccessibilityAnnouncer>();
    ScopedInstall<AccessibilityAnnouncer> install(recorder);
    announceForAccessibility("3 windows");
    announceForAccessibility("");
    using Announcement = AccessibilityAnnouncer::Announcement;
    EXPECT_EQ(recorder->announcements(), (std::vector<Announcement>{{"3 windows", 50}, {"", 50}}));
}

}  // namespace
}  // namespace vorsett
