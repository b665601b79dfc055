/*
 * Builds the forecast request, fetches and checks the reply, and turns it into the rows the window
 * shows. fetch_forecast sends forecast_url's request through http::get and hands the body to
 * decode_reply. conditions_rows reads the current figures through reply_figure, decides trend,
 * weather text and dew risk in metric units, and converts only for display. TIME, SUN and MOON
 * come from local_rows, which needs only the settings, a SiteZone and the instant.
 */
#include "forecast.h"

#include "almanac.h"
#include "derivations.h"
#include "http_client.h"
#include "row_texts.h"

#include "text/number_text.h"

#include <QLocale>
#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace vondrel {

namespace {

// Returns `empty` for a member that is absent or falsy by truth(); a truthy member of the wrong
// kind, judged by whether `empty` is an object or a list, is a Failure naming `what`. The result
// may be `empty` itself, so the caller must keep it alive.
const kit::json::Value& member_or_empty(const kit::json::Value& obj, const char* key, const char* what,
                                        const kit::json::Value& empty) {
    auto it = obj.find(key);
    if (it == obj.end() || !truth(*it)) return empty;
    if (empty.is_object() && !it->is_object()) throw Failure(QStringLiteral("%1 is not an object").arg(what));
    if (empty.is_array() && !it->is_array()) throw Failure(QStringLiteral("%1 is not a list").arg(what));
    return *it;
}

// A figure of the reply as the rows can show it: none when it is missing, unreadable or outside
// what the Earth's weather has (nan, inf or 1.7e308 would fill a row with "nan", "inf" or 309
// digits; 150 % or 5000 hPa would be shown as if meant).
std::optional<double> reply_figure(const kit::json::Value& x, WeatherRange range) {
    const std::optional<double> v = safe_float(x);
    if (!v || !range.holds(*v)) return std::nullopt;
    return v;
}

std::optional<double> current_value(const kit::json::Value& cur, const char* key, WeatherRange range) {
    auto it = cur.find(key);
    if (it == cur.end()) return std::nullopt;
    return reply_figure(*it, range);
}

// Returns `missing` only for an absent or null member; any other value is made text by value_text,
// reduced to one plain line and cut to `max_chars`.
QString text_member(const kit::json::Value& obj, const char* key, const QString& missing, int max_chars) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return missing;
    return first_chars(kit::text::plain_line(value_text(*it)), max_chars);
}

// Gives a trend its sign even when positive: 1.26 with one digit becomes "+1.3"; a text already
// starting with '-' is left as it is.
QString signed_fixed(double x, int digits) {
    QString s = kit::text::qfixed(x, digits);
    if (!s.startsWith('-')) s.prepend('+');
    return s;
}

}  // namespace

// past_hours=6 and forecast_hours=1 make the hourly pressure list long enough for conditions_rows
// to find two values three entries apart.
QString forecast_url(const QString& base, const QString& lat, const QString& lon) {
    return http::make_url(base, QStringLiteral("/v1/forecast"),
                          {{QStringLiteral("latitude"), lat},
                           {QStringLiteral("longitude"), lon},
                           {QStringLiteral("timezone"), QStringLiteral("auto")},
                           {QStringLiteral("current"),
                            QStringLiteral("temperature_2m,relative_humidity_2m,dew_point_2m,pressure_msl,surface_pressure,"
                                           "cloud_cover,wind_speed_10m,wind_direction_10m,weather_code")},
                           {QStringLiteral("hourly"), QStringLiteral("pressure_msl")},
                           {QStringLiteral("past_hours"), QStringLiteral("6")},
                           {QStringLiteral("forecast_hours"), QStringLiteral("1")}});
}

// Checks in a fixed order, byte-order mark, then UTF-8, then JSON, so each kind of bad body gets
// its own message.
kit::json::Value decode_reply(const QByteArray& body) {
    // The reader's words for these are a file's; a reply says what is wrong with it in its own.
    if (body.startsWith("\xEF\xBB\xBF")) throw Failure(QStringLiteral("The service's reply starts with a byte-order mark"));
    // The decoded text is discarded: the decoder only tells whether the whole body is valid UTF-8,
    // and parse then reads the original bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError()) throw Failure(QStringLiteral("The service's reply is not UTF-8 text"));
    kit::Result<kit::json::Value> r = kit::json::parse(body);
    if (!r) throw Failure(QStringLiteral("The service's reply is not JSON: ") + r.error());
    return std::move(r).value();
}

