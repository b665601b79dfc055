#pragma once
// The forecast request and the eight row texts made from its reply. No widget code: the window's
// refresh sends the request and writes these texts into its rows.

#include "failure.h"
#include "settings_values.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vondrel {

inline constexpr int FORECAST_TIMEOUT_MS = 12000;
// A forecast reply is a few KiB.
inline constexpr qint64 FORECAST_MAX_BYTES = qint64(1) << 20;
// The reply's texts that reach the TIME row are cut to these many characters (code points) when
// they are read: the zone name (the longest real names have about 30) and the time of the current
// values (16 in the service's form, 25 with seconds and an offset).
inline constexpr int ZONE_NAME_MAX_CHARS = 64;
inline constexpr int TIME_TEXT_MAX_CHARS = 32;

// <base>/v1/forecast with the seven query parameters, every value percent-encoded.
QString forecast_url(const QString& base, const QString& lat, const QString& lon);

// The reply body decoded as JSON; Failure with the reader's text when it is not JSON.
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

// The eight rows for a decoded reply at `now_utc`. Failure when the reply is not an object, a
// weather code is not a number or the units value is not text.
ConditionRows conditions_rows(const kit::json::Value& reply, const RowSettings& s, const QDateTime& now_utc);

}  // namespace vondrel
