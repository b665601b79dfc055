/*
 * Holds a single constant: a JSON body with one current reading and seven hourly sea-level
 * pressures, defined inline so every test that includes it shares one definition.
 */
#pragma once
// A reply shaped like the forecast service's, for the refresh tests.

#include <QByteArray>

// The raw string pieces join into one literal; the current time 21:45 falls between the last two
// hourly times, and its pressure of 1021.6 equals the 21:00 hourly value.
inline const QByteArray FORECAST_REPLY =
    R"({"latitude":52.52,"longitude":13.42,"utc_offset_seconds":3600,"timezone":"Europe/Berlin",)"
    R"("timezone_abbreviation":"CET","current":{"time":"2026-12-15T21:45","interval":900,"temperature_2m":2.4,)"
    R"("relative_humidity_2m":91,"dew_point_2m":1.1,"pressure_msl":1021.6,"surface_pressure":1016.9,)"
    R"("cloud_cover":12,"wind_speed_10m":7.9,"wind_direction_10m":245,"weather_code":1},"hourly":{"time":)"
    R"(["2026-12-15T16:00","2026-12-15T17:00","2026-12-15T18:00","2026-12-15T19:00","2026-12-15T20:00",)"
    R"("2026-12-15T21:00","2026-12-15T22:00"],"pressure_msl":[1020.1,1020.4,1020.8,1021.0,1021.3,1021.6,1021.8]}})";