// A body that is not a JSON object with a text "reason" gives "", which makes fetch_forecast
// rethrow the original status failure.
QString refusal_reason(const QByteArray& body) {
    const kit::Result<kit::json::Value> j = kit::json::parse(body);
    if (!j || !j->is_object()) return QString();
    auto it = j->find("reason");
    if (it == j->end() || !it->is_string()) return QString();
    return QString::fromStdString(it->get<std::string>()).simplified();
}

// Only http::StatusFailure is caught; any other exception from http::get, and any Failure from
// decode_reply, reaches the caller unchanged.
kit::json::Value fetch_forecast(const QString& base, const QString& lat, const QString& lon, int timeout_ms) {
    QByteArray body;
    try {
        body = http::get(forecast_url(base, lat, lon), timeout_ms, FORECAST_MAX_BYTES);
    } catch (const http::StatusFailure& f) {
        // The service says what it refused (a latitude out of range, say): that, not the bare status.
        const QString reason = refusal_reason(f.body());
        if (reason.isEmpty()) throw;
        throw Failure(QStringLiteral("Error %1: %2").arg(f.status()).arg(reason));
    }
    return decode_reply(body);
}

// A missing figure becomes DASH while its labels and units stay, as in "— km/h".
QString fnum(std::optional<double> x, int digits) {
    if (!x) return DASH;
    return kit::text::qfixed(*x, digits);
}

// An absent, null or otherwise falsy value means metric; a truthy non-text value is a Failure.
// Text is trimmed and lower-cased first, so " Imperial" counts.
bool is_imperial(const kit::json::Value& units) {
    if (!truth(units)) return false;
    if (!units.is_string()) throw Failure(QStringLiteral("units is not text"));
    return QString::fromStdString(units.get<std::string>()).trimmed().toLower().startsWith(QStringLiteral("imp"));
}

RowSettings row_settings(const Settings& cfg) {
    const CoordinateTexts at = stored_coordinates(cfg);
    return RowSettings{at.lat, at.lon, setting_text(cfg, Key::LastLocSource).trimmed(), setting(cfg, Key::Units)};
}

QString loc_row_text(const RowSettings& s) { return s.lat + QStringLiteral(", ") + s.lon; }

