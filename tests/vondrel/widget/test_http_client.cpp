/*
 * Checks the HTTP client against a local server that plays a script of replies and records each
 * request's target and head. The tests cover percent-encoding of query values, building URLs,
 * replies served in script order, a request head with no added headers, and error statuses raised
 * as `Failure` with the client's text. They also cover timeouts, refused connections, schemes
 * other than http and https, and interruption of the calling thread.
 */
#include "conditions/http_client.h"

#include "support/http_server.h"

#include <QElapsedTimer>
#include <QtTest>

using testsupport::HttpReply;
using testsupport::HttpServer;
namespace http = vondrel::http;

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
    void interruption_abandons_a_transfer();
};

void TestHttpClient::encodes_query_values_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("encoded");
    // A bare plus in a query can be read as a space, so it must become %2B.
    QTest::newRow("plus") << "+52.5" << "%2B52.5";
    QTest::newRow("minus") << "-0.1275" << "-0.1275";
    QTest::newRow("comma") << "a,b" << "a%2Cb";
    QTest::newRow("blank and amp") << "a b&c=d" << "a%20b%26c%3Dd";
    // The degree sign is two UTF-8 bytes, and each is encoded on its own.
    QTest::newRow("degree sign") << QString::fromUtf8("52\xc2\xb0") << "52%C2%B0";
    QTest::newRow("unreserved") << "AZaz09-._~" << "AZaz09-._~";
}

void TestHttpClient::encodes_query_values() {
    QFETCH(QString, value);
    QFETCH(QString, encoded);
    QCOMPARE(http::percent_encode(value), encoded);
}

void TestHttpClient::answers_in_script_order() {
    HttpServer server({HttpReply::json(R"({"a":1})"), HttpReply::json(R"({"b":2})")});
    QVERIFY(server.isListening());
    // The base ends in "/" and the path begins with one, yet the expected URL has a single slash
    // between them.
    const QString url = http::make_url(server.url() + "/", "/v1/forecast", {{"latitude", "+1.5"}, {"x", "a,b"}});
    QCOMPARE(url, server.url() + "/v1/forecast?latitude=%2B1.5&x=a%2Cb");
    QCOMPARE(http::get(url, 2000), QByteArray(R"({"a":1})"));
    QCOMPARE(http::get(server.url() + "/json", 2000), QByteArray(R"({"b":2})"));
    // The script holds two replies, so this third request gets the last one again.
    QCOMPARE(http::get(server.url() + "/json", 2000), QByteArray(R"({"b":2})"));  // the last repeats
    QCOMPARE(server.requests(), (QList<QByteArray>{"/v1/forecast?latitude=%2B1.5&x=a%2Cb", "/json", "/json"}));
}

void TestHttpClient::sends_no_headers_of_its_own() {
    HttpServer server({HttpReply::json("{}")});
    http::get(server.url() + "/", 2000);
    // value(0) gives an empty array if no request arrived, so the check fails instead of crashing;
    // lower-casing makes header names match in any case.
    const QByteArray head = server.heads().value(0).toLower();
    QVERIFY(head.startsWith("get / http/1.1\r\n"));
    QVERIFY(!head.contains("user-agent"));
    QVERIFY(!head.contains("authorization"));
    QVERIFY(!head.contains("cookie"));
}

void TestHttpClient::failures_carry_the_client_text_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("400") << 400 << "The requested URL returned error: 400";
    QTest::newRow("404") << 404 << "The requested URL returned error: 404";
    QTest::newRow("503") << 503 << "The requested URL returned error: 503";
}

void TestHttpClient::failures_carry_the_client_text() {
    QFETCH(int, status);
    QFETCH(QString, text);
    HttpServer server({HttpReply::error(status, R"({"error":true})")});
    try {
        http::get(server.url() + "/json/", 2000);
        QFAIL("an error status must fail");
    } catch (const http::Failure& f) {
        QCOMPARE(f.text(), text);
    }
}

void TestHttpClient::slow_reply_times_out() {
    // The server holds its reply for 3000 ms, so a 300 ms timeout must throw, and the 2500 ms
    // bound shows it did not wait for the reply.
    HttpServer server({HttpReply::slow(3000)});
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(http::Failure, http::get(server.url() + "/", 300));
    QVERIFY(clock.elapsed() < 2500);
    // Nothing listens on a closed port: refused at once.
    int closed_port = 0;
    {
        // The server takes a port and frees it when it is destroyed at the end of the block, so
        // nothing listens there afterwards.
        HttpServer gone;
        closed_port = gone.port();
    }
    try {
        http::get(QStringLiteral("http://127.0.0.1:%1/").arg(closed_port), 2000);
        QFAIL("a refused connection must fail");
    } catch (const http::Failure& f) {
        QVERIFY(!f.text().isEmpty());
    }
    // Anything but http and https is refused by the client itself.
    QVERIFY_THROWS_EXCEPTION(http::Failure, http::get(QStringLiteral("file:///etc/passwd"), 2000));
}

void TestHttpClient::interruption_abandons_a_transfer() {
    HttpServer server({HttpReply::slow(8000)});
    QString failure;
    // The lambda writes `failure`, and the test reads it only after wait() shows the thread has
    // finished.
    QThread* thread = QThread::create([&] {
        try {
            http::get(server.url() + "/", 10000);
        } catch (const http::Failure& f) {
            failure = f.text();
        }
    });
    QElapsedTimer clock;
    clock.start();
    thread->start();
    // The wait lets the transfer begin before the interruption is requested.
    QTest::qWait(200);
    thread->requestInterruption();
    QVERIFY(thread->wait(3000));
    // Staying under 4000 ms shows that neither the 8000 ms reply nor the 10000 ms timeout was
    // waited out.
    QVERIFY(clock.elapsed() < 4000);
    QVERIFY(!failure.isEmpty());
    delete thread;
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
