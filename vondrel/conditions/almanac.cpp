#include "almanac.h"

#include "row_texts.h"

#include "text/number_text.h"

#include <libnova/dynamical_time.h>
#include <libnova/lunar.h>
#include <libnova/nutation.h>
#include <libnova/precession.h>
#include <libnova/sidereal_time.h>
#include <libnova/solar.h>

#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace vondrel {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;
constexpr double EARTH_RADIUS_KM = 6378.137;          // equatorial
constexpr double EARTH_POLAR_RATIO = 0.99664719;      // polar / equatorial radius
constexpr double AU_KM = 149597870.7;
// The moon's limb as PyEphem takes it (the mean radius is 1737.4 km): on a grazing day the 1.4" between
// the two decide whether the moon rises at all, and the reference times are PyEphem's.
constexpr double MOON_RADIUS_KM = 1740.0;
constexpr double SUN_RADIUS_KM = 695990.0;            // 959.63" seen from one astronomical unit
constexpr double REFRACTION_DEG = 34.0 / 60.0;        // standard refraction at the horizon
constexpr double J2000_OBLIQUITY_DEG = 23.4392911;
constexpr double ABERRATION_ARCSEC = 20.4898;
constexpr double UNIX_EPOCH_JD = 2440587.5;
// QTimeZone takes fixed offsets of up to 14 hours either way, as far as the zones of the world go.
constexpr int MAX_UTC_OFFSET_S = 14 * 3600;
constexpr double MS_PER_DAY = 86400000.0;
constexpr double SCAN_STEP_DAYS = 1.0 / 24.0;
constexpr double TOLERANCE_DAYS = 0.1 / 86400.0;
constexpr double TURNING_TOLERANCE_DAYS = 5.0 / 86400.0;
// How near the horizon an hourly parabola's turning point must come to be looked at exactly: the
// parabola is within a few hundredths of a degree of the true altitude.
constexpr double GRAZING_MARGIN_DEG = 0.25;
constexpr double LONGEST_SPAN_DAYS = 4.0;
// Exact positions a span gets: one more than its number of started 7-hour steps for the moon (five
// for a day of 23 to 26 hours and the scan step beyond either end), of 14-hour steps for the sun
// (three).
constexpr double MOON_NODE_SPACING_DAYS = 7.0 / 24.0;
constexpr double SUN_NODE_SPACING_DAYS = 14.0 / 24.0;
// Terms of the lunar series below this size are left out: over twenty times faster than the full series,
// and the positions stay within 0.7" of it (about 0.1 s in a rise or set time).
constexpr double MOON_SERIES_CUT = 1e-7;

enum class Body { Sun, Moon };

double to_jd(const QDateTime& t) { return UNIX_EPOCH_JD + double(t.toMSecsSinceEpoch()) / MS_PER_DAY; }

// Cut (not rounded) to the millisecond, so a time is never shown in a minute it has not reached.
QDateTime from_jd(double jd) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor((jd - UNIX_EPOCH_JD) * MS_PER_DAY)),
                                          QTimeZone::utc());
}

// Geocentric equatorial position, rectangular, in Earth radii (x towards the equinox).
struct Vec {
    double x;
    double y;
    double z;
};

Vec rotate_x(const Vec& v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}

Vec rotate_z(const Vec& v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

// TT - UT in seconds. Measured values up to 2025 (linear in between); from there a smooth path that
// starts as flat as the Earth's rotation has run in recent years and meets the long-term parabola of
// Morrison and Stephenson, as fitted by Espenak and Meeus, in 2050 (93 s); libnova's own estimate
// before 1950.
constexpr double DELTA_T_FIRST_YEAR = 1950.0;
constexpr std::array DELTA_T_TABLE{
    std::pair{1950.0, 29.15}, std::pair{1955.0, 31.07}, std::pair{1960.0, 33.15}, std::pair{1965.0, 35.73},
    std::pair{1970.0, 40.18}, std::pair{1975.0, 45.48}, std::pair{1980.0, 50.54}, std::pair{1985.0, 54.34},
    std::pair{1990.0, 56.86}, std::pair{1995.0, 60.78}, std::pair{2000.0, 63.83}, std::pair{2005.0, 64.69},
    std::pair{2010.0, 66.07}, std::pair{2015.0, 67.64}, std::pair{2016.0, 68.10}, std::pair{2017.0, 68.59},
    std::pair{2018.0, 68.97}, std::pair{2019.0, 69.22}, std::pair{2020.0, 69.36}, std::pair{2021.0, 69.36},
    std::pair{2022.0, 69.29}, std::pair{2023.0, 69.20}, std::pair{2024.0, 69.18}, std::pair{2025.0, 69.14},
};
constexpr double DELTA_T_JOIN_YEAR = 2050.0;

// Espenak and Meeus: the parabola -20 + 32 u^2 (u in centuries from 1820), and from 2050 to 2150 the
// same bent to meet the values of today.
double long_term_delta_t(double year) {
    const double u = (year - 1820.0) / 100.0;
    return -20.0 + 32.0 * u * u - (year < 2150.0 ? 0.5628 * (2150.0 - year) : 0.0);
}

double delta_t_seconds(double jd) {
    const double year = 2000.0 + (jd - 2451544.5) / 365.2425;
    if (year < DELTA_T_FIRST_YEAR) return ln_get_dynamical_time_diff(jd);
    const auto& [last_year, last_value] = DELTA_T_TABLE.back();
    if (year >= DELTA_T_JOIN_YEAR) return long_term_delta_t(year);
    if (year >= last_year) {
        // Cubic Hermite from the last measured value (slope 0) to the parabola (its value and slope).
        const double h = DELTA_T_JOIN_YEAR - last_year;
        const double s = (year - last_year) / h;
        const double end = long_term_delta_t(DELTA_T_JOIN_YEAR);
        const double end_slope = 0.64 * (DELTA_T_JOIN_YEAR - 1820.0) / 100.0 + 0.5628;
        return (2 * s * s * s - 3 * s * s + 1) * last_value + (-2 * s * s * s + 3 * s * s) * end +
               (s * s * s - s * s) * h * end_slope;
    }
    const auto next = std::find_if(DELTA_T_TABLE.begin(), DELTA_T_TABLE.end(),
                                   [&](const auto& entry) { return entry.first > year; });
    const auto& [y0, v0] = *(next - 1);
    const auto& [y1, v1] = *next;
    return v0 + (v1 - v0) * (year - y0) / (y1 - y0);
}

double dynamical(double jd) { return jd + delta_t_seconds(jd) / 86400.0; }

// From the ecliptic and equinox of J2000 to the true equator and equinox of date: the J2000 obliquity,
// precession (libnova), then nutation in longitude and obliquity, which the apparent sidereal time
// of the horizon test already holds.
Vec apparent_of_date(const Vec& ecliptic_j2000, double jde) {
    const Vec eq = rotate_x(ecliptic_j2000, J2000_OBLIQUITY_DEG * DEG);
    const double distance = std::sqrt(eq.x * eq.x + eq.y * eq.y + eq.z * eq.z);
    ln_equ_posn mean{std::atan2(eq.y, eq.x) / DEG, std::asin(eq.z / distance) / DEG};
    ln_equ_posn date{};
    ln_get_equ_prec(&mean, jde, &date);
    const double ra = date.ra * DEG;
    const double dec = date.dec * DEG;
    const Vec mean_of_date{distance * std::cos(dec) * std::cos(ra), distance * std::cos(dec) * std::sin(ra),
                           distance * std::sin(dec)};
    ln_nutation nutation{};
    ln_get_nutation(jde, &nutation);
    const double mean_obliquity = nutation.ecliptic * DEG;
    const Vec ecliptic = rotate_z(rotate_x(mean_of_date, -mean_obliquity), nutation.longitude * DEG);
    return rotate_x(ecliptic, mean_obliquity + nutation.obliquity * DEG);
}

Vec from_spherical(double lng_deg, double lat_deg, double distance) {
    return {distance * std::cos(lat_deg * DEG) * std::cos(lng_deg * DEG),
            distance * std::cos(lat_deg * DEG) * std::sin(lng_deg * DEG), distance * std::sin(lat_deg * DEG)};
}

// libnova's geometric sun (VSOP87) is referred to the ecliptic of J2000; the apparent sun lags it by
// the annual aberration, 20.4898" at one astronomical unit.
Vec sun_position(double jd) {
    const double jde = dynamical(jd);
    ln_helio_posn geometric{};
    ln_get_solar_geom_coords(jde, &geometric);
    const double longitude = geometric.L - ABERRATION_ARCSEC / 3600.0 / geometric.R;
    return apparent_of_date(from_spherical(longitude, geometric.B, geometric.R * AU_KM / EARTH_RADIUS_KM), jde);
}

// libnova's moon (ELP 2000-82B) is referred to the ecliptic of J2000; its aberration (under 1")
// is left out.
Vec moon_position(double jd) {
    const double jde = dynamical(jd);
    ln_rect_posn r{};
    ln_get_lunar_geo_posn(jde, &r, MOON_SERIES_CUT);
    return apparent_of_date({r.X / EARTH_RADIUS_KM, r.Y / EARTH_RADIUS_KM, r.Z / EARTH_RADIUS_KM}, jde);
}

// A body's position over [jd0, jd1] (UT) from a few exact positions: the polynomial through them at
// the Chebyshev points of the span, evaluated in barycentric form. Both bodies move smoothly over a
// day, so a handful of points gives their positions to well under an arcsecond, and the scan and the
// refinement need no further calls into the theories.
class Track {
public:
    Track(Vec (*position)(double jd), double jd0, double jd1, double node_spacing_days) {
        const int n = std::max(2, static_cast<int>(std::ceil((jd1 - jd0) / node_spacing_days)));
        for (int j = 0; j <= n; ++j) {
            const double x = std::cos(std::numbers::pi * j / n);
            t_.push_back(j == 0 ? jd1 : j == n ? jd0 : 0.5 * (jd0 + jd1) + 0.5 * (jd1 - jd0) * x);
            p_.push_back(position(t_.back()));
            w_.push_back((j % 2 == 0 ? 1.0 : -1.0) * (j == 0 || j == n ? 0.5 : 1.0));
        }
    }

    Vec at(double jd) const {
        Vec sum{0.0, 0.0, 0.0};
        double norm = 0.0;
        for (std::size_t j = 0; j < t_.size(); ++j) {
            if (jd == t_[j]) return p_[j];
            const double c = w_[j] / (jd - t_[j]);
            sum.x += c * p_[j].x;
            sum.y += c * p_[j].y;
            sum.z += c * p_[j].z;
            norm += c;
        }
        return {sum.x / norm, sum.y / norm, sum.z / norm};
    }

private:
    std::vector<double> t_;
    std::vector<Vec> p_;
    std::vector<double> w_;
};

// An observer at sea level: geodetic latitude for the zenith, geocentric position for the parallax.
struct Site {
    double lon_deg;
    double sin_lat;
    double cos_lat;
    double rho_sin;  // rho sin(phi'), Earth radii
    double rho_cos;  // rho cos(phi')
};

Site make_site(double lat, double lon) {
    const double phi = lat * DEG;
    const double u = std::atan(EARTH_POLAR_RATIO * std::tan(phi));
    return {lon, std::sin(phi), std::cos(phi), EARTH_POLAR_RATIO * std::sin(u), std::cos(u)};
}

// Topocentric altitude of the body's centre minus the altitude at which its upper limb touches the
// refracted horizon, in degrees: positive while the body is up.
double above_horizon(double radius_km, const Track& track, const Site& site, double jd) {
    const Vec p = track.at(jd);
    const double theta = (ln_get_apparent_sidereal_time(jd) * 15.0 + site.lon_deg) * DEG;
    const double ct = std::cos(theta);
    const double st = std::sin(theta);
    const double dx = p.x - site.rho_cos * ct;
    const double dy = p.y - site.rho_cos * st;
    const double dz = p.z - site.rho_sin;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double up = (dx * site.cos_lat * ct + dy * site.cos_lat * st + dz * site.sin_lat) / d;
    const double altitude = std::asin(std::clamp(up, -1.0, 1.0)) / DEG;
    return altitude + REFRACTION_DEG + std::asin(radius_km / EARTH_RADIUS_KM / d) / DEG;
}

struct Crossing {
    double jd;
    bool rising;
};

// One horizon crossing inside [a, b], where the body is up at exactly one end (regula falsi with
// the Illinois step).
template <typename F>
double refine(const F& f, double a, double fa, double b, double fb) {
    int kept = 0;  // which end stayed last time: -1 a, +1 b
    for (int i = 0; i < 100 && b - a > TOLERANCE_DAYS; ++i) {
        double c = (a * fb - b * fa) / (fb - fa);
        if (!(c > a && c < b)) c = 0.5 * (a + b);
        const double fc = f(c);
        if ((fc > 0.0) == (fb > 0.0)) {
            b = c;
            fb = fc;
            if (kept == -1) fa *= 0.5;
            kept = -1;
        } else {
            a = c;
            fa = fc;
            if (kept == +1) fb *= 0.5;
            kept = +1;
        }
    }
    return 0.5 * (a + b);
}

// The extreme of f in [a, b] (its highest point when `highest`, else its lowest) by golden section,
// to a few seconds: near a turning point the altitude hardly changes, so that is ample.
template <typename F>
std::pair<double, double> turning_point(const F& f, double a, double b, bool highest) {
    constexpr double g = 0.6180339887498949;
    const double sign = highest ? 1.0 : -1.0;
    double c = b - g * (b - a);
    double d = a + g * (b - a);
    double fc = sign * f(c);
    double fd = sign * f(d);
    while (b - a > TURNING_TOLERANCE_DAYS) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = sign * f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = sign * f(d);
        }
    }
    return fc > fd ? std::pair{c, sign * fc} : std::pair{d, sign * fd};
}

// All horizon crossings near [jd0, jd1]: the altitude is sampled hourly from one step before jd0 to
// one step after jd1; a change of side between two samples holds one crossing. Where three samples
// on one side turn (the body culminates between them) and their parabola comes near the horizon,
// the turning point is found exactly: if it lies across the horizon, the body has just touched the
// other side (a grazing pass, even one of seconds) and the two crossings on either side are refined.
template <typename F>
std::vector<Crossing> crossings(const F& f, double jd0, double jd1) {
    const int n = std::max(2, static_cast<int>(std::ceil((jd1 - jd0) / SCAN_STEP_DAYS - 1e-9)));
    const double step = (jd1 - jd0) / n;
    std::vector<double> t(n + 3);
    std::vector<double> v(n + 3);
    for (int i = 0; i <= n + 2; ++i) {
        t[i] = i == n + 1 ? jd1 : jd0 + (i - 1) * step;
        v[i] = f(t[i]);
    }
    std::vector<Crossing> out;
    for (int i = 0; i <= n + 1; ++i) {
        if ((v[i] > 0.0) != (v[i + 1] > 0.0)) out.push_back({refine(f, t[i], v[i], t[i + 1], v[i + 1]), v[i + 1] > 0.0});
    }
    for (int i = 1; i <= n + 1; ++i) {
        const bool side = v[i] > 0.0;
        if ((v[i - 1] > 0.0) != side || (v[i + 1] > 0.0) != side) continue;
        if ((v[i] - v[i - 1]) * (v[i + 1] - v[i]) > 0.0) continue;  // no turn here
        const double a = 0.5 * (v[i + 1] + v[i - 1]) - v[i];
        const double b = 0.5 * (v[i + 1] - v[i - 1]);
        const double extreme = a == 0.0 ? v[i] : v[i] - b * b / (4.0 * a);
        if ((extreme > 0.0) == side && std::fabs(extreme) > GRAZING_MARGIN_DEG) continue;
        const auto [tv, fv] = turning_point(f, t[i - 1], t[i + 1], !side);
        if ((fv > 0.0) == side) continue;
        out.push_back({refine(f, t[i - 1], v[i - 1], tv, fv), !side});
        out.push_back({refine(f, tv, fv, t[i + 1], v[i + 1]), side});
    }
    std::sort(out.begin(), out.end(), [](const Crossing& l, const Crossing& r) { return l.jd < r.jd; });
    return out;
}

