/*
 * Checks how the location worker finds a position. It asks the platform source first, installed
 * through LocationWorker::set_platform_source. When IP fallback is allowed, it then asks three IP
 * services in order, each played by a local HttpServer whose URL init writes into the endpoints.
 * run starts a worker thread, waits for it, and returns what its got_location and failed signals
 * carried. The rows compare that one signal and the requests each server saw. FakeSource and
 * desktop_outcome time awaited_position and the real desktop source against answers, errors and
 * silence, and cleanup puts the defaults back after each test.
 */
#include "conditions/failure.h"
#include "conditions/location_worker.h"
#include "conditions/settings_values.h"

#include "support/http_server.h"

#include <QElapsedTimer>
#include <QGeoPositionInfoSource>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>

using testsupport::HttpReply;
using testsupport::HttpServer;
using namespace vondrel;

namespace {

// Argument lists of each emission in order: a got row holds latitude, longitude and source label
// at 0, 1 and 2, and a failed row holds the failure text at 0.
struct Outcome {
    QList<QVariantList> got;
    QList<QVariantList> failed;
};

// A platform source that succeeds with (lat, lon), or fails with `error` when it is not null.
PositionSource fake_platform(double lat, double lon, const QString& error = QString()) {
    // The lambda captures by value, so the source keeps its numbers after this call returns. Only
    // a null error means success: an empty but non-null text, as in the "empty platform text" row,
    // still throws.
    return [=]() -> Coordinates {
        if (!error.isNull()) throw Failure(error);
        return {lat, lon};
    };
}

// A position source of the desktop's kind that is already in `error` when made, or, from its
// request on, reports `late_error` or answers (lat, lon) after `delay_ms`, or stays silent.
class FakeSource : public QGeoPositionInfoSource {
public:
    enum class Then { answer, fail, nothing };
    // The null parent leaves ownership with whoever declares the source, here always a local
    // variable.
    FakeSource(Error error, Then then, int delay_ms = 0)
        : QGeoPositionInfoSource(nullptr), error_(error), then_(then), delay_ms_(delay_ms) {}

    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    // Reports the error given at construction until a fail outcome replaces it, so a source
    // "already in error" shows it before any request is made.
    Error error() const override { return error_; }
    void startUpdates() override {}
    void stopUpdates() override {}
    // The timeout argument is ignored. The answer or error comes from a single-shot timer with
    // this object as context, so it fires only through this thread's event loop and is dropped if
    // the source is destroyed first.
    void requestUpdate(int) override {
        if (then_ == Then::nothing) return;
        QTimer::singleShot(delay_ms_, this, [this] {
            if (then_ == Then::fail) {
                // Set before the emit, so a handler that calls error() sees AccessError.
                error_ = AccessError;
                emit errorOccurred(error_);
            } else {
                // The "answers" row expects exactly this coordinate as "48.5 9.25".
                emit positionUpdated(QGeoPositionInfo(QGeoCoordinate(48.5, 9.25), QDateTime::currentDateTimeUtc()));
            }
        });
    }

private:
    Error error_;
    Then then_;
    int delay_ms_;
};

// What the desktop's own position source gives within `bound_ms` on a thread of its own (its
// coordinates or its failure text), and in `took` how long that took.
QString desktop_outcome(int bound_ms, qint64* took) {
    QElapsedTimer clock;
    clock.start();
    QString outcome;
    // The thread writes outcome through the captured reference. The caller reads it only after
    // wait says the thread ended.
    QThread* thread = QThread::create([&] {
        try {
            const Coordinates c = desktop_position(bound_ms);
            outcome = QStringLiteral("position %1 %2").arg(c.latitude).arg(c.longitude);
        } catch (const Failure& f) {
            outcome = f.text();
        }
    });
    thread->start();
    // Allows the bound plus 5 s. A thread still running is not deleted, and the empty result makes
    // the callers' QVERIFY on isEmpty fail.
    const bool ended = thread->wait(bound_ms + 5000);
    if (ended) delete thread;
    *took = clock.elapsed();
    return ended ? outcome : QString();
}

}  // namespace

// Needed so QTest columns and QFETCH can carry these enum types.
Q_DECLARE_METATYPE(FakeSource::Then)
Q_DECLARE_METATYPE(QGeoPositionInfoSource::Error)

