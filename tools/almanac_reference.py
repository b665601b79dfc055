#!/usr/bin/python3
"""Reference sunrise, sunset, moonrise and moonset times from PyEphem (Debian python3-ephem).

Prints a table for the almanac test: one row per site and local date with the latitude, the
longitude, the IANA zone, the local date and the UTC instants (to the second) of the four events,
each the first one from the date's first local midnight to the next date's, "-" when there is none.

Conventions are those of vondrel's almanac: no refraction model of its own (pressure 0) and the
horizon at -0:34 for the upper limb, observer at sea level, topocentric positions.

    tools/almanac_reference.py             the small table kept as
                                           tests/vondrel/conditions/almanac_reference.txt
    tools/almanac_reference.py --year [N]  every N-th day (default 1) of 2025 at every site
    tools/almanac_reference.py --sweep [N] every N-th day (default 3) of every tenth year from 1950
                                           to 2100 at sites from 72 degrees south to 72 degrees
                                           north (about 97,000 rows; some ten minutes on four cores)

Feed a long table to the test with
    ALMANAC_REFERENCE=<file> QTEST_FUNCTION_TIMEOUT=3600000 TZ=Europe/Berlin test_almanac reference_table
(about a minute for the sweep); the test prints the largest difference of each event and the number
of events off or not matched.
"""

import argparse
import datetime
import multiprocessing
import sys
import zoneinfo

import ephem

YEAR = 2025

# Sites between 60 degrees south and 60 degrees north, in their own zones.
SITES = [
    (51.4779, -0.0015, "Europe/London"),
    (52.52, 13.405, "Europe/Berlin"),
    (59.437, 24.7536, "Europe/Tallinn"),
    (40.7128, -74.006, "America/New_York"),
    (60.0, -135.0, "America/Whitehorse"),
    (21.3069, -157.8583, "Pacific/Honolulu"),
    (-22.9068, -43.1729, "America/Sao_Paulo"),
    (-54.8019, -68.303, "America/Argentina/Ushuaia"),
    (-60.0, -70.0, "America/Punta_Arenas"),
    (-33.9249, 18.4241, "Africa/Johannesburg"),
    (19.076, 72.8777, "Asia/Kolkata"),
    (1.3521, 103.8198, "Asia/Singapore"),
    (35.6762, 139.6503, "Asia/Tokyo"),
    (-33.8688, 151.2093, "Australia/Sydney"),
    (-36.8485, 174.7633, "Pacific/Auckland"),
]

# Rows beyond the year's sample: high latitudes and chosen days.
EDGE_ROWS = [
    (63.0, 10.4, "Europe/Oslo", datetime.date(YEAR, 6, 21)),        # no civil dusk, sun rises and sets
    (78.22, 15.65, "Arctic/Longyearbyen", datetime.date(YEAR, 12, 15)),  # polar night
    (78.22, 15.65, "Arctic/Longyearbyen", datetime.date(YEAR, 6, 15)),   # midnight sun
    (52.52, 13.405, "Europe/Berlin", datetime.date(YEAR, 3, 30)),   # 23-hour day (summer time starts)
    (52.52, 13.405, "Europe/Berlin", datetime.date(YEAR, 10, 26)),  # 25-hour day
]


# Days near the edge of an event at high latitudes and in other years: the sun or the moon only just
# rises or sets, so a few arcseconds of position move an event by minutes or decide whether it
# happens at all.
GRAZING_ROWS = [
    (-66.65, 18.66, "Africa/Maputo", datetime.date(2070, 1, 7)),     # sun down for under an hour
    (-68.0, 150.0, "Australia/Sydney", datetime.date(2040, 7, 4)),   # sun up for half a minute
    (68.0, -150.0, "Pacific/Honolulu", datetime.date(1960, 5, 26)),  # sun rises, sets the next day
    (-66.65, -150.0, "Pacific/Honolulu", datetime.date(2010, 12, 6)),  # sun only just up all day
    (-72.0, -70.0, "America/Santiago", datetime.date(2090, 2, 22)),  # moon down for six minutes
    (72.0, -70.0, "America/Santiago", datetime.date(1960, 5, 1)),    # moon down for a quarter hour
    (-68.0, 150.0, "Australia/Sydney", datetime.date(1990, 10, 21)),  # moon only just below all day
    (-64.0, -70.0, "America/Santiago", datetime.date(2040, 7, 22)),  # moon only just up all day
]

