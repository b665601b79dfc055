#pragma once
// The forecast request and the eight row texts made from its reply. No widget code: the window's
// refresh sends the request and writes these texts into its rows.

#include "almanac.h"
#include "failure.h"
#include "settings_values.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vondrel {

inline constexpr int FORECAST_TIMEOUT_MS = 12000;
// A forecast reply is a few KiB.
inline constexpr qint64 FORECAST_MAX_BYTES = qint64(1) << 20;

// What the Earth's weather has, in the units of the reply (°C, %, hPa, km/h, degrees), both ends
// included. A figure outside its range (or not finite) shows as a dash, and nothing is derived
// from it: no spread, dew risk or trend.
struct WeatherRange {
    double from;
    double to;
    constexpr bool holds(double value) const { return value >= from && value <= to; }  // NaN: never
};
inline constexpr WeatherRange TEMPERATURE_RANGE_C{-100.0, 70.0};  // the air and the dew point
inline constexpr WeatherRange PERCENT_RANGE{0.0, 100.0};          // humidity and cloud cover
inline constexpr WeatherRange SEA_LEVEL_PRESSURE_RANGE_HPA{850.0, 1100.0};
inline constexpr WeatherRange SURFACE_PRESSURE_RANGE_HPA{300.0, 1100.0};
inline constexpr double KMH_PER_M_S = 3.6;
inline constexpr WeatherRange WIND_RANGE_KMH{0.0, 150.0 * KMH_PER_M_S};  // 0 to 150 m/s
inline constexpr WeatherRange DIRECTION_RANGE_DEG{0.0, 360.0};

// <base>/v1/forecast with the seven query parameters, every value percent-encoded.
QString forecast_url(const QString& base, const QString& lat, const QString& lon);

// A service's reply body decoded as JSON; Failure when it is not UTF-8 or not JSON (with the
// reader's text of where it is not).
kit::json::Value decode_reply(const QByteArray& body);

// The "reason" text of a refusal's body ({"error": true, "reason": "..."}), blanks made single;
// "" when it has none.
QString refusal_reason(const QByteArray& body);

// GET the forecast for (lat, lon) from `base` and decode it; Failure on any error (a refusal that
// gives its reason: "Error <status>: <reason>").
kit::json::Value fetch_forecast(const QString& base, const QString& lat, const QString& lon,
                                int timeout_ms = FORECAST_TIMEOUT_MS);

// "—" for none, else `x` with exactly `digits` decimals (ties to even, -0.0 keeps its sign).
QString fnum(std::optional<double> x, int digits = 1);

// Imperial when the units value is a text that begins with "imp" once trimmed and lower-cased;
// false-like values are metric; any other value is a Failure.
bool is_imperial(const kit::json::Value& units);

struct ConditionRows {
    QString time, loc, sky, dew, pres, wind, sun, moon;
};

// What the settings give the refresh.
struct RowSettings {
    QString lat;              // trimmed
    QString lon;              // trimmed
    QString last_loc_source;  // trimmed
    kit::json::Value units;
};
RowSettings row_settings(const Settings& cfg);

// The LAT/LON row: the two coordinate texts as the settings hold them.
QString loc_row_text(const RowSettings& s);

// The zone the TIME row names, which its sun and moon times are given in.
struct SiteZone {
    QString name;  // as the row shows it
    QTimeZone zone;
};

// The computer's own zone: "local", its UTC offset at `now_utc`.
SiteZone computer_zone(const QDateTime& now_utc);

// The zone of a reply (a JSON object): its `timezone` text, looked up in the zone database, or its
// `utc_offset_seconds` where the database does not know the name; the computer's own zone when the
// reply names none.
SiteZone reply_zone(const kit::json::Value& reply, const QDateTime& now_utc);

// What needs no reply, worked out on this computer at `now_utc`: TIME (the date and time at the site,
// "2026-12-15T21:45", its zone and the source tag), SUN and MOON.
struct LocalRows {
    QString time, sun, moon;
};
LocalRows local_rows(const RowSettings& s, const SiteZone& zone, const QDateTime& now_utc);

// The TIME row's time alone: "2026-12-15T21:45 (Europe/Berlin) [IP]", to the minute.
QString site_time_text(const RowSettings& s, const SiteZone& zone, const QDateTime& now_utc);

// When figures that came in at `at` are from, in `zone`: "23:45", or "21 Jun 23:45" when that is
// not the date of `now_utc` there.
QString figures_time(const QDateTime& at, const QTimeZone& zone, const QDateTime& now_utc);

// The eight rows for a decoded reply at `now_utc`. Failure when the reply is not an object, a
// weather code is not a number or the units value is not text.
ConditionRows conditions_rows(const kit::json::Value& reply, const RowSettings& s, const QDateTime& now_utc);

}  // namespace vondrel