class TestLocationWorker : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sources_in_order_data();
    void sources_in_order();
    void platform_failure_without_fallback_makes_no_request();
    void platform_wait_is_bounded();
    void source_outcomes_data();
    void source_outcomes();
    void no_position_service_goes_on_to_the_ip_services();
    void geoclue_without_a_bus_is_not_waited_for();
    void ip_reason_shows_within_the_row();
    void stop_request_ends_a_running_lookup();
    void a_silent_ip_service_is_given_up();
    void the_desktop_source_without_a_bus_fails_at_once();

private:
    Outcome run(bool allow_ip_fallback);
    // Made fresh for each test in init and dropped in cleanup, so request counts start at zero per
    // test but add up across runs within one test.
    std::unique_ptr<HttpServer> s1, s2, s3;
};

void TestLocationWorker::initTestCase() {
    // Whatever this machine runs, this process finds no system bus (where GeoClue lives).
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus");
}

void TestLocationWorker::init() {
    s1 = std::make_unique<HttpServer>();
    s2 = std::make_unique<HttpServer>();
    s3 = std::make_unique<HttpServer>();
    // Only the three IP services are redirected; every other endpoint keeps its default.
    Endpoints e = default_endpoints();
    e.ipgeo_1 = s1->url();
    e.ipgeo_2 = s2->url();
    e.ipgeo_3 = s3->url();
    set_endpoints(e);
}

void TestLocationWorker::cleanup() {
    // An empty source here keeps one test's fake platform from reaching the next test.
    LocationWorker::set_platform_source({});
    set_endpoints(default_endpoints());
    s1.reset();
    s2.reset();
    s3.reset();
}

Outcome TestLocationWorker::run(bool allow_ip_fallback) {
    LocationWorker worker(allow_ip_fallback);
    // The spies are connected before start, so no emission from the worker thread is missed.
    QSignalSpy got(&worker, &LocationWorker::got_location);
    QSignalSpy failed(&worker, &LocationWorker::failed);
    worker.start();
    const bool finished = worker.wait(20000);
    // QVERIFY returns from the function it is in. Wrapping it in a void lambda records the failure
    // while run can still return what the spies caught.
    [&] { QVERIFY(finished); }();
    return {QList<QVariantList>(got.begin(), got.end()), QList<QVariantList>(failed.begin(), failed.end())};
}

