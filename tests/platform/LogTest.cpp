#include "platform/Log.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace vorsett {
namespace {

// Restores the process-wide print threshold after a test changes it.
class ThresholdGuard {
  public:
    ThresholdGuard() : saved_(logPrintThreshold()) {}
    ~ThresholdGuard() { setLogPrintThreshold(saved_); }

  private:
    std::optional<LogLevel> saved_;
};

TEST(LogTest, CaptureReceivesMessagesWithCategoryLevelAndSubsystem) {
    LogCapture capture;
    Logger tracker("WindowTracker");
    Logger app("App");
    tracker.debug("refreshed");
    app.error("failed");
    tracker.fault("broken");

    std::vector<LogRecord> records = capture.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].subsystem, "app.quorvell.Vorsett");
    EXPECT_EQ(records[0].category, "WindowTracker");
    EXPECT_EQ(records[0].level, LogLevel::debug);
    EXPECT_EQ(records[1].level, LogLevel::error);
    EXPECT_EQ(records[2].level, LogLevel::fault);
    EXPECT_EQ(capture.messages("WindowTracker"), (std::vector<std::string>{"refreshed", "broken"}));
    EXPECT_TRUE(capture.contains("fail"));
    EXPECT_FALSE(capture.contains("absent"));
}

TEST(LogTest, CaptureSeesOnlyRecordsWrittenWhileItExists) {
    Logger logger("Switch");
    logger.notice("before");
    std::vector<LogRecord> outer;
    {
        LogCapture capture;
        {
            LogCapture inner;
            logger.log("during");
            EXPECT_EQ(inner.messages(), std::vector<std::string>{"during"});
        }
        logger.info("after inner");
        EXPECT_EQ(capture.messages(), (std::vector<std::string>{"during", "after inner"}));
        capture.clear();
        EXPECT_TRUE(capture.records().empty());
    }
    LogCapture later;
    EXPECT_TRUE(later.records().empty());
}

TEST(LogTest, MessageTextIsNeverTreatedAsAFormat) {
    LogCapture capture;
    Logger("WindowTracker").notice("title %s %n {0} %@");
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"title %s %n {0} %@"});
}

TEST(LogTest, LevelNamesRoundTrip) {
    for (LogLevel level :
         {LogLevel::debug, LogLevel::info, LogLevel::notice, LogLevel::error, LogLevel::fault}) {
        EXPECT_EQ(logLevelNamed(logLevelName(level)), level);
    }
    EXPECT_EQ(logLevelName(LogLevel::notice), "default");
    EXPECT_EQ(logLevelNamed("notice"), std::nullopt);
    EXPECT_EQ(logLevelNamed(""), std::nullopt);
}

TEST(LogTest, PrintsToStandardErrorAtOrAboveTheThreshold) {
    ThresholdGuard guard;
    Logger logger("App");

    setLogPrintThreshold(LogLevel::error);
    testing::internal::CaptureStderr();
    logger.info("quiet info");
    logger.notice("quiet default");
    logger.error("loud error");
    logger.fault("loud fault");
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "vorsett [App] error: loud error\nvorsett [App] fault: loud fault\n");

    setLogPrintThreshold(std::nullopt);
    testing::internal::CaptureStderr();
    logger.fault("not printed");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LogTest, SignpostsAreRecordedWithNamesAndIdentifiers) {
    LogCapture capture;
    SignpostLog& signposts = SignpostLog::pointsOfInterest();
    SignpostID id = signposts.makeSignpostID();
    signposts.beginInterval("OverlayOpen", id);
    signposts.emitEvent("ShortcutCaptured");
    signposts.endInterval("OverlayOpen", id, "presented");

    std::vector<LogRecord> records = capture.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, LogRecord::Kind::intervalBegin);
    EXPECT_EQ(records[0].name, "OverlayOpen");
    EXPECT_EQ(records[0].signpostID, id);
    EXPECT_EQ(records[1].kind, LogRecord::Kind::event);
    EXPECT_EQ(records[1].name, "ShortcutCaptured");
    EXPECT_EQ(records[1].signpostID, SignpostID::exclusive());
    EXPECT_EQ(records[2].kind, LogRecord::Kind::intervalEnd);
    EXPECT_EQ(records[2].message, "presented");
    EXPECT_EQ(records[2].category, "PointsOfInterest");
    EXPECT_TRUE(capture.messages().empty());
}

TEST(LogTest, RecordsFromSeveralThreadsAllArriveAndIdentifiersStayUnique) {
    LogCapture capture;
    constexpr int threads = 8;
    constexpr int perThread = 200;
    std::vector<std::vector<SignpostID>> ids(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &ids] {
            Logger logger("Worker" + std::to_string(t));
            for (int i = 0; i < perThread; ++i) {
                ids[t].push_back(SignpostLog::pointsOfInterest().makeSignpostID());
                logger.info(std::to_string(i));
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(capture.messages().size(), static_cast<size_t>(threads * perThread));
    for (int t = 0; t < threads; ++t) {
        std::vector<std::string> own = capture.messages("Worker" + std::to_string(t));
        ASSERT_EQ(own.size(), static_cast<size_t>(perThread));
        EXPECT_EQ(own.front(), "0");
        EXPECT_EQ(own.back(), std::to_string(perThread - 1));
    }
    std::set<std::uint64_t> unique;
    for (const auto& list : ids) {
        for (SignpostID id : list) {
            unique.insert(id.rawValue);
        }
    }
    EXPECT_EQ(unique.size(), static_cast<size_t>(threads * perThread));
}

}  // namespace
}  // namespace vorsett
