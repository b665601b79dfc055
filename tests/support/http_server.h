#pragma once
// A loopback HTTP server for network tests: listens on 127.0.0.1 (a free port unless one is asked
// for), runs in its own thread and answers each request with the next reply of its script (the last
// reply repeats once the script is used up). Records the request line target of every request it reads.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace testsupport {

struct HttpReply {
    int status = 200;
    QByteArray body;
    int delay_ms = 0;  // wait this long before answering
    QByteArray content_type = "application/json";

    // How the body travels: with a Content-Length head, in chunks, or ended only by closing.
    enum class Framing { length, chunked, until_close };
    Framing framing = Framing::length;
    qint64 repeat = 1;          // the body is sent this many times over; negative: without end
    qint64 announced = -1;      // with Framing::length, the Content-Length to claim (negative: the true one)
    // Sent right after the status line, `head_repeat` times over (negative: until the client goes
    // away): a head that never ends, in one line or in many.
    QByteArray head_piece = {};
    qint64 head_repeat = 0;
    QByteArray location = {};  // sent as a Location header when not empty


    static HttpReply json(const QByteArray& body) { return HttpReply{200, body, 0, "application/json"}; }
    static HttpReply error(int status, const QByteArray& body = "{}") { return HttpReply{status, body, 0, "application/json"}; }
    // A redirect (301, 302, 307 or 308) to `to`.
    static HttpReply redirect(const QString& to, int status = 302) {
        HttpReply r = json("{}");
        r.status = status;
        r.location = to.toUtf8();
        return r;
    }
    static HttpReply slow(int delay_ms, const QByteArray& body = "{}") { return HttpReply{200, body, delay_ms, "application/json"}; }
    // `piece` sent `repeat` times over (negative: until the client goes away) in the given framing.
    static HttpReply stream(const QByteArray& piece, qint64 repeat, Framing framing, qint64 announced = -1) {
        HttpReply r = json(piece);
        r.repeat = repeat;
        r.framing = framing;
        r.announced = announced;
        return r;
    }
    // A head made of `piece` sent `repeat` times over (negative: until the client goes away).
    static HttpReply long_head(const QByteArray& piece, qint64 repeat) {
        HttpReply r = json("{}");
        r.head_piece = piece;
        r.head_repeat = repeat;
        return r;
    }
};

// The reply's status line, and the header lines of its own (type, redirect target), each ending in
// CR LF; the framing headers and the blank line are the server's.
QByteArray status_line(const HttpReply& reply);
QByteArray own_headers(const HttpReply& reply);

// The replies a server gives in turn (the last one repeats) and the request heads it has read; its
// thread and the test share it.
class ReplyScript {
public:
    void set(QList<HttpReply> script);
    HttpReply next();
    void record(const QByteArray& head);
    QList<QByteArray> targets() const;  // request targets, e.g. "/v1/forecast?latitude=..."
    QList<QByteArray> heads() const;    // the whole request heads, header lines included

private:
    mutable std::mutex mutex_;
    std::deque<HttpReply> script_;
    HttpReply last_;
    QList<QByteArray> targets_;
    QList<QByteArray> heads_;
};

class HttpServer {
public:
    explicit HttpServer(QList<HttpReply> script = {}, int port = 0);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool isListening() const { return fd_ >= 0; }
    int port() const { return port_; }
    QString url() const;  // "http://127.0.0.1:<port>"

    void set_script(QList<HttpReply> script) { script_.set(std::move(script)); }
    QList<QByteArray> requests() const { return script_.targets(); }
    QList<QByteArray> heads() const { return script_.heads(); }
    int request_count() const { return int(script_.targets().size()); }

private:
    void serve();
    void answer(int client);

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    ReplyScript script_;
    std::thread thread_;
};

}  // namespace testsupport