void TestLocationWorker::sources_in_order_data() {
    QTest::addColumn<QString>("platform_error");  // null: the platform answers (10, 20)
    QTest::addColumn<QList<HttpReply>>("replies");   // first, second and third service
    QTest::addColumn<QString>("expected");          // "lat,lon,source" or "failed:<text>"
    QTest::addColumn<QList<int>>("requests");       // requests each service saw

    const HttpReply ok1 = HttpReply::json(R"({"success": true, "latitude": 1.5, "longitude": 2.5})");
    const HttpReply ok2 = HttpReply::json(R"({"latitude": 3.5, "longitude": -4.25})");
    const HttpReply ok3 = HttpReply::json(R"({"loc": "51.5,-0.12"})");
    const HttpReply bad = HttpReply::json(R"({"not": "a position"})");

    // When the platform answers, no IP service is asked, and the expected text carries the
    // platform's source label.
    QTest::newRow("platform answers") << QString() << QList<HttpReply>{ok1, ok2, ok3} << "10,20,WinRT" << QList<int>{0, 0, 0};
    QTest::newRow("first answers") << "off" << QList<HttpReply>{ok1, ok2, ok3} << "1.5,2.5,IP" << QList<int>{1, 0, 0};
    // An explicit "success": false counts as that service's failure, and the second service is
    // asked.
    QTest::newRow("success false, second answers")
        << "off" << QList<HttpReply>{HttpReply::json(R"({"success": false, "message": "quota"})"), ok2, ok3}
        << "3.5,-4.25,IP" << QList<int>{1, 1, 0};
    // A missing success key is not a refusal: the numbers alone are accepted.
    QTest::newRow("no success key") << "off" << QList<HttpReply>{HttpReply::json(R"({"latitude": 7, "longitude": 8})"), ok2, ok3}
                                    << "7,8,IP" << QList<int>{1, 0, 0};
    // Text values are trimmed and read as numbers, so " 51.5 " gives 51.5.
    QTest::newRow("latitude as text") << "off"
                                      << QList<HttpReply>{HttpReply::json(R"({"latitude": " 51.5 ", "longitude": "-1"})"), ok2, ok3}
                                      << "51.5,-1,IP" << QList<int>{1, 0, 0};
    // The third service's "loc" holds "lat,lon" in one text.
    QTest::newRow("third answers") << "off" << QList<HttpReply>{bad, bad, ok3} << "51.5,-0.12,IP" << QList<int>{1, 1, 1};
    // The failure joins the platform's text after "GeoClue: " and the reason of the last IP
    // service asked after " | IP: ".
    QTest::newRow("loc without comma") << "off" << QList<HttpReply>{bad, bad, HttpReply::json(R"({"loc": "51.5"})")}
                                       << "failed:GeoClue: off | IP: 127.0.0.1 loc missing" << QList<int>{1, 1, 1};
    QTest::newRow("loc missing") << "off" << QList<HttpReply>{bad, bad, HttpReply::json("{}")}
                                 << "failed:GeoClue: off | IP: 127.0.0.1 loc missing" << QList<int>{1, 1, 1};
    // "1,2,3" splits at its first comma, leaving "2,3" as a longitude that is not a number.
    QTest::newRow("loc of three numbers") << "off" << QList<HttpReply>{bad, bad, HttpReply::json(R"({"loc": "1,2,3"})")}
                                          << "failed:GeoClue: off | IP: 127.0.0.1 gave a position that is not a number: '2,3'"
                                          << QList<int>{1, 1, 1};
    QTest::newRow("direction controls in a reply") << "off"
        << QList<HttpReply>{HttpReply::json(R"({"success": false, "message": "quota \u202ereached"})"), bad,
                            HttpReply::json(R"({"loc": "1,\u2067x\u2069,3"})")}
        << "failed:GeoClue: off | IP: 127.0.0.1 gave a position that is not a number: 'x,3'" << QList<int>{1, 1, 1};
    // Broken JSON, a JSON array and an HTTP 500 each fail, and only the 500 is reported.
    QTest::newRow("garbage everywhere")
        << "off"
        << QList<HttpReply>{HttpReply::json("{\"latitude\": "), HttpReply::json("[1, 2]"), HttpReply::error(500)}
        << "failed:GeoClue: off | IP: The service answered with error 500" << QList<int>{1, 1, 1};
    // An empty platform text leaves nothing after "GeoClue: ", hence the two spaces.
    QTest::newRow("empty platform text") << "" << QList<HttpReply>{bad, bad, HttpReply::error(404)}
                                         << "failed:GeoClue:  | IP: The service answered with error 404" << QList<int>{1, 1, 1};
    // Latitude 91, a "nan" text and longitude 180.5 are each rejected. The reason prints the
    // numbers with one decimal, as in "(10.0, 180.5)".
    QTest::newRow("out of range and nan are failures")
        << "off"
        << QList<HttpReply>{HttpReply::json(R"({"latitude": 91, "longitude": 0})"),
                            HttpReply::json(R"({"latitude": "nan", "longitude": 0})"),
                            HttpReply::json(R"({"loc": "10,180.5"})")}
        << "failed:GeoClue: off | IP: 127.0.0.1: no valid position (10.0, 180.5)" << QList<int>{1, 1, 1};
    // "inf" is rejected like nan, so the second service's answer is taken.
    QTest::newRow("infinite, then valid")
        << "off" << QList<HttpReply>{HttpReply::json(R"({"latitude": "inf", "longitude": 0})"), ok2, ok3}
        << "3.5,-4.25,IP" << QList<int>{1, 1, 0};
    // A position padded past the bound of an IP reply is that service's failure.
    const HttpReply padded =
        HttpReply::json(R"({"latitude": 1.5, "longitude": 2.5, "pad": ")" + QByteArray(IP_MAX_BYTES, 'x') + "\"}");
    // The padding pushes the reply past IP_MAX_BYTES even though its position is valid, so the
    // first service fails.
    QTest::newRow("oversized, then valid") << "off" << QList<HttpReply>{padded, ok2, ok3} << "3.5,-4.25,IP"
                                           << QList<int>{1, 1, 0};
    QTest::newRow("all oversized") << "off" << QList<HttpReply>{padded, padded, padded}
                                   << "failed:GeoClue: off | IP: Reply too large (over 64 KiB)" << QList<int>{1, 1, 1};
    // 0, 0 is what such services give for an address they cannot place: no answer.
    QTest::newRow("0, 0, then valid") << "off" << QList<HttpReply>{HttpReply::json(R"({"latitude": 0, "longitude": 0.0})"), ok2, ok3}
                                      << "3.5,-4.25,IP" << QList<int>{1, 1, 0};
    // "0" and "-0" as texts, numeric zeros and "0.0,0" in loc all count as the unplaceable (0, 0).
    QTest::newRow("0, 0 everywhere")
        << "off"
        << QList<HttpReply>{HttpReply::json(R"({"success": true, "latitude": "0", "longitude": "-0"})"),
                            HttpReply::json(R"({"latitude": 0, "longitude": 0})"), HttpReply::json(R"({"loc": "0.0,0"})")}
        << "failed:GeoClue: off | IP: 127.0.0.1: no position known (0, 0)" << QList<int>{1, 1, 1};
    // Only both coordinates at zero are refused: latitude 0 with longitude 9.5 is accepted.
    QTest::newRow("on the equator") << "off" << QList<HttpReply>{HttpReply::json(R"({"latitude": 0, "longitude": 9.5})"), ok2, ok3}
                                    << "0,9.5,IP" << QList<int>{1, 0, 0};
    // The range ends are inclusive: -90 and 180 pass.
    QTest::newRow("edges are valid") << "off" << QList<HttpReply>{HttpReply::json(R"({"latitude": -90, "longitude": 180})"), ok2, ok3}
                                     << "-90,180,IP" << QList<int>{1, 0, 0};
}

