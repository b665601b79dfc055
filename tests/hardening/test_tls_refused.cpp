// vondrel's HTTPS client against a server on 127.0.0.1 with a self-signed certificate: a client that
// trusts that certificate gets the reply, vondrel's client refuses the server before sending its
// request, and the refusal reaches the TIME and LAT/LON rows and the location lookup as their text.
// Trusted, a certificate still has to be for the address asked for.

#include "conditions/endpoints.h"
#include "conditions/failure.h"
#include "conditions/forecast.h"
#include "conditions/http_client.h"
#include "conditions/location_worker.h"
#include "conditions/settings_file.h"
#include "window/key_value_row.h"
#include "window/vondrel_window.h"

#include "io/atomic_file.h"
#include "support/temp_home.h"
#include "support/tls_server.h"
#include "support/vondrel/window_probe.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <curl/curl.h>

using namespace vondrel;
using namespace vondreltest;
using testsupport::TlsServer;

namespace {

const QByteArray REPLY = R"({"timezone": "UTC", "current": {"time": "2026-12-15T21:45"}})";

size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
    return size * count;
}

// The reason vondrel's client gives for the server, or an empty text when it did not refuse.
QString refusal(const TlsServer& server) {
    try {
        http::get(server.url() + QStringLiteral("/v1/forecast"), 5000, vondrel::FORECAST_MAX_BYTES);
    } catch (const Failure& f) {
        return f.text();
    }
    return {};
}

}  // namespace

class TestTlsRefused : public QObject {
    Q_OBJECT
private slots:
    void a_client_trusting_the_certificate_gets_the_reply();
    void the_client_refuses_the_server();
    void a_trusted_certificate_must_name_the_server_data();
    void a_trusted_certificate_must_name_the_server();
    void the_refusal_reaches_the_rows();
    void the_refusal_ends_the_location_lookup();
    void cleanup();
};

void TestTlsRefused::cleanup() {
    http::set_trusted_certificates({});
    set_endpoints(default_endpoints());
    LocationWorker::set_platform_source({});
    override_tray_availability(std::nullopt);
}

void TestTlsRefused::a_client_trusting_the_certificate_gets_the_reply() {
    // The server itself works: told to trust its certificate, libcurl with full verification (peer
    // and host name) gets the reply. Only the missing trust makes vondrel's client refuse it.
    TlsServer server(REPLY);
    QVERIFY(server.isListening());
    QTemporaryDir dir;
    const QString ca = dir.filePath("ca.pem");
    QVERIFY(kit::io::write_atomic(ca, server.certificate_pem()).ok());
    CURL* h = curl_easy_init();
    QVERIFY(h);
    QByteArray body;
    const QByteArray url = (server.url() + "/v1/forecast").toUtf8();
    const QByteArray ca_path = ca.toLocal8Bit();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_CAINFO, ca_path.constData());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_cleanup(h);
    QCOMPARE(curl_easy_strerror(rc), curl_easy_strerror(CURLE_OK));
    QCOMPARE(body, REPLY);
    QCOMPARE(server.answered(), 1);
}

void TestTlsRefused::the_client_refuses_the_server() {
    TlsServer server(REPLY);
    QVERIFY(server.isListening());
    const QString reason = refusal(server);
    QCOMPARE(reason, QStringLiteral("The service's certificate is not trusted"));
    // The handshake failed, so the request never went out.
    QCOMPARE(server.handshakes(), 0);
    QCOMPARE(server.answered(), 0);
}

void TestTlsRefused::a_trusted_certificate_must_name_the_server_data() {
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("for 127.0.0.1") << QByteArray("IP:127.0.0.1") << true;
    QTest::newRow("for another host") << QByteArray("DNS:forecast.invalid") << false;
    QTest::newRow("for another address") << QByteArray("IP:127.0.0.2") << false;
    QTest::newRow("for localhost") << QByteArray("DNS:localhost") << false;
}

void TestTlsRefused::a_trusted_certificate_must_name_the_server() {
    QFETCH(QByteArray, names);
    QFETCH(bool, accepted);
    TlsServer server({testsupport::HttpReply::json(REPLY)}, names);
    QVERIFY(server.isListening());
    // Its signature is trusted, so only the name it is for can make the client refuse it.
    http::set_trusted_certificates(server.certificate_pem());
    const QString reason = refusal(server);
    if (accepted) {
        QCOMPARE(reason, QString());
        QCOMPARE(server.answered(), 1);
        return;
    }
    QCOMPARE(reason, QStringLiteral("The service's certificate is for another address"));
    QCOMPARE(server.answered(), 0);
    QCOMPARE(server.requests(), QList<QByteArray>());
}

void TestTlsRefused::the_refusal_reaches_the_rows() {
    testsupport::TempHome home;
    TlsServer server(REPLY);
    QVERIFY(server.isListening());
    const QString reason = refusal(server);
    QVERIFY(!reason.isEmpty());
    Endpoints e = default_endpoints();
    e.forecast = e.ipgeo_1 = e.ipgeo_2 = e.ipgeo_3 = server.url();
    set_endpoints(e);
    override_tray_availability(true);
    QVERIFY(kit::io::write_atomic(_config_path(), R"({"latitude": "52.52", "longitude": "13.42", "auto_location": false})")
                .ok());
    // With automatic location off and coordinates stored, the window refreshes as it opens.
    Vondrel w;
    QTRY_VERIFY(vondreltest::row(w, "r_time")->v->text().endsWith(QStringLiteral(" | Fetch failed")));
    QCOMPARE(vondreltest::row(w, "r_loc")->v->text(), first_chars(reason, 80));
    w.refresh();
    QTRY_VERIFY(vondreltest::row(w, "r_time")->v->text().endsWith(QStringLiteral(" | Fetch failed")));
    QCOMPARE(vondreltest::row(w, "r_loc")->v->text(), first_chars(reason, 80));
    QCOMPARE(server.answered(), 0);
}

void TestTlsRefused::the_refusal_ends_the_location_lookup() {
    TlsServer server(R"({"success": true, "latitude": 1, "longitude": 2, "loc": "1,2"})");
    QVERIFY(server.isListening());
    const QString reason = refusal(server);
    Endpoints e = default_endpoints();
    e.ipgeo_1 = e.ipgeo_2 = e.ipgeo_3 = server.url();
    set_endpoints(e);
    LocationWorker::set_platform_source([]() -> Coordinates { throw Failure(QStringLiteral("no service")); });
    LocationWorker worker(true);
    QSignalSpy failed(&worker, &LocationWorker::failed);
    QSignalSpy got(&worker, &LocationWorker::got_location);
    worker.start();
    QVERIFY(worker.wait(30000));
    QCOMPARE(got.size(), 0);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), QStringLiteral("GeoClue: no service | IP: ") + reason);
    QCOMPARE(server.answered(), 0);
}

QTEST_MAIN(TestTlsRefused)
#include "test_tls_refused.moc"
