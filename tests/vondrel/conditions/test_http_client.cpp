/*
 * A Qt Test suite for the http client's free functions percent_encode, make_url, get and
 * set_trusted_certificates. Each test starts a local HttpServer or TlsServer scripted with replies
 * and calls http::get with a timeout in milliseconds and a body bound in bytes. It then checks
 * either the returned body or the user-facing text of the thrown http::Failure, plus what the
 * server recorded. Trusted certificates are process-wide state, so cleanup clears them after each
 * test function. Data-driven tests pair a _data function with its body through QFETCH columns.
 */
#include "conditions/http_client.h"

#include "support/http_server.h"
#include "support/loopback.h"
#include "support/tls_server.h"

#include <QElapsedTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <QtTest>

using testsupport::HttpReply;
using testsupport::HttpServer;
using testsupport::TlsServer;
namespace http = vondrel::http;

// Registering HttpReply as a metatype lets it be a QTest data column, which
// bodies_past_the_bound_fail_at_once_data needs for addColumn<HttpReply>.
Q_DECLARE_METATYPE(testsupport::HttpReply)

class TestHttpClient : public QObject {
    Q_OBJECT
private slots:
    void encodes_query_values_data();
    void encodes_query_values();
    void answers_in_script_order();
    void sends_no_headers_of_its_own();
    void failures_carry_the_client_text_data();
    void failures_carry_the_client_text();
    void slow_reply_times_out();
    void tls_failures_in_plain_words();
    void interruption_abandons_a_transfer();
    void bodies_past_the_bound_fail_at_once_data();
    void bodies_past_the_bound_fail_at_once();
    void redirects_go_to_https_only_data();
    void redirects_go_to_https_only();
    void a_redirect_loop_ends();
    void cleanup();
};

// An empty list clears any trust granted by a test, so the self-signed case in
// tls_failures_in_plain_words always meets an untrusted certificate.
void TestHttpClient::cleanup() { http::set_trusted_certificates({}); }

void TestHttpClient::encodes_query_values_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("encoded");
    // A raw plus in a query is read as a blank by form decoding, so +52.5 must travel as %2B52.5,
    // while a leading minus is unreserved and stays as it is.
    QTest::newRow("plus") << "+52.5" << "%2B52.5";
    QTest::newRow("minus") << "-0.1275" << "-0.1275";
    QTest::newRow("comma") << "a,b" << "a%2Cb";
    QTest::newRow("blank and amp") << "a b&c=d" << "a%20b%26c%3Dd";
    // Encoding works on the UTF-8 bytes, one %XX per byte, not on code points.
    QTest::newRow("degree sign") << QString::fromUtf8("52\xc2\xb0") << "52%C2%B0";
    QTest::newRow("unreserved") << "AZaz09-._~" << "AZaz09-._~";
}

void TestHttpClient::encodes_query_values() {
    QFETCH(QString, value);
    QFETCH(QString, encoded);
    QCOMPARE(http::percent_encode(value), encoded);
}

void TestHttpClient::answers_in_script_order() {
    // The server answers requests in list order, and once the script runs out its last reply
    // repeats, as the third get shows.
    HttpServer server({HttpReply::json(R"({"a":1})"), HttpReply::json(R"({"b":2})")});
    QVERIFY(server.isListening());
    // The base ends in a slash and the path starts with one, yet the expected URL has a single
    // slash between them. Query pairs keep their order, and only values are encoded.
    const QString url = http::make_url(server.url() + "/", "/v1/forecast", {{"latitude", "+1.5"}, {"x", "a,b"}});
    QCOMPARE(url, server.url() + "/v1/forecast?latitude=%2B1.5&x=a%2Cb");
    // The arguments are a timeout of 2000 ms and a body bound of 1 << 20 = 1048576 bytes (1 MiB).
    QCOMPARE(http::get(url, 2000, 1 << 20), QByteArray(R"({"a":1})"));
    QCOMPARE(http::get(server.url() + "/json", 2000, 1 << 20), QByteArray(R"({"b":2})"));
    QCOMPARE(http::get(server.url() + "/json", 2000, 1 << 20), QByteArray(R"({"b":2})"));  // the last repeats
    // requests() records each request target, path plus query, in arrival order.
    QCOMPARE(server.requests(), (QList<QByteArray>{"/v1/forecast?latitude=%2B1.5&x=a%2Cb", "/json", "/json"}));
}

