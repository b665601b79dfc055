#pragma once
// Sunrise, sunset, moonrise and moonset for an observing site and its local date.
//
// Positions come from libnova (VSOP87 for the sun, ELP 2000-82B for the moon), taken to the apparent
// place of date (precession, nutation and, for the sun, annual aberration) and made topocentric for an
// observer at sea level. The theories are costly, so they are evaluated at a few instants of the day
// only and interpolated in between. An event is the moment the upper limb touches the horizon under
// standard refraction (34'): the centre at -(34' + the semidiameter seen from the site), so the
// parallax and the changing distance of both bodies are included. The events of a day are found by
// scanning the altitude hour by hour and refining each horizon crossing by regula falsi to a fraction
// of a second.

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariant>

#include <optional>

namespace vondrel {

// True when the almanac is there. libnova is linked into every build, so a program that runs has it.
inline constexpr bool ALMANAC_OK = true;

// The four times of a day, each "HH:MM" in the site's zone or an em dash.
struct SunMoonTimes {
    QString sunrise;
    QString sunset;
    QString moonrise;
    QString moonset;
};

// The longest zone name (in code points) that is looked up; the longest real names have about 30.
// The forecast reply's zone name is cut to as many when it is read.
inline constexpr int ZONE_NAME_MAX_CHARS = 64;

// The zone of a site whose zone is named `tz_name` (any value): the zone of that name when it is
// written as the zone database writes its names ("Europe/Berlin", "GMT", "UTC") and known to it;
// otherwise the fixed offset `utc_offset_s` (seconds east of UTC) when one is given and no zone has
// a larger one; otherwise the computer's UTC offset at `now_utc` (an offset only, without
// summer-time rules).
QTimeZone site_time_zone(const QVariant& tz_name, const QDateTime& now_utc,
                         std::optional<int> utc_offset_s = std::nullopt);

// The first instant of the local date that follows the one of `now_utc` in `zone`.
QDateTime next_local_midnight(const QDateTime& now_utc, const QTimeZone& zone);

// Today's times at the site. `lat` and `lon` are numbers or number texts (decimal degrees, north and
// east positive); the times are those of the local date of `now_utc` in the site's zone, given in
// it: `zone`, or the zone `site_time_zone` makes of `tz_name`.
// Nothing when the almanac is missing or a coordinate is no number.
std::optional<SunMoonTimes> calc_sun_moon_times(const QVariant& lat, const QVariant& lon, const QVariant& tz_name,
                                                const QDateTime& now_utc);
std::optional<SunMoonTimes> calc_sun_moon_times(const QVariant& lat, const QVariant& lon, const QTimeZone& zone,
                                                const QDateTime& now_utc);

// The four events of one local date at a site, as UTC instants: for each, the first one from the
// start of that date in `zone` (its first midnight, where the clocks go back across midnight) to the
// start of the next date. Latitudes outside -90..90 and
// coordinates that are not finite give no events.
struct SunMoonEvents {
    std::optional<QDateTime> sunrise;
    std::optional<QDateTime> sunset;
    std::optional<QDateTime> moonrise;
    std::optional<QDateTime> moonset;
};
SunMoonEvents sun_moon_events(double lat, double lon, const QTimeZone& zone, QDate local_date);

}  // namespace vondrel
