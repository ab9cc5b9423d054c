#include "control/EventTapThread.h"

#include <algorithm>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/ThreadRuntime.h"

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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
    // The niceness of the thread that runs work of this source.
    int runningThreadNiceness() {
        auto loop = this->loop();
        if (!loop) {
            return 100;
        }
        std::promise<int> niceness;
        auto answer = niceness.get_future();
        loop->perform([&] { niceness.set_value(currentNiceness()); });
        loop.reset();
        return answer.get();
    }
    static int currentNiceness() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }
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

// Whether a thread started now may raise its own priority to the tap's.
bool threadsMayRaiseTheirPriority() {
    bool allowed = false;
    std::thread probe([&] {
        allowed =
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), EventTapThread::niceness) == 0;
    });
    probe.join();
    return allowed;
}

// While alive, the calling thread, and the threads it starts, may not raise
// priorities: CAP_SYS_NICE leaves its effective set (it stays permitted, so it
// comes back) and the nice limit is 0.
class WithoutTheRightToRaisePriority {
  public:
    WithoutTheRightToRaisePriority() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        capabilitiesSaved_ = syscall(SYS_capget, &header_, saved_) == 0;
        if (capabilitiesSaved_) {
            __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
            dropped[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
            syscall(SYS_capset, &header_, dropped);
        }
        getrlimit(RLIMIT_NICE, &savedLimit_);
        rlimit none{0, savedLimit_.rlim_max};
        setrlimit(RLIMIT_NICE, &none);
    }
    ~WithoutTheRightToRaisePriority() {
        setrlimit(RLIMIT_NICE, &savedLimit_);
        if (capabilitiesSaved_) {
            syscall(SYS_capset, &header_, saved_);
        }
    }
    WithoutTheRightToRaisePriority(const WithoutTheRightToRaisePriority&) = delete;
    WithoutTheRightToRaisePriority& operator=(const WithoutTheRightToRaisePriority&) = delete;

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool capabilitiesSaved_ = false;
    rlimit savedLimit_{};
};

constexpr std::string_view priorityNote = "The event-tap thread runs at normal priority";

std::size_t priorityNotes(const LogCapture& logs) {
    const auto messages = logs.messages("ShortcutInterceptor");
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(),
                      [](const std::string& message) { return message.find(priorityNote) == 0; }));
}

TEST_F(EventTapThreadTest, TheThreadRunsAboveOrdinaryWorkWhereThatIsAllowed) {
    if (!threadsMayRaiseTheirPriority()) {
        GTEST_SKIP() << "this process may not raise a thread's priority";
    }
    LogCapture logs;
    EventTapThread thread;
    auto source = std::make_shared<ProbeSource>();
    thread.startTapThread(source);
    EXPECT_EQ(source->runningThreadNiceness(), EventTapThread::niceness);
    EXPECT_EQ(priorityNotes(logs), 0u);
    thread.stopTapThread();
}

TEST_F(EventTapThreadTest, WithoutTheRightTheThreadKeepsItsPriorityAndSaysSoOnce) {
    WithoutTheRightToRaisePriority withoutTheRight;
    ASSERT_FALSE(threadsMayRaiseTheirPriority());
    const int inherited = ProbeSource::currentNiceness();
    ASSERT_GT(inherited, EventTapThread::niceness);
    LogCapture logs;
    EventTapThread thread;
    for (int start = 0; start < 2; ++start) {
        auto source = std::make_shared<ProbeSource>();
        thread.startTapThread(source);
        EXPECT_EQ(source->runningThreadName(), "app.quorvell.Vorsett.EventTap");
        EXPECT_EQ(source->runningThreadNiceness(), inherited);
        thread.stopTapThread();
    }
    EXPECT_EQ(priorityNotes(logs), 1u);
}

}  // namespace
}  // namespace vorsett
