#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/InstanceChannel.h"

class QSocketNotifier;

namespace vorsett {

// Answers the requests that later starts of the program send on the
// instance's channel, on the main queue between the program's other events:
// each connection is read as its bytes arrive and dropped when its request
// does not come within a few seconds, so no caller can hold the program up.
class QtInstanceChannelServer {
  public:
    // Runs on the main queue with a complete request; answers the line to
    // send back.
    using Handler = std::function<std::string(const std::string& request)>;

    // How long a connection may take to send its request.
    static constexpr int requestTimeoutMilliseconds = 5000;

    QtInstanceChannelServer(InstanceChannel channel, Handler handler);
    ~QtInstanceChannelServer();
    QtInstanceChannelServer(const QtInstanceChannelServer&) = delete;
    QtInstanceChannelServer& operator=(const QtInstanceChannelServer&) = delete;

  private:
    struct Connection;

    void acceptConnections();
    void readFrom(int descriptor);
    // Answers when there is an answer, then closes the connection once the
    // event that ended it has been handled.
    void finish(int descriptor, const std::optional<std::string>& answer);

    InstanceChannel channel_;
    Handler handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, std::unique_ptr<Connection>> connections_;
    // The context of the server's deferred work, which goes with it.
    QObject context_;
};

}  // namespace vorsett
