#include "almanac.h"

#include "text/number_text.h"

#include <libnova/dynamical_time.h>
#include <libnova/earth.h>
#include <libnova/lunar.h>
#include <libnova/precession.h>
#include <libnova/sidereal_time.h>
#include <libnova/solar.h>
#include <libnova/transform.h>

#include <QList>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vondrel {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;
constexpr double EARTH_RADIUS_KM = 6378.137;          // equatorial
constexpr double EARTH_POLAR_RATIO = 0.99664719;      // polar / equatorial radius
constexpr double AU_KM = 149597870.7;
constexpr double MOON_RADIUS_KM = 1737.4;
constexpr double REFRACTION_DEG = 34.0 / 60.0;        // standard refraction at the horizon
constexpr double SUN_CENTRE_HORIZON_DEG = -0.8333;    // refraction plus the mean semidiameter
constexpr double UNIX_EPOCH_JD = 2440587.5;
constexpr double MS_PER_DAY = 86400000.0;
constexpr double SCAN_STEP_DAYS = 1.0 / 24.0;
constexpr double TOLERANCE_DAYS = 0.1 / 86400.0;
constexpr double LONGEST_SPAN_DAYS = 4.0;
// Exact positions a span gets: one more than its number of started 6.5-hour steps for the moon (five
// for a day of 23 to 26 hours), of 13-hour steps for the sun (three).
constexpr double MOON_NODE_SPACING_DAYS = 6.5 / 24.0;
constexpr double SUN_NODE_SPACING_DAYS = 13.0 / 24.0;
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

// Geocentric equatorial position of date, rectangular, in Earth radii (x towards the equinox).
struct Vec {
    double x;
    double y;
    double z;
};

// libnova gives both bodies in the J2000 frame; the horizon needs the equinox of date.
Vec of_date(const ln_equ_posn& j2000, double jde, double distance) {
    ln_equ_posn mean = j2000;
    ln_equ_posn date{};
    ln_get_equ_prec(&mean, jde, &date);
    const double ra = date.ra * DEG;
    const double dec = date.dec * DEG;
    return {distance * std::cos(dec) * std::cos(ra), distance * std::cos(dec) * std::sin(ra),
            distance * std::sin(dec)};
}

double dynamical(double jd) { return jd + ln_get_dynamical_time_diff(jd) / 86400.0; }

Vec sun_position(double jd) {
    const double jde = dynamical(jd);
    ln_equ_posn pos{};
    ln_get_solar_equ_coords(jde, &pos);
    return of_date(pos, jde, ln_get_earth_solar_dist(jde) * AU_KM / EARTH_RADIUS_KM);
}

