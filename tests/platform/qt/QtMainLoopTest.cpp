#include "platform/qt/QtMainLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ThreadRuntime.h"
#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

// Generous: only a broken loop ever waits this long.
constexpr double kLimit = 20;

class QtMainLoopTest : public ::testing::Test {
  protected:
    void SetUp() override { ensureQtApplication(); }

    ThreadRuntime runtime_;
};

TEST_F(QtMainLoopTest, WorkFromAWorkerRunsOnTheGuiThreadWhilePumping) {
    QtMainLoop loop(runtime_);
    auto worker = runtime_.makeQueue("worker", QualityOfService::utility);
    std::atomic<bool> ran{false};
    bool onGuiThread = false;
    bool mainIsCurrent = false;
    worker->async([&] {
        runtime_.mainQueue()->async([&] {
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            mainIsCurrent = runtime_.mainQueue()->isCurrent();
            ran = true;
        });
    });
    ASSERT_TRUE(loop.pumpUntil([&] { return ran.load(); }, kLimit));
    EXPECT_TRUE(onGuiThread);
    EXPECT_TRUE(mainIsCurrent);
}

TEST_F(QtMainLoopTest, RunsInsideTheApplicationsOwnEventLoop) {
    QtMainLoop loop(runtime_);
    auto worker = runtime_.makeQueue("worker", QualityOfService::utility);
    bool ran = false;
    worker->async([&] {
        runtime_.mainQueue()->async([&] {
            ran = true;
            QCoreApplication::quit();
        });
    });
    // A safety net so a broken loop fails instead of hanging the binary.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    safety.start(static_cast<int>(kLimit * 1000));
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(ran);
}

TEST_F(QtMainLoopTest, DelayedWorkFiresWhileOnlyQtsLoopRuns) {
    QtMainLoop loop(runtime_);
    std::vector<int> order;
    runtime_.mainQueue()->asyncAfter(0.03, [&] { order.push_back(2); });
    runtime_.mainQueue()->asyncAfter(0.01, [&] { order.push_back(1); });
    ASSERT_TRUE(loop.pumpUntil([&] { return order.size() == 2; }, kLimit));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(QtMainLoopTest, KeepsSubmissionOrderAcrossManyWakes) {
    QtMainLoop loop(runtime_);
    auto worker = runtime_.makeQueue("worker", QualityOfService::utility);
    std::vector<int> order;
    constexpr int kCount = 200;
    worker->async([&] {
        for (int i = 0; i < kCount; ++i) {
            runtime_.mainQueue()->async([&order, i] { order.push_back(i); });
        }
    });
    // Work that main-queue work submits runs too, after what came before it.
    runtime_.mainQueue()->async(
        [&] { runtime_.mainQueue()->async([&] { order.push_back(kCount); }); });
    ASSERT_TRUE(loop.pumpUntil([&] { return order.size() == kCount + 1; }, kLimit));
    std::vector<int> fromWorker;
    for (int value : order) {
        if (value != kCount) {
            fromWorker.push_back(value);
        }
    }
    ASSERT_EQ(fromWorker.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(fromWorker[i], i);
    }
}

TEST_F(QtMainLoopTest, NoWorkRunsOnceTheLoopObjectIsGone) {
    bool ran = false;
    {
        QtMainLoop loop(runtime_);
        // The wake posts a drain to Qt; the loop object goes before it runs.
        runtime_.mainQueue()->async([&] { ran = true; });
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);

    // The work waited in the queue; the next host picks it up.
    QtMainLoop next(runtime_);
    EXPECT_TRUE(next.pumpUntil([&] { return ran; }, kLimit));
}

// Delayed work waits on Qt's timers while the loop object lives; work still
// waiting when it goes is not lost but fires from the runtime's own timer.
TEST_F(QtMainLoopTest, DelayedWorkOutlivesTheLoopObject) {
    bool ran = false;
    {
        QtMainLoop loop(runtime_);
        runtime_.mainQueue()->asyncAfter(0.05, [&] { ran = true; });
    }
    EXPECT_TRUE(runtime_.runMainUntil([&] { return ran; }, kLimit));
}

TEST_F(QtMainLoopTest, PumpingAnswersFalseWhenTheLimitPasses) {
    QtMainLoop loop(runtime_);
    EXPECT_FALSE(loop.pumpUntil([] { return false; }, 0.02));
    EXPECT_TRUE(loop.pumpUntil([] { return true; }, 0));
}

}  // namespace
}  // namespace vorsett