void TestHttpClient::sends_no_headers_of_its_own() {
    HttpServer server({HttpReply::json("{}")});
    http::get(server.url() + "/", 2000, 1 << 20);
    // Lowercasing makes the header checks ignore case. value(0) gives an empty head if no request
    // arrived, so startsWith fails instead of indexing out of range.
    const QByteArray head = server.heads().value(0).toLower();
    QVERIFY(head.startsWith("get / http/1.1\r\n"));
    QVERIFY(!head.contains("user-agent"));
    QVERIFY(!head.contains("authorization"));
    QVERIFY(!head.contains("cookie"));
}

void TestHttpClient::failures_carry_the_client_text_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    // Every error status yields the same sentence with only the code changed, and the JSON error
    // body is not echoed.
    QTest::newRow("400") << 400 << "The service answered with error 400";
    QTest::newRow("404") << 404 << "The service answered with error 404";
    QTest::newRow("500") << 500 << "The service answered with error 500";
    QTest::newRow("503") << 503 << "The service answered with error 503";
}

void TestHttpClient::failures_carry_the_client_text() {
    QFETCH(int, status);
    QFETCH(QString, text);
    HttpServer server({HttpReply::error(status, R"({"error":true})")});
    try {
        http::get(server.url() + "/json/", 2000, 1 << 20);
        QFAIL("an error status must fail");
    } catch (const http::Failure& f) {
        QCOMPARE(f.text(), text);
    }
}

namespace {
// Only http::Failure is caught, and any other exception propagates. The sentinel makes a call that
// unexpectedly succeeds show up readably in the QCOMPARE.
QString failure_of(const QString& url, int timeout_ms) {
    try {
        http::get(url, timeout_ms, 1 << 20);
    } catch (const http::Failure& f) {
        return f.text();
    }
    return QStringLiteral("<no failure>");
}
}  // namespace

void TestHttpClient::slow_reply_times_out() {
    // The server holds its reply for 3000 ms against a client timeout of 300 ms, and the message
    // gives that timeout in seconds: 300 becomes "0.3 s". The elapsed check proves the client gave
    // up long before the reply.
    HttpServer server({HttpReply::slow(3000)});
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(failure_of(server.url() + "/", 300), QStringLiteral("The service did not answer within 0.3 s"));
    QVERIFY(clock.elapsed() < 2500);
    // Nothing listens on a closed port: refused at once.
    int closed_port = 0;
    {
        // gone is destroyed at the block's end, so the port it held has no listener when the
        // request is made.
        HttpServer gone;
        closed_port = gone.port();
    }
    QCOMPARE(failure_of(QStringLiteral("http://127.0.0.1:%1/").arg(closed_port), 2000),
             QStringLiteral("The service could not be reached"));
    // Anything but http and https is refused by the client itself.
    QCOMPARE(failure_of(QStringLiteral("file:///etc/passwd"), 2000),
             QStringLiteral("Only http and https addresses can be asked"));
}

