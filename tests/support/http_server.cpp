/*
 * A loopback HTTP server whose behaviour a test scripts. ReplyScript is a mutex-guarded queue of
 * replies plus a record of request heads, shared by the test thread and the server thread. The
 * constructor sets the script, listens, and starts a thread that accepts clients one after
 * another. For each client, answer reads the head, records it, takes the next reply, waits its
 * delay, and writes status line, optional endless head, headers and repeated body. The destructor
 * sets stop_ and joins the thread before closing the socket, so the thread never polls a closed
 * descriptor.
 */
#include "http_server.h"

#include "loopback.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace testsupport {

namespace {

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Any status without an entry still gets a well-formed status line.
    default: return "Status";
    }
}

bool send_all(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL makes a vanished client an error return instead of SIGPIPE. The loop covers
        // partial sends.
        ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        // On zero or failure this gives false, and the caller stops answering that client.
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

QByteArray status_line(const HttpReply& reply) {
    // For example, 404 gives "HTTP/1.1 404 Not Found\r\n".
    return "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
}

QByteArray own_headers(const HttpReply& reply) {
    QByteArray out = "Content-Type: " + reply.content_type + "\r\n";
    if (!reply.location.isEmpty()) out += "Location: " + reply.location + "\r\n";
    return out;
}

void ReplyScript::set(QList<HttpReply> script) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_.assign(script.begin(), script.end());
    // An empty script keeps the former last_. Before any non-empty script, last_ is a default 200
    // reply with an empty body.
    if (!script_.empty()) last_ = script_.back();
}

HttpReply ReplyScript::next() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once the queue is used up, every request gets the final reply of the latest non-empty
    // script.
    if (script_.empty()) return last_;
    HttpReply r = script_.front();
    script_.pop_front();
    return r;
}

void ReplyScript::record(const QByteArray& head) {
    // The target is the second space-separated word of the first line. value(1) gives an empty
    // target for a line with no space.
    const QList<QByteArray> request_line = head.left(head.indexOf("\r\n")).split(' ');
    std::lock_guard<std::mutex> lock(mutex_);
    targets_.append(request_line.value(1));
    heads_.append(head);
}

QList<QByteArray> ReplyScript::targets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_;
}

QList<QByteArray> ReplyScript::heads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
}

HttpServer::HttpServer(QList<HttpReply> script, int port) {
    // Set before the thread starts, so the very first request already sees the script.
    set_script(std::move(script));
    fd_ = listen_on_loopback(port, port_);
    if (fd_ < 0) return;
    // No thread runs when listening failed, so the destructor has nothing to join.
    thread_ = std::thread([this] { serve(); });
}

HttpServer::~HttpServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

QString HttpServer::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void HttpServer::serve() {
    accept_until_stopped(fd_, stop_, [this](int client) { answer(client); });
}

void HttpServer::answer(int client) {
    QByteArray head;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Reads until the blank line ends the head, or until stop or 5 seconds pass. In the last two
    // cases the partial head is still recorded and answered. The 50 ms poll lets stop_ be noticed
    // while the client is silent.
    while (!head.contains("\r\n\r\n") && !stop_ && std::chrono::steady_clock::now() < give_up) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buf[4096];
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        // The client closed or failed: nothing is recorded and no reply is taken from the script.
        if (n <= 0) return;
        head.append(buf, qsizetype(n));
    }
    script_.record(head);
    const HttpReply reply = script_.next();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delay_ms);
    // The delay passes in 10 ms sleeps, so stopping the server cuts it short.
    while (!stop_ && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (stop_) return;
    QByteArray out = status_line(reply);
    // The status line goes out alone, then the pieces. With a negative count this goes on until a
    // send fails or the server stops.
    if (reply.head_repeat != 0) {
        if (!send_all(client, out)) return;
        out.clear();
        for (qint64 i = 0; (reply.head_repeat < 0 || i < reply.head_repeat) && !stop_; ++i) {
            if (!send_all(client, reply.head_piece)) return;
        }
    }
    out += own_headers(reply);
    using Framing = HttpReply::Framing;
    if (reply.framing == Framing::length) {
        // The body "ab" with repeat 3 claims 6. A negative repeat claims 0, and announced, when
        // not negative, replaces the sum.
        const qint64 length = reply.announced >= 0 ? reply.announced : reply.body.size() * std::max<qint64>(reply.repeat, 0);
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    } else if (reply.framing == Framing::chunked) {
        out += "Transfer-Encoding: chunked\r\n";
    }
    // With until_close neither length nor chunking is declared, so only the close after answer
    // ends the body.
    out += "Connection: close\r\n\r\n";
    if (!send_all(client, out)) return;
    // Each repeat is one chunk: its size in hex, then the body. A 26-byte body starts with
    // "1a\r\n". An empty body is not wrapped, since a zero-size chunk would end the stream early.
    const QByteArray piece = reply.framing == Framing::chunked && !reply.body.isEmpty()
                                 ? QByteArray::number(reply.body.size(), 16) + "\r\n" + reply.body + "\r\n"
                                 : reply.body;
    // Until the client has had enough and goes away, for a body without end.
    for (qint64 i = 0; (reply.repeat < 0 || i < reply.repeat) && !stop_; ++i) {
        if (!send_all(client, piece)) return;
    }
    // The closing zero-size chunk. Its result is not checked, since the connection closes next
    // anyway.
    if (reply.framing == Framing::chunked) send_all(client, "0\r\n\r\n");
}

}  // namespace testsupport
