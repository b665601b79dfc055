#pragma once
// A loopback HTTPS server for TLS tests: listens on 127.0.0.1 (a free port) in its own thread with a
// self-signed certificate for 127.0.0.1 made when it starts, and answers every request whose
// handshake succeeds with 200 and its body. A client that refuses the certificate gets nothing.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace testsupport {

class TlsServer {
public:
    explicit TlsServer(QByteArray body = "{}");
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    bool isListening() const { return fd_ >= 0 && ctx_; }
    int port() const { return port_; }
    QString url() const;  // "https://127.0.0.1:<port>"

    QByteArray certificate_pem() const { return certificate_pem_; }
    int handshakes() const { return handshakes_; }  // TLS handshakes that completed
    int answered() const { return answered_; }      // requests read and answered

private:
    struct Context;
    void serve();
    void answer(int client);

    QByteArray body_;
    QByteArray certificate_pem_;
    std::unique_ptr<Context> ctx_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> handshakes_{0};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

}  // namespace testsupport
