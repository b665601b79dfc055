#!/usr/bin/python3
"""Reference sunrise, sunset, moonrise and moonset times from PyEphem (Debian python3-ephem).

Prints a table for the almanac test: one row per site and local date with the latitude, the
longitude, the IANA zone, the local date and the UTC instants (to the second) of the four events,
each the first one from local midnight to the next local midnight, "-" when there is none.

Conventions are those of vondrel's almanac: no refraction model of its own (pressure 0) and the
horizon at -0:34 for the upper limb, observer at sea level, topocentric positions.

    tools/almanac_reference.py             the small table kept as
                                           tests/vondrel/conditions/almanac_reference.txt
    tools/almanac_reference.py --year [N]  every N-th day (default 1) of 2025 at every site: the
                                           accuracy run. Feed it to the test with
                                           ALMANAC_REFERENCE=<file> QTEST_FUNCTION_TIMEOUT=3600000
                                           test_almanac reference_table
                                           (a few seconds for the whole year; the test prints the
                                           largest difference of each event)
"""

import argparse
import datetime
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


def observer(lat, lon):
    o = ephem.Observer()
    o.lat = repr(lat)
    o.lon = repr(lon)
    o.elevation = 0
    o.pressure = 0
    o.horizon = "-0:34"
    return o


def first_event(obs, body, rising, start, end):
    obs.date = start
    try:
        t = obs.next_rising(body) if rising else obs.next_setting(body)
    except (ephem.AlwaysUpError, ephem.NeverUpError):
        return None
    return t if t < end else None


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
        for rising in (True, False):
            t = first_event(obs, body, rising, start_e, end_e)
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
    return rows


def year_table(every):
    rows = []
    for lat, lon, zone in SITES:
        date = datetime.date(YEAR, 1, 1)
        while date.year == YEAR:
            rows.append(row(lat, lon, zone, date))
            date += datetime.timedelta(days=every)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--year", nargs="?", type=int, const=1, metavar="N",
                        help="every N-th day of the year at every site")
    args = parser.parse_args()
    rows = year_table(args.year) if args.year else small_table()
    out = sys.stdout
    out.write("# lat lon zone local-date sunrise sunset moonrise moonset (UTC; '-' none) from PyEphem %s\n"
              % ephem.__version__)
    for cells in rows:
        out.write(" ".join(cells) + "\n")


if __name__ == "__main__":
    main()