struct RiseSet {
    std::optional<QDateTime> rise;
    std::optional<QDateTime> set;
};

RiseSet rise_set_between(Body body, const Site& site, double jd0, double jd1) {
    // The track reaches one scan step beyond either end of the day.
    const double t0 = jd0 - SCAN_STEP_DAYS;
    const double t1 = jd1 + SCAN_STEP_DAYS;
    const Track track = body == Body::Sun ? Track(sun_position, t0, t1, SUN_NODE_SPACING_DAYS)
                                          : Track(moon_position, t0, t1, MOON_NODE_SPACING_DAYS);
    const double radius_km = body == Body::Sun ? SUN_RADIUS_KM : MOON_RADIUS_KM;
    const auto f = [&](double jd) { return above_horizon(radius_km, track, site, jd); };
    RiseSet out;
    for (const Crossing& c : crossings(f, jd0, jd1)) {
        if (c.jd < jd0 || c.jd >= jd1) continue;
        auto& slot = c.rising ? out.rise : out.set;
        if (!slot) slot = from_jd(c.jd);
    }
    return out;
}

std::optional<double> coordinate(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QString:
        return kit::text::parse_number(v.toString());
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

QString fmt(const std::optional<QDateTime>& dt, const QTimeZone& zone) {
    if (!dt) return DASH;
    const QTime t = dt->toTimeZone(zone).time();
    return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// A zone name as the database writes them: segments of letters, digits, "_", "+" and "-", joined by
// single "/" (one segment alone, as in "GMT" or "UTC", included), at most 64 characters in all. Only
// such a name reaches QTimeZone, which in Qt 6.4 opens the file the name makes under the database's
// folder: with no "." and no empty segment, that file can only be inside it.
bool is_zone_name(const QString& name) {
    if (name.size() > ZONE_NAME_MAX_CHARS) return false;
    bool segment_empty = true;
    for (const QChar c : name) {
        if (c == QLatin1Char('/')) {
            if (segment_empty) return false;
            segment_empty = true;
            continue;
        }
        const bool allowed = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                             (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                             c == QLatin1Char('+') || c == QLatin1Char('-');
        if (!allowed) return false;
        segment_empty = false;
    }
    return !segment_empty;
}


// Whether the zone database has a zone of that name. QTimeZone reads any other name as a rule of
// the TZ variable's form, where a word of letters alone ("Mars", "local") is a zone at UTC: so a
// name must be a file in one of the folders Qt reads the database from.
bool in_zone_database(const QString& name) {
    for (const char* folder : {"/usr/share/zoneinfo/", "/usr/lib/zoneinfo/"})
        if (QFileInfo(QLatin1String(folder) + name).isFile()) return true;
    return false;
}

// The first instant of a local date. Where the clocks go back across midnight (from 01:00 to 00:00),
// midnight comes twice and the date begins at the first of them, while QDate::startOfDay takes the
// second; where midnight is skipped, the date begins where startOfDay puts it, at the end of the gap.
QDateTime start_of_local_date(QDate date, const QTimeZone& zone) {
    const QDateTime found = date.startOfDay(zone);
    if (!found.isValid()) return found;
    // Each offset in force around that midnight names one instant that may show it on the clock.
    QList<int> offsets{zone.offsetFromUtc(found.addDays(-1)), zone.offsetFromUtc(found)};
    for (const QTimeZone::OffsetData& change : zone.transitions(found.addDays(-1), found.addDays(1)))
        offsets.append(change.offsetFromUtc);
    const QDateTime midnight_as_utc(date, QTime(0, 0), QTimeZone::utc());
    QDateTime first = found;
    for (const int offset : offsets) {
        const QDateTime t = midnight_as_utc.addSecs(-offset);
        if (t < first && zone.offsetFromUtc(t) == offset) first = t;
    }
    return first;
}

}  // namespace

SunMoonEvents sun_moon_events(double lat, double lon, const QTimeZone& zone, QDate local_date) {
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0) return {};
    const QDateTime start = start_of_local_date(local_date, zone);
    const QDateTime end = start_of_local_date(local_date.addDays(1), zone);
    if (!start.isValid() || !end.isValid()) return {};
    const double jd0 = to_jd(start);
    const double jd1 = to_jd(end);
    if (!(jd1 > jd0) || jd1 - jd0 > LONGEST_SPAN_DAYS) return {};
    const Site site = make_site(lat, lon);
    const RiseSet sun = rise_set_between(Body::Sun, site, jd0, jd1);
    const RiseSet moon = rise_set_between(Body::Moon, site, jd0, jd1);
    return {sun.rise, sun.set, moon.rise, moon.set};
}

QTimeZone site_time_zone(const QVariant& tz_name, const QDateTime& now_utc, std::optional<int> utc_offset_s) {
    if (tz_name.typeId() == QMetaType::QString) {
        const QString name = tz_name.toString();
        if (is_zone_name(name) && in_zone_database(name)) {
            QTimeZone zone(name.toLatin1());
            if (zone.isValid()) return zone;
        }
    }
    if (utc_offset_s && *utc_offset_s >= -MAX_UTC_OFFSET_S && *utc_offset_s <= MAX_UTC_OFFSET_S) return QTimeZone(*utc_offset_s);
    return QTimeZone(now_utc.toLocalTime().offsetFromUtc());
}

QDateTime next_local_midnight(const QDateTime& now_utc, const QTimeZone& zone) {
    return start_of_local_date(now_utc.toTimeZone(zone).date().addDays(1), zone);
}

std::optional<SunMoonTimes> calc_sun_moon_times(const QVariant& lat, const QVariant& lon, const QVariant& tz_name,
                                                const QDateTime& now_utc) {
    return calc_sun_moon_times(lat, lon, site_time_zone(tz_name, now_utc), now_utc);
}

std::optional<SunMoonTimes> calc_sun_moon_times(const QVariant& lat, const QVariant& lon, const QTimeZone& zone,
                                                const QDateTime& now_utc) {
    if (!ALMANAC_OK) return std::nullopt;
    const std::optional<double> la = coordinate(lat);
    const std::optional<double> lo = coordinate(lon);
    if (!la || !lo) return std::nullopt;
    const QDate local_date = now_utc.toTimeZone(zone).date();
    const SunMoonEvents e = sun_moon_events(*la, *lo, zone, local_date);
    return SunMoonTimes{fmt(e.sunrise, zone), fmt(e.sunset, zone), fmt(e.moonrise, zone), fmt(e.moonset, zone)};
}

}  // namespace vondrel