void TestLocationWorker::sources_in_order() {
    QFETCH(QString, platform_error);
    QFETCH(QList<HttpReply>, replies);
    QFETCH(QString, expected);
    QFETCH(QList<int>, requests);
    // The platform answers (10, 20) unless the row gives it an error text.
    LocationWorker::set_platform_source(fake_platform(10, 20, platform_error));
    s1->set_script({replies[0]});
    s2->set_script({replies[1]});
    s3->set_script({replies[2]});
    const Outcome out = run(true);
    QCOMPARE(out.got.size() + out.failed.size(), 1);  // exactly one signal
    QString actual;
    if (!out.got.isEmpty()) {
        // QString::arg(double) uses the shortest form, so 7.0 prints as "7" and 2.5 as "2.5",
        // matching the expected texts.
        actual = QStringLiteral("%1,%2,%3").arg(out.got[0][0].toDouble()).arg(out.got[0][1].toDouble()).arg(out.got[0][2].toString());
    } else {
        actual = "failed:" + out.failed[0][0].toString();
    }
    QCOMPARE(actual, expected);
    QCOMPARE((QList<int>{s1->request_count(), s2->request_count(), s3->request_count()}), requests);
    // Each service is requested at its own path: "/", "/json/" and "/json" for the first, second
    // and third.
    if (requests[0]) QCOMPARE(s1->requests()[0], QByteArray("/"));
    if (requests[1]) QCOMPARE(s2->requests()[0], QByteArray("/json/"));
    if (requests[2]) QCOMPARE(s3->requests()[0], QByteArray("/json"));
}

void TestLocationWorker::platform_failure_without_fallback_makes_no_request() {
    // A message and an empty text both come back after the "Location service failed: " prefix.
    for (const QString& text : {QStringLiteral("Access denied"), QStringLiteral("")}) {
        LocationWorker::set_platform_source(fake_platform(0, 0, text));
        const Outcome out = run(false);
        QCOMPARE(out.got.size(), 0);
        QCOMPARE(out.failed.size(), 1);
        QCOMPARE(out.failed[0][0].toString(), "Location service failed: " + text);
    }
    // A platform answer outside the globe is a failure too.
    LocationWorker::set_platform_source(fake_platform(std::nan(""), 3));
    const Outcome out = run(false);
    QCOMPARE(out.failed.size(), 1);
    QCOMPARE(out.failed[0][0].toString(), QStringLiteral("Location service failed: no valid position (nan, 3.0)"));
    // Counts add up over all three runs of this test, so zero shows that none of the runs without
    // fallback reached a server.
    QCOMPARE(s1->request_count() + s2->request_count() + s3->request_count(), 0);
}

void TestLocationWorker::platform_wait_is_bounded() {
    // Whatever this desktop offers (no position service at all here), the real source answers or
    // fails within its bound.
    qint64 took = 0;
    // Within 8000 ms: the 1500 ms bound plus desktop_outcome's 5000 ms slack, with room to spare.
    QVERIFY(!desktop_outcome(1500, &took).isEmpty());
    QVERIFY(took < 8000);
}

