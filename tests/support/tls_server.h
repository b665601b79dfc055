#pragma once
// A loopback HTTPS server for TLS tests: listens on 127.0.0.1 (a free port) in its own thread with a
// self-signed certificate made when it starts (for 127.0.0.1 unless other names are given), and
// answers every request whose handshake succeeds with the next reply of its script (the last one
// repeats), its body sent with its length. A client that refuses the certificate gets nothing.

#include "http_server.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace testsupport {

class TlsServer {
public:
    explicit TlsServer(QByteArray body = "{}");
    // `names`: the certificate's subject alternative names in OpenSSL's form, e.g. "DNS:example.org"
    // or "IP:127.0.0.1,DNS:localhost".
    explicit TlsServer(QList<HttpReply> script, QByteArray names = "IP:127.0.0.1");
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    bool isListening() const { return fd_ >= 0 && ctx_; }
    int port() const { return port_; }
    QString url() const;  // "https://127.0.0.1:<port>"

    QByteArray certificate_pem() const { return certificate_pem_; }
    int handshakes() const { return handshakes_; }  // TLS handshakes that completed
    int answered() const { return answered_; }      // requests read and answered
    QList<QByteArray> requests() const { return script_.targets(); }  // e.g. "/v1/forecast"

private:
    struct Context;
    void serve();
    void answer(int client);

    ReplyScript script_;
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
