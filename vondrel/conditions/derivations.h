#pragma once
// The derived figures of the conditions rows: tolerant number reading for the forecast reply, the
// Julian day and a mean-synodic-month moon phase, dew risk, the pressure trend arrow, the display
// unit conversions and the weather-code texts. Pure functions: no state, no Qt widgets, no I/O.
// Everything is computed in metric units (degrees Celsius, hPa, km/h).

#include "json/json_text.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vondrel {

// A value of the forecast reply as a double. A number converts by value; a text is read as a
// decimal number (white space around it ignored, inf/infinity/nan accepted). Null, a text that is
// no number and any other kind of value (list, object, true/false) give `default_value`.
std::optional<double> safe_float(const kit::json::Value& x, std::optional<double> default_value = std::nullopt);

// Julian Day of a UTC date-time (Meeus, Gregorian calendar). Fractions of a second are ignored.
double julian_day(const QDateTime& dt_utc);

// Mean synodic month and the reference mean new moon (Julian Day) of the moon model.
inline constexpr double SYNODIC_MONTH = 29.530588853;
inline constexpr double REFERENCE_NEW_MOON_JD = 2451550.1;

struct MoonPhase {
    double age_days = 0.0;  // days since the last mean new moon, 0 <= age < SYNODIC_MONTH
    int illum_pct = 0;      // illuminated fraction in percent, 0..100
    QString phase_name;     // one of the eight phase names
};

// The moon's age, illumination and phase name at a UTC instant, from the mean synodic month alone.
MoonPhase moon_phase(const QDateTime& now_utc);

// The phase name for a phase fraction f (0 <= f < 1), first matching rule wins.
QString moon_phase_name(double f);

// A difference as the rows show it: rounded to 0.1, ties to even, exactly as its one-decimal text.
// The labels are decided on this figure, so two readings that show the same difference always get
// the same label (10.0 - 8.0 and 5.1 - 3.1 both show 2.0).
double shown_difference(double x);

// Risk of dew on optics from the temperature and dew point in degrees Celsius, decided on the
// spread as shown: "EXTREME" below 1.0, "HIGH" below 2.0, "MED" below 4.0, else "LOW".
QString dew_risk_label(double temp_c, double dew_c);

// Arrow for a pressure change in hPa, decided on the change as shown: up above +0.7, down below
// -0.7, right otherwise (NaN too); a shown +0.7 or -0.7 is steady.
QString pressure_trend_arrow(double delta_hpa);

double c_to_f(double c);
double kmh_to_mph(double kmh);
double hpa_to_inhg(double hpa);

struct WeatherCodeText {
    int code;
    const char* text;
};

// WMO weather codes and their texts, in ascending code order.
inline constexpr std::array<WeatherCodeText, 28> WMO_WEATHER{{
    {0, "Clear"},
    {1, "Mainly clear"},
    {2, "Partly cloudy"},
    {3, "Overcast"},
    {45, "Fog"},
    {48, "Rime fog"},
    {51, "Drizzle (light)"},
    {53, "Drizzle (moderate)"},
    {55, "Drizzle (dense)"},
    {56, "Freezing drizzle (light)"},
    {57, "Freezing drizzle (dense)"},
    {61, "Rain (slight)"},
    {63, "Rain (moderate)"},
    {65, "Rain (heavy)"},
    {66, "Freezing rain (light)"},
    {67, "Freezing rain (heavy)"},
    {71, "Snow (slight)"},
    {73, "Snow (moderate)"},
    {75, "Snow (heavy)"},
    {77, "Snow grains"},
    {80, "Showers (slight)"},
    {81, "Showers (moderate)"},
    {82, "Showers (violent)"},
    {85, "Snow showers (slight)"},
    {86, "Snow showers (heavy)"},
    {95, "Thunderstorm"},
    {96, "Thunderstorm + hail"},
    {99, "Thunderstorm + heavy hail"},
}};

// The text of a weather code, or nothing for a code the table does not list.
std::optional<QString> weather_text(std::int64_t code);

}  // namespace vondrel