void TestLocationWorker::source_outcomes_data() {
    using Error = QGeoPositionInfoSource::Error;
    QTest::addColumn<Error>("made_with");
    QTest::addColumn<FakeSource::Then>("then");
    QTest::addColumn<int>("delay_ms");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("at_least_ms");
    QTest::addColumn<int>("at_most_ms");
    // Must match the 700 passed to awaited_position in source_outcomes, or the timing windows of
    // the last two rows lose their meaning.
    const int bound = 700;  // the bound each row is awaited with
    QTest::newRow("answers") << Error::NoError << FakeSource::Then::answer << 100 << "48.5 9.25" << 0 << 600;
    // Errors present at construction end the wait at once, within 200 ms: UnknownSourceError reads
    // "failed" and ClosedError reads "switched off".
    QTest::newRow("service unreachable when made")
        << Error::UnknownSourceError << FakeSource::Then::nothing << 0 << "failed" << 0 << 200;
    QTest::newRow("service closed when made")
        << Error::ClosedError << FakeSource::Then::nothing << 0 << "switched off" << 0 << 200;
    // The error arrives after 50 ms through errorOccurred as AccessError, read as "access denied".
    QTest::newRow("reports an error") << Error::NoError << FakeSource::Then::fail << 50
                                      << "access denied" << 0 << 400;
    // Present but slow: it gets its whole bound, and no more.
    QTest::newRow("silent") << Error::NoError << FakeSource::Then::nothing << 0 << "no position in time"
                            << bound - 50 << bound + 1000;
    // The answer would come at 2200 ms, but the wait gives up at 700, so the accepted window is
    // 650 to 1700 ms.
    QTest::newRow("answers too late") << Error::NoError << FakeSource::Then::answer << bound + 1500
                                      << "no position in time" << bound - 50 << bound + 1000;
}

void TestLocationWorker::source_outcomes() {
    QFETCH(QGeoPositionInfoSource::Error, made_with);
    QFETCH(FakeSource::Then, then);
    QFETCH(int, delay_ms);
    QFETCH(QString, outcome);
    QFETCH(int, at_least_ms);
    QFETCH(int, at_most_ms);
    // A local source: when it goes out of scope, the "answers too late" row's pending timer dies
    // with it.
    FakeSource source(made_with, then, delay_ms);
    QElapsedTimer clock;
    clock.start();
    QString actual;
    try {
        // FakeSource answers through a timer on this thread, so the "answers" row can pass only if
        // this wait lets queued events run.
        const Coordinates c = awaited_position(source, 700);
        actual = QStringLiteral("%1 %2").arg(c.latitude).arg(c.longitude);
    } catch (const Failure& f) {
        actual = f.text();
    }
    const qint64 took = clock.elapsed();
    QCOMPARE(actual, outcome);
    QVERIFY2(took >= at_least_ms && took <= at_most_ms, qPrintable(QString::number(took)));
}

void TestLocationWorker::no_position_service_goes_on_to_the_ip_services() {
    // The desktop's source as it comes where no position service runs (already in error when
    // made), awaited with the real bound: the first IP service answers in seconds.
    LocationWorker::set_platform_source([] {
        FakeSource unreachable(QGeoPositionInfoSource::UnknownSourceError, FakeSource::Then::nothing);
        return awaited_position(unreachable, POSITION_TIMEOUT_MS);
    });
    s1->set_script({HttpReply::json(R"({"success": true, "latitude": 1.5, "longitude": 2.5})")});
    QElapsedTimer clock;
    clock.start();
    const Outcome out = run(true);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(out.failed.size(), 0);
    QCOMPARE(out.got.size(), 1);
    QCOMPARE(out.got[0][2].toString(), QStringLiteral("IP"));
    QCOMPARE(s1->request_count(), 1);
    // Without the fallback, the failure text comes as soon.
    clock.restart();
    const Outcome alone = run(false);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(alone.failed.size(), 1);
    // The UnknownSourceError text "failed" comes back after the worker's prefix.
    QCOMPARE(alone.failed[0][0].toString(), QStringLiteral("Location service failed: failed"));
}

void TestLocationWorker::geoclue_without_a_bus_is_not_waited_for() {
    QElapsedTimer clock;
    clock.start();
    // With the system bus address pointing nowhere (set in initTestCase), the GeoClue service must
    // be found unreachable fast.
    QVERIFY(!position_service_reachable(QStringLiteral("geoclue2")));
    // A call on the bus that is not there would wait for the bus's own 25 s.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // Sources of other kinds have no such service to look for.
    QVERIFY(position_service_reachable(QStringLiteral("nmea")));
}