// Spread, dew risk and trend arrow are decided on the metric figures; converting the shown values
// afterwards never changes which label or arrow is chosen.
ConditionRows conditions_rows(const kit::json::Value& j, const RowSettings& s, const QDateTime& now_utc) {
    if (!j.is_object()) throw Failure(QStringLiteral("reply is not a JSON object"));
    const kit::json::Value empty_object = kit::json::Value::object();
    const kit::json::Value empty_list = kit::json::Value::array();
    const kit::json::Value& cur = member_or_empty(j, "current", "current", empty_object);
    const std::optional<double> temp = current_value(cur, "temperature_2m", TEMPERATURE_RANGE_C);
    const std::optional<double> rh = current_value(cur, "relative_humidity_2m", PERCENT_RANGE);
    const std::optional<double> dew = current_value(cur, "dew_point_2m", TEMPERATURE_RANGE_C);
    const std::optional<double> p_msl = current_value(cur, "pressure_msl", SEA_LEVEL_PRESSURE_RANGE_HPA);
    const std::optional<double> p_sfc = current_value(cur, "surface_pressure", SURFACE_PRESSURE_RANGE_HPA);
    const std::optional<double> cloud = current_value(cur, "cloud_cover", PERCENT_RANGE);
    const std::optional<double> wind = current_value(cur, "wind_speed_10m", WIND_RANGE_KMH);
    const std::optional<double> wdir = current_value(cur, "wind_direction_10m", DIRECTION_RANGE_DEG);
    auto wcode_it = cur.find("weather_code");
    const kit::json::Value& hourly = member_or_empty(j, "hourly", "hourly", empty_object);
    // A missing or falsy hourly block gives an empty object, so its pressure list is then the
    // empty list and no trend is shown.
    const kit::json::Value& h_p = member_or_empty(hourly, "pressure_msl", "hourly pressure_msl", empty_list);

    // The arrow shows only a trend that is known: none without two sea-level pressures 3 h apart.
    std::optional<double> trend_delta;
    QString arrow;
    // Takes the last entry and the one three before it: with eight hourly values, indices 7 and 4.
    // If either is missing or out of range, the arrow and the delta both stay empty.
    if (h_p.size() >= 4) {
        const std::optional<double> p_now = reply_figure(h_p[h_p.size() - 1], SEA_LEVEL_PRESSURE_RANGE_HPA);
        const std::optional<double> p_prev = reply_figure(h_p[h_p.size() - 4], SEA_LEVEL_PRESSURE_RANGE_HPA);
        if (p_now && p_prev) {
            trend_delta = *p_now - *p_prev;
            arrow = pressure_trend_arrow(*trend_delta);
        }
    }

    const LocalRows local = local_rows(s, reply_zone(j, now_utc), now_utc);

    QString cond = DASH;
    // A code that is a number but no finite one is a code the table does not list.
    const bool wcode_infinite = wcode_it != cur.end() && wcode_it->is_number_float() && !std::isfinite(wcode_it->get<double>());
    // An absent or null code and a non-finite float leave the condition as DASH; any other value
    // must convert through to_int or the whole reply fails. A code the table lacks also shows
    // DASH.
    if (wcode_it != cur.end() && !wcode_it->is_null() && !wcode_infinite) {
        const std::optional<std::int64_t> code = to_int(*wcode_it);
        if (!code)
            throw Failure(QStringLiteral("weather code is not a number: %1").arg(value_text(*wcode_it)));
        cond = weather_text(*code).value_or(DASH);
    }

    std::optional<double> spread;
    QString risk = DASH;
    // Spread and risk need both temperatures inside their range: 12.0 and 9.5 give a spread of 2.5
    // and "MED"; otherwise both show DASH.
    if (temp && dew) {
        spread = *temp - *dew;
        risk = dew_risk_label(*temp, *dew);
    }
    ConditionRows rows;
    rows.time = local.time;
    rows.loc = loc_row_text(s);

    const bool imp = is_imperial(s.units);
    const QString t_unit = imp ? QStringLiteral("\u00b0F") : QStringLiteral("\u00b0C");
    const QString w_unit = imp ? QStringLiteral("mph") : QStringLiteral("km/h");
    const QString p_unit = imp ? QStringLiteral("inHg") : QStringLiteral("hPa");
    // Imperial pressures get two decimals because one inHg is about 34 hPa: 1013.2 hPa becomes
    // 29.92 inHg.
    const int p_digits = imp ? 2 : 1;
    const int td_digits = imp ? 2 : 1;
    auto conv = [](std::optional<double> v, double (*f)(double)) -> std::optional<double> {
        if (!v) return std::nullopt;
        return f(*v);
    };
    const std::optional<double> temp_show = imp ? conv(temp, c_to_f) : temp;
    const std::optional<double> dew_show = imp ? conv(dew, c_to_f) : dew;
    // A spread is a difference, so it scales by 9/5 with no +32 offset: 2.5 °C becomes 4.5 °F.
    const std::optional<double> spread_show = (imp && spread) ? std::optional<double>(*spread * 9.0 / 5.0) : spread;
    const std::optional<double> wind_show = imp ? conv(wind, kmh_to_mph) : wind;
    const std::optional<double> p_msl_show = imp ? conv(p_msl, hpa_to_inhg) : p_msl;
    const std::optional<double> p_sfc_show = imp ? conv(p_sfc, hpa_to_inhg) : p_sfc;
    // The delta is converted after the arrow was chosen on hPa, so imperial rows show the inHg
    // change beside an arrow decided in hPa.
    const std::optional<double> td_show = imp ? conv(trend_delta, hpa_to_inhg) : trend_delta;

    rows.sky = cond + QStringLiteral(" | Temp ") + fnum(temp_show, 1) + t_unit + QStringLiteral(" | Cloud ") +
               fnum(cloud, 0) + '%';
    rows.dew = QStringLiteral("Dew ") + fnum(dew_show, 1) + t_unit + QStringLiteral(" | RH ") + fnum(rh, 0) +
               QStringLiteral("% | Spread ") + fnum(spread_show, 1) + t_unit + QStringLiteral(" | ") + risk;
    // The pressure row grows only with what is known: "1013.2 hPa ↑ (+1.3/3h) | Sfc 950.0 hPa",
    // with no arrow or delta without a trend and no Sfc part without a surface pressure.
    rows.pres = fnum(p_msl_show, p_digits) + ' ' + p_unit;
    if (!arrow.isEmpty()) rows.pres += ' ' + arrow;
    if (td_show) rows.pres += QStringLiteral(" (") + signed_fixed(*td_show, td_digits) + QStringLiteral("/3h)");
    if (p_sfc_show) rows.pres += QStringLiteral(" | Sfc ") + kit::text::qfixed(*p_sfc_show, p_digits) + ' ' + p_unit;
    rows.wind = fnum(wind_show, 0) + ' ' + w_unit + QStringLiteral(" @ ") + fnum(wdir, 0) + QStringLiteral("\u00b0");
    rows.sun = local.sun;
    rows.moon = local.moon;
    return rows;
}

