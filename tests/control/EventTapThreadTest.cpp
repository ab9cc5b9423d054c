#include "control/EventTapThread.h"

#include <future>
#include <string>

#include <gtest/gtest.h>

#include "platform/ThreadRuntime.h"

namespace vorsett {
namespace {

// A source that notes where it was scheduled and can run work there.
class ProbeSource final : public RunLoopSource {
  public:
    void scheduled(const std::shared_ptr<RunLoop>& loop) override {
        std::lock_guard lock(mutex_);
        loop_ = loop;
        ++scheduledCount;
    }
    void cancelled(const std::shared_ptr<RunLoop>&) override {
        std::lock_guard lock(mutex_);
        loop_.reset();
    }
    std::shared_ptr<RunLoop> loop() {
        std::lock_guard lock(mutex_);
        return loop_;
    }
    // The name of the thread that runs work of this source.
    std::string runningThreadName() {
        auto loop = this->loop();
        if (!loop) {
            return "<not scheduled>";
        }
        std::promise<std::string> name;
        auto answer = name.get_future();
        loop->perform([&] { name.set_value(std::string(EventTapThread::currentThreadName())); });
        loop.reset();
        return answer.get();
    }
    int scheduledCount = 0;

  private:
    std::mutex mutex_;
    std::shared_ptr<RunLoop> loop_;
};

class EventTapThreadTest : public ::testing::Test {
  protected:
    std::shared_ptr<ThreadRuntime> runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> install{runtime};
};

TEST_F(EventTapThreadTest, StartReturnsWithTheSourceInTheNewThreadsLoop) {
    EventTapThread thread;
    auto source = std::make_shared<ProbeSource>();
    thread.startTapThread(source);
    ASSERT_TRUE(source->loop());
    EXPECT_EQ(source->runningThreadName(), "app.quorvell.Vorsett.EventTap");
    EXPECT_EQ(EventTapThread::currentThreadName(), "");
    EXPECT_EQ(EventTapThread::qualityOfService, QualityOfService::userInteractive);

    // A second start neither replaces the thread nor adds the source again.
    auto other = std::make_shared<ProbeSource>();
    thread.startTapThread(other);
    EXPECT_FALSE(other->loop());
    EXPECT_EQ(source->scheduledCount, 1);

    thread.stopTapThread();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(source->loop());
    thread.stopTapThread();  // harmless

    // A new start gives a working new thread.
    thread.startTapThread(other);
    EXPECT_EQ(other->runningThreadName(), "app.quorvell.Vorsett.EventTap");
}

}  // namespace
}  // namespace vorsett
