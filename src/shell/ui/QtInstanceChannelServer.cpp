#include "shell/ui/QtInstanceChannelServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

#include "platform/Confinement.h"

namespace vorsett {

struct QtInstanceChannelServer::Connection {
    int descriptor = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> deadline;
    InstanceRequestReader reader;

    ~Connection() {
        notifier.reset();
        deadline.reset();
        ::close(descriptor);
    }
};

QtInstanceChannelServer::QtInstanceChannelServer(InstanceChannel channel, Handler handler)
    : channel_(std::move(channel)), handler_(std::move(handler)) {
    notifier_ = std::make_unique<QSocketNotifier>(channel_.descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { acceptConnections(); });
}

QtInstanceChannelServer::~QtInstanceChannelServer() {
    notifier_.reset();
    connections_.clear();
}

void QtInstanceChannelServer::acceptConnections() {
    VORSETT_ASSERT_MAIN_QUEUE();
    for (int descriptor = channel_.acceptConnection(); descriptor >= 0;
         descriptor = channel_.acceptConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->descriptor = descriptor;
        connection->notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        QObject::connect(connection->notifier.get(), &QSocketNotifier::activated,
                         [this, descriptor] { readFrom(descriptor); });
        connection->deadline = std::make_unique<QTimer>();
        connection->deadline->setSingleShot(true);
        QObject::connect(connection->deadline.get(), &QTimer::timeout,
                         [this, descriptor] { finish(descriptor, std::nullopt); });
        connection->deadline->start(requestTimeoutMilliseconds);
        connections_[descriptor] = std::move(connection);
    }
}

void QtInstanceChannelServer::readFrom(int descriptor) {
    VORSETT_ASSERT_MAIN_QUEUE();
    auto found = connections_.find(descriptor);
    if (found == connections_.end()) {
        return;
    }
    Connection& connection = *found->second;
    char buffer[InstanceChannel::longestLine + 1];
    const ssize_t n = ::recv(descriptor, buffer, sizeof(buffer), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    const InstanceRequestReader::State state =
        n > 0 ? connection.reader.add(std::string_view(buffer, static_cast<std::size_t>(n)))
              : connection.reader.finish();
    if (state == InstanceRequestReader::State::incomplete) {
        return;
    }
    finish(descriptor, state == InstanceRequestReader::State::complete
                           ? std::optional<std::string>(handler_(connection.reader.request()))
                           : std::nullopt);
}

void QtInstanceChannelServer::finish(int descriptor, const std::optional<std::string>& answer) {
    auto found = connections_.find(descriptor);
    if (found == connections_.end()) {
        return;
    }
    Connection& connection = *found->second;
    connection.notifier->setEnabled(false);
    connection.deadline->stop();
    if (answer) {
        // A line of a few bytes on a fresh connection fits its buffer, so a
        // single send finishes it; a caller that went away gets nothing.
        const std::string line = *answer + "\n";
        [[maybe_unused]] ssize_t sent = ::send(descriptor, line.data(), line.size(), MSG_NOSIGNAL);
    }
    // The notifier that called us is still on the stack.
    QTimer::singleShot(0, &context_, [this, descriptor] { connections_.erase(descriptor); });
}

}  // namespace vorsett