SiteZone computer_zone(const QDateTime& now_utc) {
    return SiteZone{QStringLiteral("local"), site_time_zone(QVariant(), now_utc)};
}

// An absent or null "timezone" falls back to the computer's zone. The offset is passed only when
// utc_offset_seconds is an integer that fits in an int; a float or larger value is ignored.
SiteZone reply_zone(const kit::json::Value& j, const QDateTime& now_utc) {
    if (!j.is_object()) throw Failure(QStringLiteral("reply is not a JSON object"));
    const auto named = j.find("timezone");
    if (named == j.end() || named->is_null()) return computer_zone(now_utc);
    const QString name = text_member(j, "timezone", QString(), ZONE_NAME_MAX_CHARS);
    std::optional<int> offset;
    auto it = j.find("utc_offset_seconds");
    if (it != j.end() && it->is_number_integer()) {
        const std::int64_t seconds = it->get<std::int64_t>();
        if (seconds >= std::numeric_limits<int>::min() && seconds <= std::numeric_limits<int>::max()) offset = int(seconds);
    }
    return SiteZone{name, site_time_zone(QVariant(name), now_utc, offset)};
}

// When calc_sun_moon_times gives nothing, the sun line and the moon's rise and set read "Rise — |
// Set —"; phase, illumination and age need only the instant and are still shown.
LocalRows local_rows(const RowSettings& s, const SiteZone& zone, const QDateTime& now_utc) {
    const MoonPhase moon = moon_phase(now_utc);
    const std::optional<SunMoonTimes> astro = calc_sun_moon_times(QVariant(s.lat), QVariant(s.lon), zone.zone, now_utc);
    QString sun_line = QStringLiteral("Rise ") + DASH + QStringLiteral(" | Set ") + DASH;
    QString moon_events = sun_line;
    if (astro) {
        sun_line = QStringLiteral("Rise ") + astro->sunrise + QStringLiteral(" | Set ") + astro->sunset;
        moon_events = QStringLiteral("Rise ") + astro->moonrise + QStringLiteral(" | Set ") + astro->moonset;
    }
    LocalRows rows;
    rows.time = site_time_text(s, zone, now_utc);
    rows.sun = sun_line;
    rows.moon = moon.phase_name + QStringLiteral(" | ") + QString::number(moon.illum_pct) + QStringLiteral("% | ") +
                kit::text::qfixed(moon.age_days, 1) + QStringLiteral("d | ") + moon_events;
    return rows;
}

QString site_time_text(const RowSettings& s, const SiteZone& zone, const QDateTime& now_utc) {
    // The settings file keeps the platform source under its old tag "WinRT"; the row names the
    // desktop's location service that answers on Linux.
    const QString shown_source =
        s.last_loc_source == QLatin1String("WinRT") ? QStringLiteral("GeoClue") : s.last_loc_source;
    // An empty source gives no bracketed tag at all.
    const QString loc_tag = shown_source.isEmpty() ? QString() : QStringLiteral(" [") + shown_source + ']';
    // The C locale keeps the digits and layout the same whatever the user's locale.
    return QLocale::c().toString(now_utc.toTimeZone(zone.zone), QStringLiteral("yyyy-MM-dd'T'HH:mm")) +
           QStringLiteral(" (") + zone.name + ')' + loc_tag;
}

// Compares calendar dates in `zone`, not in UTC, so figures from late yesterday at the site get
// their date even when UTC says today; the C locale gives English month abbreviations.
QString figures_time(const QDateTime& at, const QTimeZone& zone, const QDateTime& now_utc) {
    const QDateTime there = at.toTimeZone(zone);
    const bool today = there.date() == now_utc.toTimeZone(zone).date();
    return QLocale::c().toString(there, today ? QStringLiteral("HH:mm") : QStringLiteral("d MMM HH:mm"));
}

}  // namespace vondrel
