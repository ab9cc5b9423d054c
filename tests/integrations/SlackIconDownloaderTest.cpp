#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "integrations/SlackIconDownloader.h"

namespace vorsett {
namespace {

// A one-answer HTTP server on the loopback interface: every connection gets `response`.
class LoopbackServer {
  public:
    explicit LoopbackServer(std::string response) : response_(std::move(response)) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(socket_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        ::shutdown(socket_, SHUT_RDWR);
        ::close(socket_);
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int connections() const { return connections_; }

  private:
    void serve() {
        for (;;) {
            int client = ::accept(socket_, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            ++connections_;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t read = ::recv(client, buffer, sizeof buffer, 0);
                if (read <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(read));
            }
            std::size_t sent = 0;
            while (sent < response_.size()) {
                ssize_t wrote =
                    ::send(client, response_.data() + sent, response_.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0) {
                    break;
                }
                sent += static_cast<std::size_t>(wrote);
            }
            ::close(client);
        }
    }

    std::string response_;
    int socket_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::thread thread_;
};

std::string answer(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

TEST(SlackIconDownloader, AcceptsOnlyAWholeSmallOkAnswer) {
    const std::string body = "image bytes";
    struct Case {
        std::string response;
        std::optional<std::string> expected;
    };
    std::string large(SlackIconDownloader::largestBody + 1, 'x');
    const std::vector<Case> cases{
        {answer("200 OK", "Content-Length: 11\r\n", body), body},
        {answer("404 Not Found", "Content-Length: 11\r\n", body), std::nullopt},
        {answer("304 Not Modified", "", ""), std::nullopt},
        // Announced too large: stopped before the body.
        {answer("200 OK", "Content-Length: 2000000\r\n", "short"), std::nullopt},
        // Not announced, but more arrives than is accepted.
        {answer("200 OK", "", large), std::nullopt},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.response);
        EXPECT_EQ(SlackIconDownloader::download(server.url("/icon.png"), false), c.expected)
            << c.response.substr(0, 40);
    }
}

TEST(SlackIconDownloader, RedirectsAreNotFollowed) {
    LoopbackServer target(answer("200 OK", "Content-Length: 4\r\n", "evil"));
    LoopbackServer server(
        answer("302 Found", "Location: " + target.url("/other") + "\r\nContent-Length: 0\r\n", ""));
    EXPECT_EQ(SlackIconDownloader::download(server.url("/icon.png"), false), std::nullopt);
    EXPECT_EQ(target.connections(), 0);
}

TEST(SlackIconDownloader, PlainHttpIsRefusedOutsideTests) {
    LoopbackServer server(answer("200 OK", "Content-Length: 2\r\n", "ok"));
    EXPECT_EQ(SlackIconDownloader::download(server.url("/icon.png")), std::nullopt);
    EXPECT_EQ(server.connections(), 0);
}

bool libcurlIsMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/libcurl") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The library is loaded by the first download, so a process that never
// fetches an icon never maps it; in a process of its own, started afresh.
TEST(SlackIconDownloaderDeathTest, LibcurlIsLoadedByTheFirstDownload) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool mappedBefore = libcurlIsMapped();
            LoopbackServer server(answer("200 OK", "Content-Length: 2\r\n", "ok"));
            const bool downloaded =
                SlackIconDownloader::download(server.url("/icon.png"), false) == "ok";
            std::_Exit((mappedBefore ? 1 : 0) | (downloaded ? 0 : 2) | (libcurlIsMapped() ? 0 : 4));
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorsett
