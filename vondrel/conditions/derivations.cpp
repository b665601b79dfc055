/*
 * Pure computations behind the conditions rows: number reading, calendar and moon arithmetic,
 * label thresholds, unit factors and the weather-code lookup. moon_phase builds on julian_day, and
 * both labels decide on shown_difference so their thresholds match the one-decimal text the rows
 * show.
 */
#include "derivations.h"

#include "text/floor_math.h"
#include "text/number_text.h"

#include <cmath>
#include <numbers>

namespace vondrel {

// A text is read with kit::text::parse_number; JSON null, booleans, lists, objects and unreadable
// text all fall to `default_value`.
std::optional<double> safe_float(const kit::json::Value& x, std::optional<double> default_value) {
    if (x.is_number()) return x.get<double>();
    if (x.is_string()) {
        const auto& utf8 = x.get_ref<const std::string&>();
        if (auto v = kit::text::parse_number(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())))) return *v;
    }
    return default_value;
}

double julian_day(const QDateTime& dt_utc) {
    const QDateTime u = dt_utc.toUTC();
    const QDate date = u.date();
    const QTime time = u.time();

    // QDate counts 1 BC as year -1; the formula wants astronomical years (1 BC is year 0).
    std::int64_t y = date.year() < 0 ? date.year() + 1 : date.year();
    std::int64_t m = date.month();
    const double d = date.day() + (time.hour() + (time.minute() + time.second() / 60.0) / 60.0) / 24.0;
    // January and February count as months 13 and 14 of the year before, so the leap day falls at
    // the end of the counted year.
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    const std::int64_t a = kit::text::floor_div(y, std::int64_t{100});
    const std::int64_t b = (2 - a) + kit::text::floor_div(a, std::int64_t{4});
    const auto whole = static_cast<std::int64_t>(std::trunc(365.25 * double(y + 4716))) +
                       static_cast<std::int64_t>(std::trunc(30.6001 * double(m + 1)));
    // Worked example: 2000-01-01 12:00 UTC gives y=1999, m=13, d=1.5, a=19, b=-13 and
    // whole=2452653+428, so 2453081+1.5-13-1524.5 = 2451545.0.
    return double(whole) + d + double(b) - 1524.5;
}

QString moon_phase_name(double f) {
    if (f < 0.03 || f > 0.97) return QStringLiteral("New Moon");
    if (f < 0.22) return QStringLiteral("Waxing Crescent");
    if (f < 0.28) return QStringLiteral("First Quarter");
    if (f < 0.47) return QStringLiteral("Waxing Gibbous");
    if (f < 0.53) return QStringLiteral("Full Moon");
    if (f < 0.72) return QStringLiteral("Waning Gibbous");
    if (f < 0.78) return QStringLiteral("Last Quarter");
    return QStringLiteral("Waning Crescent");
}

MoonPhase moon_phase(const QDateTime& now_utc) {
    const double jd = julian_day(now_utc);
    // floor_mod keeps the age in [0, SYNODIC_MONTH) for instants before the reference new moon
    // too.
    const double age = kit::text::floor_mod(jd - REFERENCE_NEW_MOON_JD, SYNODIC_MONTH);
    const double f = age / SYNODIC_MONTH;
    // Illumination follows the phase angle: f=0.25 gives 50 %, f=0.5 gives 100 %.
    const double illum = 0.5 * (1.0 - std::cos((2.0 * std::numbers::pi) * f));
    MoonPhase out;
    out.age_days = age;
    out.illum_pct = static_cast<int>(kit::text::round_half_even(illum * 100.0));
    out.phase_name = moon_phase_name(f);
    return out;
}

double shown_difference(double x) { return kit::text::round_to(x, 1); }

QString dew_risk_label(double temp_c, double dew_c) {
    // A raw spread of 0.96 shows as 1.0, so it is HIGH, not EXTREME.
    const double spread = shown_difference(temp_c - dew_c);
    if (spread < 1.0) return QStringLiteral("EXTREME");
    if (spread < 2.0) return QStringLiteral("HIGH");
    if (spread < 4.0) return QStringLiteral("MED");
    return QStringLiteral("LOW");
}

QString pressure_trend_arrow(double delta_hpa) {
    const double delta = shown_difference(delta_hpa);
    // A delta of 0.74 shows as 0.7 and stays steady; 0.76 shows as 0.8 and points up; NaN fails
    // both tests.
    if (delta > 0.7) return QStringLiteral("\u2191");
    if (delta < -0.7) return QStringLiteral("\u2193");
    return QStringLiteral("\u2192");
}

double c_to_f(double c) { return (c * 9.0) / 5.0 + 32.0; }

double kmh_to_mph(double kmh) { return kmh * 0.621371; }

double hpa_to_inhg(double hpa) { return hpa / 33.8638866667; }

std::optional<QString> weather_text(std::int64_t code) {
    for (const auto& row : WMO_WEATHER) {
        if (row.code == code) return QString::fromLatin1(row.text);
    }
    return std::nullopt;
}

}  // namespace vondrel
