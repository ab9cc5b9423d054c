#include "shell/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace vorsett {

namespace fs = std::filesystem;

namespace {

// The socket's address; nothing when the path is too long for one.
std::optional<sockaddr_un> addressOf(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.empty() || text.size() >= sizeof(address.sun_path)) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

enum class Readiness { ready, timedOut, failed, stopped };

// Waits until `descriptor` is ready for `events`, the deadline passes or
// `stopDescriptor` (when not -1) becomes readable. A signal that interrupts
// the wait only ends it through `stopDescriptor`, to which its handler
// writes: the handler may have run just before the wait began.
Readiness waitUntilReady(int descriptor, short events, double deadline, int stopDescriptor) {
    while (true) {
        const double left = deadline - monotonicSeconds();
        if (left <= 0) {
            return Readiness::timedOut;
        }
        pollfd entries[2] = {{descriptor, events, 0}, {stopDescriptor, POLLIN, 0}};
        const int result = ::poll(entries, stopDescriptor >= 0 ? 2 : 1,
                                  static_cast<int>(std::ceil(std::min(left, 60.0) * 1000)));
        if (result < 0 && errno != EINTR) {
            return Readiness::failed;
        }
        if (result > 0 && stopDescriptor >= 0 && entries[1].revents != 0) {
            return Readiness::stopped;
        }
        if (result > 0) {
            return Readiness::ready;
        }
    }
}

}  // namespace

std::optional<InstanceChannel> InstanceChannel::listen(const fs::path& path, std::string& whyNot) {
    std::optional<sockaddr_un> address = addressOf(path);
    if (!address) {
        whyNot = "the channel's path " + path.string() + " is too long for a socket";
        return std::nullopt;
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        whyNot = std::string("cannot make a socket: ") + std::strerror(errno);
        return std::nullopt;
    }
    ::unlink(path.c_str());
    // Made private before anyone could connect: only the user may reach it,
    // whatever the folder allows.
    const mode_t previous = ::umask(0077);
    const int bound =
        ::bind(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    ::umask(previous);
    if (bound != 0 || ::listen(descriptor, 8) != 0) {
        whyNot = "cannot listen at " + path.string() + ": " + std::strerror(errno);
        ::close(descriptor);
        return std::nullopt;
    }
    return InstanceChannel(descriptor, path);
}

InstanceChannel::InstanceChannel(InstanceChannel&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

InstanceChannel& InstanceChannel::operator=(InstanceChannel&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

InstanceChannel::~InstanceChannel() {
    close();
}

void InstanceChannel::close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
        ::unlink(path_.c_str());
    }
}

int InstanceChannel::acceptConnection() {
    while (true) {
        const int connection =
            ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return -1;
        }
        // The socket is private already; the peer's user is checked all the
        // same, since a request makes the instance act.
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
            peer.uid == ::getuid()) {
            return connection;
        }
        ::close(connection);
    }
}

InstanceChannel::Reply InstanceChannel::request(const fs::path& path, std::string_view request,
                                                double timeoutSeconds, int stopDescriptor) {
    Reply reply;
    std::optional<sockaddr_un> address = addressOf(path);
    if (!address) {
        return reply;
    }
    // Only a socket of the user's own is asked.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != ::getuid()) {
        return reply;
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return reply;
    }
    const double deadline = monotonicSeconds() + timeoutSeconds;
    std::string line = std::string(request) + "\n";
    bool sent =
        ::connect(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
    std::size_t written = 0;
    while (sent && written < line.size()) {
        const ssize_t n =
            ::send(descriptor, line.data() + written, line.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        sent = n > 0;
        written += sent ? static_cast<std::size_t>(n) : 0;
    }
    std::string received;
    bool ended = !sent;
    while (!ended) {
        const Readiness readiness = waitUntilReady(descriptor, POLLIN, deadline, stopDescriptor);
        if (readiness == Readiness::stopped) {
            reply.outcome = Reply::Outcome::stopped;
            ended = true;
            break;
        }
        if (readiness != Readiness::ready) {
            break;
        }
        char buffer[longestLine + 1];
        const ssize_t n = ::recv(descriptor, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ended = true;
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = received.find('\n');
        if (end != std::string::npos) {
            reply.outcome = Reply::Outcome::answered;
            reply.answer = received.substr(0, end);
            break;
        }
        if (received.size() > longestLine) {
            // Not an answer of ours; whoever sent it, it is no instance.
            ended = true;
            break;
        }
    }
    ::close(descriptor);
    if (reply.outcome != Reply::Outcome::answered && !ended) {
        reply.outcome = Reply::Outcome::timedOut;
    }
    return reply;
}

std::optional<std::string> InstanceChannel::ask(const fs::path& path, std::string_view request,
                                                double timeoutSeconds) {
    Reply reply = InstanceChannel::request(path, request, timeoutSeconds);
    if (reply.outcome != Reply::Outcome::answered) {
        return std::nullopt;
    }
    return std::move(reply.answer);
}

InstanceRequestReader::State InstanceRequestReader::add(std::string_view bytes) {
    if (state_ != State::incomplete) {
        return state_;
    }
    const std::size_t end = bytes.find('\n');
    request_.append(bytes.substr(0, end));
    if (request_.size() > InstanceChannel::longestLine) {
        state_ = State::invalid;
    } else if (end != std::string_view::npos) {
        state_ = State::complete;
    }
    return state_;
}

InstanceRequestReader::State InstanceRequestReader::finish() {
    if (state_ == State::incomplete) {
        state_ = State::invalid;
    }
    return state_;
}

}  // namespace vorsett
