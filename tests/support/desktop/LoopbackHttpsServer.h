#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace vorsett::test {

// An HTTPS server on the loopback address for a browser in a test: it answers
// every request with one page, under a certificate it makes for itself (the
// browser is told to accept it), until it is destroyed. For pages whose
// address must be a service's own, with the browser resolving the service's
// host to this server.
class LoopbackHttpsServer {
  public:
    // Nothing (and the reason in `whyNot`) when it cannot listen.
    static std::unique_ptr<LoopbackHttpsServer> start(std::string page, std::string& whyNot);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    int port() const { return port_; }

  private:
    LoopbackHttpsServer() = default;
    void serve();

    std::string page_;
    int listener_ = -1;
    int port_ = 0;
    void* context_ = nullptr;  // SSL_CTX
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace vorsett::test
