/*
 * Finds the observer's position on a worker thread. run first asks the platform source, which by
 * default is the desktop position service awaited in a local event loop. When that fails and
 * fallback is allowed, it asks three IP services in turn and stops at the first that gives a
 * position. Every position passes checked_coordinates, and the IP readers also refuse 0, 0. The
 * platform source lives in one process-wide slot that each worker copies when it is built, so
 * set_platform_source affects only workers made afterwards.
 */
#include "location_worker.h"

#include "failure.h"
#include "forecast.h"
#include "http_client.h"
#include "settings_values.h"

#include "json/json_text.h"
#include "text/number_text.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QGeoPositionInfoSource>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <memory>
#include <optional>

namespace vondrel {

namespace {

// One slot for the whole process, made on first use. An empty function means the desktop position
// service.
PositionSource& platform_source_slot() {
    static PositionSource source;
    return source;
}

// NoError, and any code the switch does not name, falls through to "failed".
QString source_error_text(QGeoPositionInfoSource::Error e) {
    switch (e) {
    case QGeoPositionInfoSource::AccessError: return QStringLiteral("access denied");
    case QGeoPositionInfoSource::ClosedError: return QStringLiteral("switched off");
    case QGeoPositionInfoSource::UpdateTimeoutError: return QStringLiteral("no position in time");
    case QGeoPositionInfoSource::UnknownSourceError: return QStringLiteral("failed");
    case QGeoPositionInfoSource::NoError: break;
    }
    return QStringLiteral("failed");
}

// Failure texts name the service by host. When QUrl finds no host, the whole base text is used
// instead.
QString host_of(const QString& base) {
    const QString host = QUrl(base).host();
    return host.isEmpty() ? base : host;
}

// All three IP services share one time bound and one body bound. http::get throws Failure on an
// error status, a time-out or an oversized reply, and run's loop catches it.
QByteArray ip_reply(const QString& base, const QString& path) {
    return http::get(http::make_url(base, path), IP_TIMEOUT_MS, IP_MAX_BYTES);
}

// Every reader looks up keys, so anything other than a JSON object fails here.
kit::json::Value json_object(const QByteArray& body) {
    kit::json::Value r = decode_reply(body);
    if (!r.is_object()) throw Failure(QStringLiteral("reply is not a JSON object"));
    return r;
}

// Takes a JSON number, or a string that parse_number reads ("51.5" gives 51.5). A missing key or
// any other kind of value fails, naming both the service and the key.
double coordinate_number(const kit::json::Value& j, const char* key, const QString& who) {
    auto it = j.find(key);
    if (it == j.end()) throw Failure(QStringLiteral("%1: %2 missing").arg(who, QString::fromLatin1(key)));
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        if (auto d = kit::text::parse_number(QString::fromStdString(it->get<std::string>()))) return *d;
    }
    throw Failure(QStringLiteral("%1: %2 is not a number").arg(who, QString::fromLatin1(key)));
}

// One side of a "lat,lon" pair. Text that does not parse fails with that text quoted.
double number_part(const QString& part, const QString& host) {
    if (auto d = kit::text::parse_number(part)) return *d;
    throw Failure(QStringLiteral("%1 gave a position that is not a number: '%2'").arg(host, part));
}

}  // namespace

// Both bounds are inclusive, so 90 and -180 pass. NaN would slip past the fabs comparisons, so
// isfinite is tested first. The failure text gets the `who` prefix only when `who` is not empty.
Coordinates checked_coordinates(double latitude, double longitude, const QString& who) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90.0 ||
        std::fabs(longitude) > 180.0) {
        const QString what = QStringLiteral("no valid position (%1, %2)")
                                 .arg(kit::text::qshortest(latitude), kit::text::qshortest(longitude));
        throw Failure(who.isEmpty() ? what : who + QStringLiteral(": ") + what);
    }
    return {latitude, longitude};
}

namespace {

// An IP service that cannot place an address often answers 0, 0 (the sea off West Africa): that is
// no answer, and the next service is asked.
Coordinates ip_coordinates(double latitude, double longitude, const QString& host) {
    const Coordinates c = checked_coordinates(latitude, longitude, host);
    if (c.latitude == 0.0 && c.longitude == 0.0) throw Failure(host + QStringLiteral(": no position known (0, 0)"));
    return c;
}

}  // namespace

