// A start of the resident program meeting another instance: one that runs
// and answers, one that has only just taken the lock, one that is quitting,
// and one that does not answer.

#include "shell/InstanceStart.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "shell/InstanceChannel.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace instancestart_test {
namespace {

using Kind = InstanceStart::Kind;

class InstanceStartTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (server.joinable()) {
            server.join();
        }
    }

    // Takes the lock as the running instance does.
    void holdTheLock() {
        SingleInstanceLock::Attempt attempt =
            SingleInstanceLock::acquire(lockPath, SingleInstanceLock::Wait::no);
        ASSERT_TRUE(attempt.lock) << attempt.error;
        heldLock = std::move(attempt.lock);
    }

    // Listens at the channel as the running instance does and, on a thread
    // of its own, answers one request with `answer`, if any.
    void listen(std::optional<std::string> answer) {
        std::string whyNot;
        channel = InstanceChannel::listen(channelPath, whyNot);
        ASSERT_TRUE(channel) << whyNot;
        if (!answer) {
            return;
        }
        server = std::thread([this, answer = *answer] {
            pollfd waiting{channel->descriptor(), POLLIN, 0};
            ::poll(&waiting, 1, 60000);
            const int connection = channel->acceptConnection();
            InstanceRequestReader reader;
            InstanceRequestReader::State state = InstanceRequestReader::State::incomplete;
            while (connection >= 0 && state == InstanceRequestReader::State::incomplete) {
                pollfd readable{connection, POLLIN, 0};
                ::poll(&readable, 1, 60000);
                char buffer[64];
                const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
                state = n > 0 ? reader.add(std::string_view(buffer, static_cast<std::size_t>(n)))
                              : reader.finish();
            }
            requestSeen = reader.request();
            const std::string line = answer + "\n";
            ::send(connection, line.data(), line.size(), MSG_NOSIGNAL);
            ::close(connection);
        });
    }

    InstanceStart begin(double answerTimeout = 60) {
        return InstanceStart::begin(
            lockPath, channelPath, SingleInstanceLock::Wait::no,
            [this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ++pauses;
                if (duringPause) {
                    auto action = std::move(duringPause);
                    duringPause = nullptr;
                    action();
                }
                return false;
            },
            answerTimeout);
    }

    test::TemporaryFolder folder;
    const std::filesystem::path lockPath = folder.path() / "vorsett-local-3.lock";
    const std::filesystem::path channelPath = folder.path() / "vorsett-local-3.socket";
    std::optional<SingleInstanceLock> heldLock;
    std::optional<InstanceChannel> channel;
    std::thread server;
    std::string requestSeen;
    int pauses = 0;
    // Runs in the start's first pause between two tries.
    std::function<void()> duringPause;
};

TEST_F(InstanceStartTest, WithoutAnotherInstanceThisStartIsTheInstance) {
    InstanceStart start = begin();
    EXPECT_EQ(start.kind, Kind::instance);
    EXPECT_TRUE(start.lock);
    // Its lock is the one a later start meets.
    EXPECT_TRUE(
        SingleInstanceLock::acquire(lockPath, SingleInstanceLock::Wait::no).heldByAnotherInstance);
}

TEST_F(InstanceStartTest, ARunningInstanceIsAskedToReopen) {
    holdTheLock();
    listen("ok");
    EXPECT_EQ(begin().kind, Kind::reopened);
    server.join();
    EXPECT_EQ(requestSeen, InstanceChannel::reopenRequest);
    EXPECT_EQ(pauses, 0);
}

// The lock is taken a moment before the channel listens: a start in between
// asks again instead of reporting an instance that does not answer.
TEST_F(InstanceStartTest, AnInstanceThatHasOnlyTakenTheLockIsAskedOnceItListens) {
    holdTheLock();
    duringPause = [this] { listen("ok"); };
    EXPECT_EQ(begin().kind, Kind::reopened);
    EXPECT_EQ(pauses, 1);
}

// A quitting instance stops listening a moment before it lets go of the
// lock: a start in between becomes the instance once it has gone.
TEST_F(InstanceStartTest, AnInstanceThatIsQuittingLeavesTheLockToThisStart) {
    holdTheLock();
    duringPause = [this] { heldLock.reset(); };
    InstanceStart start = begin();
    EXPECT_EQ(start.kind, Kind::instance);
    EXPECT_TRUE(start.lock);
}

TEST_F(InstanceStartTest, AnInstanceThatTakesTheRequestButDoesNotAnswerIsReported) {
    holdTheLock();
    listen(std::nullopt);  // connections wait, unanswered
    EXPECT_EQ(begin(0.2).kind, Kind::unanswered);
    EXPECT_EQ(pauses, 0) << "an instance that listens is not asked twice";

    // Nor does one answering what a reopen is not answered with.
    channel.reset();
    listen("unknown");
    EXPECT_EQ(begin().kind, Kind::unanswered);
}

TEST_F(InstanceStartTest, AnInstanceThatNeverListensIsReportedOnceTheTimeIsUp) {
    holdTheLock();
    EXPECT_EQ(begin(0.3).kind, Kind::unanswered);
    EXPECT_GE(pauses, 1);
}

}  // namespace
}  // namespace instancestart_test
}  // namespace vorsett
