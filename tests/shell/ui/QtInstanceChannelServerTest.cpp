// The instance's channel: a later start's request reaches the running
// instance's main queue and its answer comes back; a connection that sends
// nothing, or too much, is dropped without holding the instance up.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <future>
#include <thread>

#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtTestApplication.h"
#include "shell/InstanceChannel.h"
#include "shell/ui/QtInstanceChannelServer.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

// Runs `ask` on a thread of its own while the test's thread turns Qt's event
// loop, as the instance's main loop would; answers what `ask` answered.
std::optional<std::string> askWhileServing(const std::function<std::optional<std::string>()>& ask) {
    std::future<std::optional<std::string>> answer = std::async(std::launch::async, ask);
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return answer.get();
}

// A raw connection to the channel, for requests no start of the program
// would send.
int connectTo(const std::filesystem::path& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    EXPECT_EQ(::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return descriptor;
}

// Whether the server closed the connection, waiting
// while the event loop turns.
bool closedByServer(int descriptor) {
    std::future<bool> closed = std::async(std::launch::async, [descriptor] {
        char byte = 0;
        // An end, or a reset when bytes it did not read were left.
        return ::recv(descriptor, &byte, 1, 0) <= 0;
    });
    while (closed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return closed.get();
}

TEST(QtInstanceChannelServer, ARequestIsAnsweredOnTheMainQueue) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    test::TemporaryFolder folder;
    const std::filesystem::path path = folder.path() / "vorsett-local-5.socket";
    // A socket a crashed instance left behind is replaced.
    std::string whyNot;
    std::optional<InstanceChannel> stale = InstanceChannel::listen(path, whyNot);
    ASSERT_TRUE(stale) << whyNot;
    ::close(stale->descriptor());
    std::optional<InstanceChannel> channel = InstanceChannel::listen(path, whyNot);
    ASSERT_TRUE(channel) << whyNot;

    std::vector<std::string> requests;
    const std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThread = true;
    QtInstanceChannelServer server(std::move(*channel), [&](const std::string& request) {
        requests.push_back(request);
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        return request == "reopen" ? std::string("ok") : std::string("unknown");
    });
    EXPECT_EQ(askWhileServing([&] { return InstanceChannel::ask(path, "reopen", 30); }), "ok");
    EXPECT_EQ(askWhileServing([&] { return InstanceChannel::ask(path, "what", 30); }), "unknown");
    EXPECT_EQ(requests, (std::vector<std::string>{"reopen", "what"}));
    EXPECT_TRUE(onMainThread);

    // Nobody listens at another path: no answer, at once.
    EXPECT_EQ(InstanceChannel::ask(folder.path() / "none.socket", "reopen", 30), std::nullopt);
}

TEST(QtInstanceChannelServer, ABadConnectionIsDroppedAndTheNextOneAnswered) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    test::TemporaryFolder folder;
    const std::filesystem::path path = folder.path() / "vorsett-local-6.socket";
    std::string whyNot;
    std::optional<InstanceChannel> channel = InstanceChannel::listen(path, whyNot);
    ASSERT_TRUE(channel) << whyNot;
    int handled = 0;
    QtInstanceChannelServer server(std::move(*channel), [&](const std::string&) {
        ++handled;
        return std::string("ok");
    });

    // A line longer than any request is no request.
    const int flooding = connectTo(path);
    const std::string flood(InstanceChannel::longestLine + 10, 'x');
    ASSERT_EQ(::send(flooding, flood.data(), flood.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(flood.size()));
    EXPECT_TRUE(closedByServer(flooding));
    ::close(flooding);
    // A connection that ends before its line is no request either.
    const int quitting = connectTo(path);
    ::send(quitting, "reo", 3, MSG_NOSIGNAL);
    ::shutdown(quitting, SHUT_WR);
    EXPECT_TRUE(closedByServer(quitting));
    ::close(quitting);
    EXPECT_EQ(handled, 0);

    // One that says nothing holds up no other.
    const int silent = connectTo(path);
    EXPECT_EQ(askWhileServing([&] { return InstanceChannel::ask(path, "reopen", 30); }), "ok");
    EXPECT_EQ(handled, 1);
    ::close(silent);
}

}  // namespace
}  // namespace vorsett