// An absent "success" flag counts as success. A false flag fails with a truthy "message", or else
// with "<host> failed".
Coordinates read_flagged_json_reply(const QByteArray& body, const QString& host) {
    const kit::json::Value j = json_object(body);
    auto ok = j.find("success");
    if (ok != j.end() && !truth(*ok)) {
        auto message = j.find("message");
        if (message != j.end() && truth(*message)) throw Failure(value_text(*message));
        throw Failure(host + QStringLiteral(" failed"));
    }
    return ip_coordinates(coordinate_number(j, "latitude", host), coordinate_number(j, "longitude", host), host);
}

Coordinates read_plain_json_reply(const QByteArray& body, const QString& host) {
    const kit::json::Value j = json_object(body);
    return ip_coordinates(coordinate_number(j, "latitude", host), coordinate_number(j, "longitude", host), host);
}

// Splits at the first comma, so "48.1,11.6" gives 48.1 and 11.6. A missing "loc" becomes empty
// text and fails as "loc missing". Extra commas leave the second part unparsable.
Coordinates read_loc_pair_reply(const QByteArray& body, const QString& host) {
    const kit::json::Value j = json_object(body);
    auto it = j.find("loc");
    const QString loc = it == j.end() ? QString() : value_text(*it);
    const qsizetype comma = loc.indexOf(',');
    if (comma < 0) throw Failure(host + QStringLiteral(" loc missing"));
    return ip_coordinates(number_part(loc.left(comma), host), number_part(loc.mid(comma + 1), host), host);
}

bool position_service_reachable(const QString& source_name) {
    // GeoClue's source is made and asked without a word of complaint when nothing answers on the
    // system bus, then waits out its whole bound. Its service is running, or one the bus starts on
    // demand.
    if (source_name != QStringLiteral("geoclue2")) return true;
    // With no system bus, or no bus interface, the service cannot be asked at all.
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString service = QStringLiteral("org.freedesktop.GeoClue2");
    // A failed query for activatable names counts as unreachable.
    if (bus.interface()->isServiceRegistered(service).value()) return true;
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    return startable.isValid() && startable.value().contains(service);
}

// The source has no parent, and the unique_ptr deletes it on every path, including failures thrown
// by awaited_position.
Coordinates desktop_position(int timeout_ms) {
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    if (!source) throw Failure(QStringLiteral("not installed"));
    if (!position_service_reachable(source->sourceName())) throw Failure(QStringLiteral("not running"));
    return awaited_position(*source, timeout_ms);
}

Coordinates awaited_position(QGeoPositionInfoSource& source, int timeout_ms) {
    // A source that could not reach its service says so as it is made, and would then only let the
    // bound run out.
    if (source.error() != QGeoPositionInfoSource::NoError) throw Failure(source_error_text(source.error()));
    // Each lambda uses the loop as its context object. Once a coordinate or an error is recorded,
    // later errors, bound expiry or a stop request never replace it.
    QEventLoop loop;
    std::optional<QGeoCoordinate> coordinate;
    QString error;
    QObject::connect(&source, &QGeoPositionInfoSource::positionUpdated, &loop,
                     [&](const QGeoPositionInfo& info) {
                         coordinate = info.coordinate();
                         loop.quit();
                     });
    QObject::connect(&source, &QGeoPositionInfoSource::errorOccurred, &loop,
                     [&](QGeoPositionInfoSource::Error e) {
                         if (!coordinate && error.isEmpty()) error = source_error_text(e);
                         loop.quit();
                     });
    // An expired bound reports the same text as the source's own update time-out.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
        if (!coordinate && error.isEmpty()) error = source_error_text(QGeoPositionInfoSource::UpdateTimeoutError);
        loop.quit();
    });
    // An interruption request only sets a flag on the thread, so it is polled every 100 ms.
    QTimer stop_check;
    QObject::connect(&stop_check, &QTimer::timeout, &loop, [&] {
        QThread* thread = QThread::currentThread();
        if (thread && thread->isInterruptionRequested()) {
            if (error.isEmpty()) error = QStringLiteral("abandoned");
            loop.quit();
        }
    });
    bound.start(timeout_ms);
    stop_check.start(100);
    // The connections already exist, so a position or error signalled from inside requestUpdate is
    // recorded before the loop is entered.
    source.requestUpdate(timeout_ms);
    // The request itself can fail at once, without a signal.
    if (!coordinate && error.isEmpty() && source.error() != QGeoPositionInfoSource::NoError &&
        source.error() != QGeoPositionInfoSource::UpdateTimeoutError)
        error = source_error_text(source.error());
    // The loop runs only when nothing is settled yet. It ends on the first position, error, expiry
    // or stop.
    if (!coordinate && error.isEmpty()) loop.exec();
    if (!coordinate) throw Failure(error);
    // A signalled position whose coordinate is invalid fails here. A valid one still goes through
    // the range check.
    if (!coordinate->isValid()) throw Failure(QStringLiteral("no valid position"));
    return checked_coordinates(coordinate->latitude(), coordinate->longitude(), QString());
}