# Ordinary days at the ends of the years and latitudes covered.
FAR_ROWS = [
    (70.0, 25.8, "Europe/Oslo", datetime.date(1950, 3, 21)),
    (-72.0, 2.53, "Antarctica/Troll", datetime.date(2100, 9, 23)),
    (66.0, -150.0, "America/Anchorage", datetime.date(2100, 6, 10)),
    (-45.0, 170.5, "Pacific/Auckland", datetime.date(1950, 12, 25)),
]

# Dates whose midnight comes twice (clocks back from 01:00 to 00:00) or not at all: each date runs
# from its first midnight (or the end of the gap) to the next date's.
CLOCK_CHANGE_ROWS = [
    (43.0, -12.003, "Atlantic/Azores", datetime.date(2054, 10, 24)),  # no moonrise
    (43.0, -12.003, "Atlantic/Azores", datetime.date(2054, 10, 25)),  # moonrise 00:37:21 in the first hour
    (23.1136, -82.3666, "America/Havana", datetime.date(2054, 3, 8)),   # midnight skipped
    (23.1136, -82.3666, "America/Havana", datetime.date(2054, 11, 1)),  # midnight twice
]

# Sites of the sweep: latitudes from 72 degrees south to 72 degrees north, each at two longitudes
# and in a zone that keeps its local dates near the solar day or shifts them by hours.
SWEEP_LATITUDES = [-72.0, -70.0, -68.0, -66.65, -66.0, -64.0, -62.0, -60.0, -55.0, -45.0, -30.0, -15.0, 0.0,
                   15.0, 30.0, 45.0, 55.0, 60.0, 62.0, 64.0, 66.0, 66.65, 68.0, 70.0, 72.0]
SWEEP_PLACES = [
    (18.66, "Africa/Maputo"),
    (-70.0, "America/Santiago"),
    (150.0, "Australia/Sydney"),
    (-150.0, "Pacific/Honolulu"),
]
SWEEP_YEARS = range(1950, 2101, 10)


def observer(lat, lon):
    o = ephem.Observer()
    o.lat = repr(lat)
    o.lon = repr(lon)
    o.elevation = 0
    o.pressure = 0
    o.horizon = "-0:34"
    return o


# The search runs on PyEphem's altitudes rather than its next_rising and next_setting: those follow
# the hour angle and, on days when the body only just rises or sets, can circle without end or take
# the event of another day. The altitude is sampled every ten minutes; a change of side holds one
# crossing, and a turning point between samples is looked at for a pass across the horizon and back.
STEP_DAYS = 10.0 / 1440.0
PRECISION_DAYS = 0.02 / 86400.0


def clearance(obs, body, t):
    """Altitude of the upper limb above the horizon of -0:34, in radians."""
    obs.date = t
    body.compute(obs)
    return body.alt + body.radius - obs.horizon


def bisect(f, a, fa, b):
    while b - a > PRECISION_DAYS:
        c = 0.5 * (a + b)
        fc = f(c)
        if (fc > 0) == (fa > 0):
            a, fa = c, fc
        else:
            b = c
    return 0.5 * (a + b)


def turning_point(f, a, b, highest):
    """The extreme of f in [a, b] by golden section: its time and value."""
    g = (5 ** 0.5 - 1) / 2
    sign = 1 if highest else -1
    c, d = b - g * (b - a), a + g * (b - a)
    fc, fd = sign * f(c), sign * f(d)
    while b - a > 1.0 / 86400.0:
        if fc > fd:
            b, d, fd = d, c, fc
            c = b - g * (b - a)
            fc = sign * f(c)
        else:
            a, c, fc = c, d, fd
            d = a + g * (b - a)
            fd = sign * f(d)
    t = 0.5 * (a + b)
    return t, f(t)


def crossings(obs, body, start, end):
    """All (time, rising) horizon crossings of the upper limb in [start, end)."""
    f = lambda t: clearance(obs, body, t)
    n = max(2, int((end - start) / STEP_DAYS + 0.999))
    step = (end - start) / n
    ts = [start + (i - 1) * step for i in range(n + 3)]  # one sample beyond each end
    vs = [f(t) for t in ts]
    found = []
    for i in range(len(ts) - 1):
        if (vs[i] > 0) != (vs[i + 1] > 0):
            found.append((bisect(f, ts[i], vs[i], ts[i + 1]), vs[i + 1] > 0))
    for i in range(1, len(ts) - 1):
        if (vs[i] - vs[i - 1]) * (vs[i + 1] - vs[i]) > 0:
            continue
        up = vs[i] > 0
        if (vs[i - 1] > 0) != up or (vs[i + 1] > 0) != up:
            continue
        t, v = turning_point(f, ts[i - 1], ts[i + 1], highest=not up)
        if (v > 0) == up:
            continue
        found.append((bisect(f, ts[i - 1], vs[i - 1], t), not up))
        found.append((bisect(f, t, v, ts[i + 1]), up))
    return sorted((t, rising) for t, rising in found if start <= t < end)