// The LAT/LON row shows 80 characters of the failure: with this desktop's own position service
// (none reachable here) the IP services' reason still shows whole.
void TestLocationWorker::ip_reason_shows_within_the_row() {
    // reasons[0] is what three 503 replies produce. The second, longer reason is only checked for
    // fit.
    const QString reasons[] = {QStringLiteral("The service answered with error 503"),
                               QStringLiteral("The service's certificate is for another address")};
    for (const QString& reason : reasons) {
        // The real desktop source with a 1500 ms bound: its GeoClue text depends on this machine,
        // so only the start and end are compared.
        LocationWorker::set_platform_source([] { return desktop_position(1500); });
        s1->set_script({HttpReply::error(503)});
        s2->set_script({HttpReply::error(503)});
        s3->set_script({HttpReply::error(503)});
        const Outcome out = run(true);
        QCOMPARE(out.failed.size(), 1);
        const QString text = out.failed[0][0].toString();
        QVERIFY2(text.startsWith(QStringLiteral("GeoClue: ")) && text.endsWith(QStringLiteral(" | IP: ") + reasons[0]), qPrintable(text));
        // The longest of the usual reasons fits beside the position service's part.
        const QString with_reason = text.left(text.indexOf(QStringLiteral(" | IP: "))) + QStringLiteral(" | IP: ") + reason;
        QVERIFY2(first_chars(with_reason, 80) == with_reason, qPrintable(with_reason));
    }
}

void TestLocationWorker::stop_request_ends_a_running_lookup() {
    LocationWorker::set_platform_source(fake_platform(0, 0, "off"));
    // Holds the first request open far longer than the test waits.
    s1->set_script({HttpReply::slow(15000)});
    LocationWorker worker(true);
    QSignalSpy got(&worker, &LocationWorker::got_location);
    QSignalSpy failed(&worker, &LocationWorker::failed);
    worker.start();
    // Polls until the request has arrived, so the interruption lands while the worker waits on it.
    QTRY_COMPARE(s1->request_count(), 1);
    QElapsedTimer clock;
    clock.start();
    // Only sets a flag. Ending within 3 s, with no signal and no request to the second service,
    // shows the worker checks it during a request.
    worker.requestInterruption();
    QVERIFY(worker.wait(4000));
    QVERIFY(clock.elapsed() < 3000);
    QCOMPARE(got.size() + failed.size(), 0);
    QCOMPARE(s2->request_count(), 0);
}

void TestLocationWorker::a_silent_ip_service_is_given_up() {
    // The first service would answer only after 14 s: the lookup gives up on it at its bound and
    // takes the second one's answer.
    LocationWorker::set_platform_source(fake_platform(0, 0, "off"));
    // Answers 4 s after the IP bound, so the worker must give up on it first.
    s1->set_script({HttpReply::slow(IP_TIMEOUT_MS + 4000, R"({"success": true, "latitude": 1, "longitude": 1})")});
    s2->set_script({HttpReply::json(R"({"latitude": 2, "longitude": 2})")});
    QElapsedTimer clock;
    clock.start();
    const Outcome out = run(true);
    const qint64 took = clock.elapsed();
    QCOMPARE(out.failed.size(), 0);
    QCOMPARE(out.got.size(), 1);
    QCOMPARE(out.got[0][0].toDouble(), 2.0);
    // The elapsed time must lie near IP_TIMEOUT_MS, from 200 ms before it to 2500 ms after,
    // showing the first service got its whole bound and no more.
    QVERIFY2(took >= IP_TIMEOUT_MS - 200 && took < IP_TIMEOUT_MS + 2500, qPrintable(QString::number(took)));
    QCOMPARE((QList<int>{s1->request_count(), s2->request_count(), s3->request_count()}), (QList<int>{1, 1, 0}));
}

void TestLocationWorker::the_desktop_source_without_a_bus_fails_at_once() {
    // The real source with the real bound, where no system bus is (and so no GeoClue).
    qint64 took = 0;
    // The real bound with no bus: ending under 2000 ms shows the missing bus is noticed without
    // waiting out POSITION_TIMEOUT_MS.
    QVERIFY(!desktop_outcome(POSITION_TIMEOUT_MS, &took).isEmpty());
    QVERIFY2(took < 2000, qPrintable(QString::number(took)));
}

// Runs the tests under a QCoreApplication without a GUI. The .moc include builds the meta-object
// code for the Q_OBJECT class declared here.
QTEST_GUILESS_MAIN(TestLocationWorker)
#include "test_location_worker.moc"