// Connection and TLS failures are told by what went wrong, never in the library's words.
void TestHttpClient::tls_failures_in_plain_words() {
    // TLS asked of a server that answers in plain HTTP at once: OpenSSL's "wrong version number".
    {
        int port = 0;
        // Port 0 asks for any free port, and the chosen one is written back into port. A negative
        // descriptor means listening failed.
        const int fd = testsupport::listen_on_loopback(0, port);
        QVERIFY(fd >= 0);
        std::atomic<bool> stop{false};
        // Each connection gets a plain HTTP 400 at once, so the TLS handshake receives bytes that
        // are not TLS.
        std::thread plain([&] {
            testsupport::accept_until_stopped(fd, stop, [](int client) {
                // sizeof reply - 1 leaves out the terminating NUL, and MSG_NOSIGNAL keeps a closed
                // client from raising SIGPIPE.
                const char reply[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
                (void)::send(client, reply, sizeof reply - 1, MSG_NOSIGNAL);
            });
        });
        const QString failure = failure_of(QStringLiteral("https://127.0.0.1:%1/").arg(port), 2000);
        // The thread is stopped and joined before the comparison, because a failing QCOMPARE
        // returns at once. A still-joinable std::thread destroyed on that return would call
        // std::terminate.
        stop = true;
        plain.join();
        ::close(fd);
        QCOMPARE(failure, QStringLiteral("No secure connection to the service could be made"));
    }
    // A self-signed certificate no one trusts.
    TlsServer self_signed;
    // No certificate is trusted here, so the self-signed one fails on trust.
    QVERIFY(self_signed.isListening());
    QCOMPARE(failure_of(self_signed.url() + "/", 2000), QStringLiteral("The service's certificate is not trusted"));
    // Trusted, but made out for another name.
    TlsServer other_name({HttpReply::json("{}")}, "DNS:forecast.example");
    http::set_trusted_certificates(other_name.certificate_pem());
    QCOMPARE(failure_of(other_name.url() + "/", 2000), QStringLiteral("The service's certificate is for another address"));
}

void TestHttpClient::interruption_abandons_a_transfer() {
    // The reply takes 8000 ms against a 10000 ms timeout, so only the interruption can end the
    // transfer early.
    HttpServer server({HttpReply::slow(8000)});
    QString failure;
    // The lambda runs on the new thread and captures by reference. failure is written there and
    // read only after wait() returns, which orders the two accesses.
    QThread* thread = QThread::create([&] {
        try {
            http::get(server.url() + "/", 10000, 1 << 20);
        } catch (const http::Failure& f) {
            failure = f.text();
        }
    });
    thread->start();
    // Polling until the server has the request makes the interruption land mid-transfer rather
    // than before the connection.
    QTRY_COMPARE(server.request_count(), 1);
    // A quitting program waits for this: the transfer ends well within a second of the request.
    for (int i = 0; i < 5; ++i) QTest::qWait(137);
    QElapsedTimer clock;
    clock.start();
    thread->requestInterruption();
    QVERIFY(thread->wait(8000));
    // Without the stop request heard, the transfer would run to its 10 s bound.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    // The interrupted get must end in a Failure, not return a body.
    QVERIFY(!failure.isEmpty());
    // The thread has no parent, so it is deleted by hand once it has finished.
    delete thread;
}

void TestHttpClient::bodies_past_the_bound_fail_at_once_data() {
    using Framing = HttpReply::Framing;
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<qint64>("body_size");  // of a body within the bound; -1: the reply fails
    QTest::addColumn<QString>("failure");
    // One MiB of blanks, equal to the bound passed to get.
    const QByteArray mib(1 << 20, ' ');
    const QByteArray kib(1024, ' ');
    const QString body_failure = QStringLiteral("Reply too large (over 1 MiB)");
    // Going by the row names, stream repeats a chunk a count of times (-1 is endless) in the given
    // framing, with an optional announced length. Here 100 chunks of 1 MiB make 100 MiB.
    QTest::newRow("100 MiB with its length") << HttpReply::stream(mib, 100, Framing::length) << qint64(-1) << body_failure;
    QTest::newRow("chunked without end") << HttpReply::stream(kib, -1, Framing::chunked) << qint64(-1) << body_failure;
    QTest::newRow("no length, without end") << HttpReply::stream(kib, -1, Framing::until_close) << qint64(-1) << body_failure;
    // The announced length is 10 << 30 = 10737418240 bytes.
    QTest::newRow("10 GB announced") << HttpReply::stream(kib, -1, Framing::length, qint64(10) << 30) << qint64(-1)
                                     << body_failure;
    // Refused on its announced length alone, before a byte of its body comes (none does).
    QTest::newRow("10 GB announced, nothing sent") << HttpReply::stream("", 1, Framing::length, qint64(10) << 30)
                                                   << qint64(-1) << body_failure;
    // The body is 1048577 bytes, one past the bound, and without a length only counting bytes can
    // catch it.
    QTest::newRow("one byte over") << HttpReply::stream(mib + ' ', 1, Framing::until_close) << qint64(-1) << body_failure;
    // 1024 chunks of 1024 bytes make exactly 1048576, so the bound is inclusive.
    QTest::newRow("exactly the bound, chunked") << HttpReply::stream(kib, 1024, Framing::chunked) << qint64(1 << 20)
                                                << QString();
    QTest::newRow("exactly the bound") << HttpReply::stream(mib, 1, Framing::length) << qint64(1 << 20) << QString();
    // A length that claims less than is sent: the client reads what was announced and stops.
    QTest::newRow("500 bytes announced, more sent") << HttpReply::stream(kib, -1, Framing::length, 500) << qint64(500)
                                                    << QString();
    // Heads have their bound too, and a head past it is named as such.
    const QString head_failure = QStringLiteral("Reply headers too large");
    // The pad line is 7 + 1024 = 1031 bytes.
    const QByteArray pad = "X-Pad: " + QByteArray(1024, 'a');
    QTest::newRow("a header line that never ends") << HttpReply::long_head(pad, -1) << qint64(-1) << head_failure;
    QTest::newRow("header lines without end") << HttpReply::long_head(pad + "\r\n", -1) << qint64(-1) << head_failure;
    // Two hundred repeats make one header line of 206200 bytes.
    QTest::newRow("a 200 KiB header line") << HttpReply::long_head(pad.repeated(200) + "\r\n", 1) << qint64(-1)
                                           << head_failure;
    // Eight lines of 1033 bytes each, 8264 in all, stay within the head bound.
    QTest::newRow("8 KiB of headers") << HttpReply::long_head(pad + "\r\n", 8) << qint64(2) << QString();
}

void TestHttpClient::bodies_past_the_bound_fail_at_once() {
    QFETCH(HttpReply, reply);
    QFETCH(qint64, body_size);
    QFETCH(QString, failure);
    HttpServer server({reply});
    QElapsedTimer clock;
    clock.start();
    QString got;
    QByteArray body;
    try {
        // The timeout is 10000 ms but the elapsed check demands under 3000, so every failure must
        // come from a bound and not from the timeout.
        body = http::get(server.url() + "/v1/forecast", 10000, 1 << 20);
    } catch (const http::Failure& f) {
        got = f.text();
    }
    // Rows within the bound expect a null QString, which got keeps when nothing is thrown.
    QCOMPARE(got, failure);
    if (body_size >= 0) QCOMPARE(body.size(), body_size);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

void TestHttpClient::redirects_go_to_https_only_data() {
    QTest::addColumn<bool>("from_https");
    QTest::addColumn<bool>("to_https");
    QTest::newRow("https to https") << true << true;
    QTest::newRow("https to http") << true << false;
    QTest::newRow("http to https") << false << true;
    QTest::newRow("http to http") << false << false;
}

// A reply that sends the client elsewhere is followed to an https address only: a redirect never
// takes a request, or its reply, off TLS.
void TestHttpClient::redirects_go_to_https_only() {
    QFETCH(bool, from_https);
    QFETCH(bool, to_https);
    const QByteArray target_body = R"({"current": {"time": "2026-12-15T21:45"}})";
    // All four servers start in every row, and only the chosen pair is asked.
    TlsServer tls_target({HttpReply::json(target_body)});
    HttpServer plain_target({HttpReply::json(target_body)});
    const QString target = (to_https ? tls_target.url() : plain_target.url()) + QStringLiteral("/v1/forecast?b=2");
    TlsServer tls_first({HttpReply::redirect(target)});
    HttpServer plain_first({HttpReply::redirect(target)});
    QVERIFY(tls_target.isListening() && tls_first.isListening());
    // Both TLS servers' PEM texts are concatenated into one trust list.
    http::set_trusted_certificates(tls_target.certificate_pem() + tls_first.certificate_pem());
    const QString first = (from_https ? tls_first.url() : plain_first.url()) + QStringLiteral("/v1/forecast?a=1");

    QString failure;
    QByteArray body;
    try {
        body = http::get(first, 5000, 1 << 20);
    } catch (const http::Failure& f) {
        failure = f.text();
    }
    const QList<QByteArray> asked = from_https ? tls_first.requests() : plain_first.requests();
    // The first server is asked exactly once, so the redirect is not retried there.
    QCOMPARE(asked, QList<QByteArray>{"/v1/forecast?a=1"});
    if (to_https) {
        QCOMPARE(failure, QString());
        QCOMPARE(body, target_body);
        QCOMPARE(tls_target.requests(), QList<QByteArray>{"/v1/forecast?b=2"});
    } else {
        QCOMPARE(failure, QStringLiteral("Redirect to a plain http address refused"));
        // The refusal comes before any connection to the plain target.
        QCOMPARE(plain_target.request_count(), 0);
    }
}

void TestHttpClient::a_redirect_loop_ends() {
    // Every reply sends the client back to the same address: it gives up after five redirects.
    TlsServer server({HttpReply::redirect(QStringLiteral("/again"), 307)});
    QVERIFY(server.isListening());
    http::set_trusted_certificates(server.certificate_pem());
    QElapsedTimer clock;
    clock.start();
    QString failure;
    try {
        http::get(server.url() + QStringLiteral("/v1/forecast"), 4000, 1 << 20);
    } catch (const http::Failure& f) {
        failure = f.text();
    }
    QCOMPARE(failure, QStringLiteral("Gave up after 5 redirects"));
    // The original request plus five followed redirects make 6. The sixth redirect reply is not
    // followed.
    QCOMPARE(server.requests().size(), 6);
    QVERIFY(clock.elapsed() < 3000);
}

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