def row(lat, lon, zone, date):
    tz = zoneinfo.ZoneInfo(zone)
    start = datetime.datetime.combine(date, datetime.time(0), tz).astimezone(datetime.timezone.utc)
    end = datetime.datetime.combine(date + datetime.timedelta(days=1), datetime.time(0), tz)
    end = end.astimezone(datetime.timezone.utc)
    start_e = ephem.Date(start.replace(tzinfo=None))
    end_e = ephem.Date(end.replace(tzinfo=None))
    obs = observer(lat, lon)
    cells = [repr(lat), repr(lon), zone, date.isoformat()]
    for body in (ephem.Sun(), ephem.Moon()):
        events = crossings(obs, body, start_e, end_e)
        for rising in (True, False):
            t = next((t for t, r in events if r == rising), None)
            if t is None:
                cells.append("-")
            else:
                utc = ephem.Date(t).datetime()
                utc = (utc + datetime.timedelta(microseconds=500000)).replace(microsecond=0)
                cells.append(utc.strftime("%Y-%m-%dT%H:%M:%SZ"))
    return cells


def first_day_without_moonrise(lat, lon, zone):
    date = datetime.date(YEAR, 1, 1)
    while date.year == YEAR:
        cells = row(lat, lon, zone, date)
        if cells[6] == "-" and cells[7] != "-":
            return date
        date += datetime.timedelta(days=1)
    raise SystemExit("no day without moonrise found")


def small_table():
    rows = []
    # Three dates a site, spread so that together they walk through every month of the year.
    for i, (lat, lon, zone) in enumerate(SITES):
        for k in range(3):
            month = (i * 3 + k * 4) % 12 + 1
            day = (i * 7 + k * 11) % 28 + 1
            rows.append(row(lat, lon, zone, datetime.date(YEAR, month, day)))
    for lat, lon, zone, date in EDGE_ROWS:
        rows.append(row(lat, lon, zone, date))
    lat, lon, zone = SITES[1]
    rows.append(row(lat, lon, zone, first_day_without_moonrise(lat, lon, zone)))
    for lat, lon, zone, date in GRAZING_ROWS + FAR_ROWS + CLOCK_CHANGE_ROWS:
        rows.append(row(lat, lon, zone, date))
    return rows


def year_table(every):
    rows = []
    for lat, lon, zone in SITES:
        date = datetime.date(YEAR, 1, 1)
        while date.year == YEAR:
            rows.append(row(lat, lon, zone, date))
            date += datetime.timedelta(days=every)
    return rows


def sweep_row(args):
    return row(*args)


def sweep_table(every):
    jobs = []
    for k, lat in enumerate(SWEEP_LATITUDES):
        for j in range(2):
            lon, zone = SWEEP_PLACES[(k + j) % len(SWEEP_PLACES)]
            for year in SWEEP_YEARS:
                date = datetime.date(year, 1, 1 + (k + j) % every)
                while date.year == year:
                    jobs.append((lat, lon, zone, date))
                    date += datetime.timedelta(days=every)
    with multiprocessing.Pool(min(4, multiprocessing.cpu_count())) as pool:
        return pool.map(sweep_row, jobs, chunksize=256)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--year", nargs="?", type=int, const=1, metavar="N",
                        help="every N-th day of the year at every site")
    parser.add_argument("--sweep", nargs="?", type=int, const=3, metavar="N",
                        help="every N-th day of every tenth year, 1950 to 2100, 72 S to 72 N")
    args = parser.parse_args()
    if args.sweep:
        rows = sweep_table(args.sweep)
    elif args.year:
        rows = year_table(args.year)
    else:
        rows = small_table()
    out = sys.stdout
    out.write("# lat lon zone local-date sunrise sunset moonrise moonset (UTC; '-' none) from PyEphem %s\n"
              % ephem.__version__)
    for cells in rows:
        out.write(" ".join(cells) + "\n")


if __name__ == "__main__":
    main()