Vec moon_position(double jd) {
    const double jde = dynamical(jd);
    ln_rect_posn r{};
    ln_get_lunar_geo_posn(jde, &r, MOON_SERIES_CUT);
    ln_lnlat_posn ecl{};
    ecl.lng = std::atan2(r.Y, r.X) / DEG;
    if (ecl.lng < 0.0) ecl.lng += 360.0;
    ecl.lat = std::atan2(r.Z, std::hypot(r.X, r.Y)) / DEG;
    ln_equ_posn pos{};
    ln_get_equ_from_ecl(&ecl, jde, &pos);
    return of_date(pos, jde, std::sqrt(r.X * r.X + r.Y * r.Y + r.Z * r.Z) / EARTH_RADIUS_KM);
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
double above_horizon(Body body, const Track& track, const Site& site, double jd) {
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
    const double horizon = body == Body::Sun
                               ? SUN_CENTRE_HORIZON_DEG
                               : -(REFRACTION_DEG + std::asin(MOON_RADIUS_KM / EARTH_RADIUS_KM / d) / DEG);
    return altitude - horizon;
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

// All horizon crossings in [jd0, jd1]: the altitude is sampled hourly; a change of side between two
// samples holds one crossing; three samples on one side whose parabola dips across the horizon
// between them (a grazing pass) are split at the vertex into two.
template <typename F>
std::vector<Crossing> crossings(const F& f, double jd0, double jd1) {
    const int n = std::max(2, static_cast<int>(std::ceil((jd1 - jd0) / SCAN_STEP_DAYS - 1e-9)));
    const double step = (jd1 - jd0) / n;
    std::vector<double> t(n + 1);
    std::vector<double> v(n + 1);
    for (int i = 0; i <= n; ++i) {
        t[i] = i == n ? jd1 : jd0 + i * step;
        v[i] = f(t[i]);
    }
    std::vector<Crossing> out;
    for (int i = 0; i < n; ++i) {
        if ((v[i] > 0.0) != (v[i + 1] > 0.0)) out.push_back({refine(f, t[i], v[i], t[i + 1], v[i + 1]), v[i + 1] > 0.0});
    }
    for (int i = 1; i < n; ++i) {
        const bool side = v[i] > 0.0;
        if ((v[i - 1] > 0.0) != side || (v[i + 1] > 0.0) != side) continue;
        const double a = 0.5 * (v[i + 1] + v[i - 1]) - v[i];
        const double b = 0.5 * (v[i + 1] - v[i - 1]);
        if (a == 0.0) continue;
        const double x = -b / (2.0 * a);
        if (!(std::fabs(x) < 1.0) || ((v[i] - b * b / (4.0 * a)) > 0.0) == side) continue;
        const double tv = t[i] + x * step;
        const double fv = f(tv);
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
    const Track track = body == Body::Sun ? Track(sun_position, jd0, jd1, SUN_NODE_SPACING_DAYS)
                                          : Track(moon_position, jd0, jd1, MOON_NODE_SPACING_DAYS);
    const auto f = [&](double jd) { return above_horizon(body, track, site, jd); };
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
    if (!dt) return QStringLiteral("\u2014");
    const QTime t = dt->toTimeZone(zone).time();
    return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// The zone the times are given in: a name with "/" that the zone database lists, else the
// computer's UTC offset in force at `now_utc` (an offset only, without summer-time rules).
QTimeZone site_time_zone(const QVariant& tz_name, const QDateTime& now_utc) {
    if (tz_name.typeId() == QMetaType::QString) {
        const QString name = tz_name.toString();
        if (name.contains(QLatin1Char('/'))) {
            // Only names the zone database lists: anything else (a path, a typo) is no zone.
            const QByteArray id = name.toUtf8();
            const QList<QByteArray> known = QTimeZone::availableTimeZoneIds();
            if (std::find(known.begin(), known.end(), id) != known.end()) {
                QTimeZone zone(id);
                if (zone.isValid()) return zone;
            }
        }
    }
    return QTimeZone(now_utc.toLocalTime().offsetFromUtc());
}

}  // namespace

SunMoonEvents sun_moon_events(double lat, double lon, const QTimeZone& zone, QDate local_date) {
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0) return {};
    const QDateTime start = local_date.startOfDay(zone);
    const QDateTime end = local_date.addDays(1).startOfDay(zone);
    if (!start.isValid() || !end.isValid()) return {};
    const double jd0 = to_jd(start);
    const double jd1 = to_jd(end);
    if (!(jd1 > jd0) || jd1 - jd0 > LONGEST_SPAN_DAYS) return {};
    const Site site = make_site(lat, lon);
    const RiseSet sun = rise_set_between(Body::Sun, site, jd0, jd1);
    const RiseSet moon = rise_set_between(Body::Moon, site, jd0, jd1);
    return {sun.rise, sun.set, moon.rise, moon.set};
}

std::optional<SunMoonTimes> calc_sun_moon_times(const QVariant& lat, const QVariant& lon, const QVariant& tz_name,
                                                const QDateTime& now_utc) {
    if (!ALMANAC_OK) return std::nullopt;
    const std::optional<double> la = coordinate(lat);
    const std::optional<double> lo = coordinate(lon);
    if (!la || !lo) return std::nullopt;
    const QTimeZone zone = site_time_zone(tz_name, now_utc);
    const QDate local_date = now_utc.toTimeZone(zone).date();
    const SunMoonEvents e = sun_moon_events(*la, *lo, zone, local_date);
    return SunMoonTimes{fmt(e.sunrise, zone), fmt(e.sunset, zone), fmt(e.moonrise, zone), fmt(e.moonset, zone)};
}

}  // namespace vondrel
