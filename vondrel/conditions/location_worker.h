#pragma once
// One lookup of the observer's position away from the GUI thread: the desktop's position service
// first, then (when allowed) three IP-geolocation services in a fixed order. Each run ends with
// exactly one of got_location or failed, unless the thread was asked to stop (the program is
// quitting), in which case it returns quietly as soon as it can.

#include "endpoints.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <functional>

class QGeoPositionInfoSource;

namespace vondrel {

struct Coordinates {
    double latitude = 0.0;
    double longitude = 0.0;
};

// A position source: gives coordinates or throws Failure with its text. Runs on the worker thread.
using PositionSource = std::function<Coordinates()>;

inline constexpr int IP_TIMEOUT_MS = 10000;
// An IP-geolocation reply is well under 1 KiB.
inline constexpr qint64 IP_MAX_BYTES = 64 * 1024;
inline constexpr int POSITION_TIMEOUT_MS = 30000;

// The desktop's position service (Qt Positioning's default source), awaited on the calling thread
// for at most `timeout_ms`; the expiry is a failure. Gives up early when the calling thread's
// interruption is requested. No source, or one whose service cannot be reached, fails at once.
Coordinates desktop_position(int timeout_ms);

// Whether the service behind the position source named `source_name` (Qt Positioning's name) can
// answer: for GeoClue, whether the system bus has it running or can start it. Other sources are
// taken as they come.
bool position_service_reachable(const QString& source_name);

// One position from `source`, awaited as desktop_position does: a source already in error, or one
// that reports an error, fails at once; one that stays silent fails when `timeout_ms` has passed.
Coordinates awaited_position(QGeoPositionInfoSource& source, int timeout_ms);

// Latitude within ±90° and longitude within ±180°, both finite; else Failure naming `who` (when
// there is one).
Coordinates checked_coordinates(double latitude, double longitude, const QString& who);

// The replies of the three IP-geolocation services, each a JSON object: with a "success" flag (and
// a "message" when it is false) and latitude/longitude; with latitude/longitude alone; with
// "loc" = "<lat>,<lon>". `host` names the service in the failure texts. Failure when the reply is
// not such an object or holds no valid position; 0, 0 (what such services give for an address they
// cannot place) is none.
Coordinates read_flagged_json_reply(const QByteArray& body, const QString& host);
Coordinates read_plain_json_reply(const QByteArray& body, const QString& host);
Coordinates read_loc_pair_reply(const QByteArray& body, const QString& host);

class LocationWorker : public QThread {
    Q_OBJECT
public:
    explicit LocationWorker(bool allow_ip_fallback);

    const bool allow_ip_fallback;

    // The platform source of workers made from now on (tests put a fake one here); an empty
    // function restores the desktop's position service.
    static void set_platform_source(PositionSource source);

signals:
    void got_location(double latitude, double longitude, const QString& source);
    void failed(const QString& message);

protected:
    void run() override;

private:
    Coordinates _get_winrt_location();
    Coordinates _ip_flagged_json();
    Coordinates _ip_plain_json();
    Coordinates _ip_loc_pair();

    Endpoints _endpoints;
    PositionSource _platform;
};

}  // namespace vondrel