// The endpoints are read once here. The platform slot is copied, so a later set_platform_source
// leaves this worker unchanged.
LocationWorker::LocationWorker(bool allow_ip_fallback_)
    : QThread(nullptr), allow_ip_fallback(allow_ip_fallback_), _endpoints(endpoints()),
      _platform(platform_source_slot()) {}

void LocationWorker::set_platform_source(PositionSource source) { platform_source_slot() = std::move(source); }

// Any Failure or std::exception from the platform attempt only records its text. With fallback
// off, that text alone is reported.
void LocationWorker::run() {
    QString platform_error;
    try {
        const Coordinates c = _get_winrt_location();
        emit got_location(c.latitude, c.longitude, QStringLiteral("WinRT"));
        return;
    } catch (const Failure& f) {
        platform_error = f.text();
    } catch (const std::exception& e) {
        platform_error = QString::fromUtf8(e.what());
    }
    // A stop request ends the run without a signal, both here and after each IP service.
    if (isInterruptionRequested()) return;
    if (!allow_ip_fallback) {
        emit failed(QStringLiteral("Location service failed: ") + platform_error);
        return;
    }
    QString last_ip_error;
    // The services run in a fixed order. The first success is emitted with the label "IP", and
    // only the last service's failure text is kept.
    for (auto service : {&LocationWorker::_ip_flagged_json, &LocationWorker::_ip_plain_json, &LocationWorker::_ip_loc_pair}) {
        try {
            const Coordinates c = (this->*service)();
            emit got_location(c.latitude, c.longitude, QStringLiteral("IP"));
            return;
        } catch (const Failure& f) {
            last_ip_error = f.text();
        } catch (const std::exception& e) {
            last_ip_error = QString::fromUtf8(e.what());
        }
        if (isInterruptionRequested()) return;
    }
    // The IP services' reason must still show in the 80 characters of the LAT/LON row: the
    // position service's part is told in few words.
    emit failed(QStringLiteral("GeoClue: ") + platform_error + QStringLiteral(" | IP: ") + last_ip_error);
}

// An empty slot means the desktop service with its 30 s bound. A result from a set source is still
// range-checked.
Coordinates LocationWorker::_get_winrt_location() {
    if (!_platform) return desktop_position(POSITION_TIMEOUT_MS);
    const Coordinates c = _platform();
    return checked_coordinates(c.latitude, c.longitude, QString());
}

// Each service appends its own path to its base: "/", "/json/" and "/json" respectively.
Coordinates LocationWorker::_ip_flagged_json() {
    return read_flagged_json_reply(ip_reply(_endpoints.ipgeo_1, QStringLiteral("/")), host_of(_endpoints.ipgeo_1));
}

Coordinates LocationWorker::_ip_plain_json() {
    return read_plain_json_reply(ip_reply(_endpoints.ipgeo_2, QStringLiteral("/json/")), host_of(_endpoints.ipgeo_2));
}

Coordinates LocationWorker::_ip_loc_pair() {
    return read_loc_pair_reply(ip_reply(_endpoints.ipgeo_3, QStringLiteral("/json")), host_of(_endpoints.ipgeo_3));
}

}  // namespace vondrel
