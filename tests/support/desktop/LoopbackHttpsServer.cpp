#include "support/desktop/LoopbackHttpsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorsett::test {

namespace {

// A certificate for "localhost", valid for a day, with a key of its own.
bool useSelfSignedCertificate(SSL_CTX* context) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    bool made = key != nullptr && certificate != nullptr;
    if (made) {
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 60 * 60);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        made = X509_sign(certificate, key, EVP_sha256()) > 0 &&
               SSL_CTX_use_certificate(context, certificate) == 1 &&
               SSL_CTX_use_PrivateKey(context, key) == 1;
    }
    X509_free(certificate);
    EVP_PKEY_free(key);
    return made;
}

}  // namespace

std::unique_ptr<LoopbackHttpsServer> LoopbackHttpsServer::start(std::string page,
                                                                std::string& whyNot) {
    std::unique_ptr<LoopbackHttpsServer> server(new LoopbackHttpsServer);
    server->page_ = std::move(page);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    server->context_ = context;
    if (context == nullptr || !useSelfSignedCertificate(context)) {
        whyNot = "no TLS context";
        return nullptr;
    }
    server->listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (server->listener_ < 0 ||
        bind(server->listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(server->listener_, 16) != 0 ||
        getsockname(server->listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        whyNot = "cannot listen on the loopback address";
        return nullptr;
    }
    server->port_ = ntohs(address.sin_port);
    server->thread_ = std::thread([raw = server.get()] { raw->serve(); });
    return server;
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listener_ >= 0) {
        close(listener_);
    }
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

void LoopbackHttpsServer::serve() {
    // A browser drops connections it no longer wants (a spare one it opened
    // ahead, one it gives up on), and writing to one raises SIGPIPE, which
    // would end the whole test. Blocked on this thread only, the write fails
    // instead; programs the tests start keep the usual disposition.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
    const std::string response =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Content-Length: " +
        std::to_string(page_.size()) + "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" +
        page_;
    while (!stopping_) {
        pollfd ready{listener_, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        // One request at a time is enough for one page; a client that stalls
        // is given up after a few seconds.
        timeval limit{5, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        SSL* tls = SSL_new(static_cast<SSL_CTX*>(context_));
        SSL_set_fd(tls, connection);
        if (SSL_accept(tls) == 1) {
            char request[4096];
            std::string received;
            int read = 0;
            while (received.find("\r\n\r\n") == std::string::npos &&
                   (read = SSL_read(tls, request, sizeof(request))) > 0) {
                received.append(request, static_cast<std::size_t>(read));
            }
            SSL_write(tls, response.data(), static_cast<int>(response.size()));
            SSL_shutdown(tls);
        }
        SSL_free(tls);
        ERR_clear_error();
        close(connection);
        // Consumed, so that no signal is left pending on the thread.
        const timespec now{0, 0};
        while (sigtimedwait(&brokenPipe, nullptr, &now) == SIGPIPE) {
        }
    }
}

}  // namespace vorsett::test
