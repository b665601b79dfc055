/*
 * Checks the numeric helpers behind the condition rows. These are the lenient float reader for
 * JSON values, Julian days and moon phases, dew-risk labels and pressure-trend arrows, unit
 * conversions and the weather-code table. Most slots are data-driven: each X_data fills QTest rows
 * and X fetches one row per run and compares against it. The helpers in the unnamed namespace
 * build UTC instants and write tenths as one-decimal text, the way a reply does. That lets the
 * threshold tests feed in values with the same binary error as real replies. NONE and NOT_A_NUMBER
 * let a double column also say "no value" and "NaN".
 */
#include "conditions/derivations.h"
#include "conditions/forecast.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace vondrel;

namespace {

// Every instant is built in UTC, so the expected Julian days do not depend on the zone of the
// machine running the test.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// In the fallback column it selects the one-argument overload of safe_float, and in the expected
// column it means an empty optional; no real row may therefore use this value.
constexpr double NONE = -12345.0;  // stands for "nothing" in the safe_float table
// NaN never compares equal, even to itself, so in the expected column this marker switches the
// check to std::isnan.
constexpr double NOT_A_NUMBER = -999.0;

// A number of tenths as the reply writes it with one decimal ("-3.1", "0.4", "1013.9").
QString tenths_text(int tenths) {
    // The sign is kept apart because integer division truncates toward zero: for -5 a is 5, giving
    // "-" + "0" + "." + "5" = "-0.5", while -5 / 10 alone would be 0 and lose the sign.
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    const int a = std::abs(tenths);
    // a % 10 is a single digit, so there is always exactly one decimal: 10139 gives "1013.9".
    return sign + QString::number(a / 10) + '.' + QString::number(a % 10);
}

// The value the reply brings for that text.
double reply_value(int tenths) { return tenths_text(tenths).toDouble(); }

}  // namespace

// QtTest runs each private slot as a test; a slot with a matching _data slot runs once for every
// row that slot adds.
class TestDerivations : public QObject {
    Q_OBJECT
private slots:
    void safe_float_values_data();
    void safe_float_values();
    void julian_days_data();
    void julian_days();
    void julian_day_matches_calendar_data();
    void julian_day_matches_calendar();
    void moon_phases_data();
    void moon_phases();
    void phase_boundaries_data();
    void phase_boundaries();
    void dew_risk_data();
    void dew_risk();
    void trend_arrows_data();
    void trend_arrows();
    void labels_follow_the_shown_figures();
    void conversions();
    void weather_codes();
};

// Rows show that null, unreadable text, lists, objects and booleans give the fallback when one is
// passed and nothing otherwise. Text that does hold a number is read after trimming.
void TestDerivations::safe_float_values_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("fallback");  // NONE: called without a default
    QTest::addColumn<double>("expected");  // NONE: nothing comes back
    QTest::newRow("null") << QByteArray("null") << NONE << NONE;
    QTest::newRow("null with default") << QByteArray("null") << 3.5 << 3.5;
    QTest::newRow("text abc") << QByteArray("\"abc\"") << 1.0 << 1.0;
    QTest::newRow("text abc, no default") << QByteArray("\"abc\"") << NONE << NONE;
    QTest::newRow("empty text") << QByteArray("\"\"") << NONE << NONE;
    QTest::newRow("text with blanks") << QByteArray("\" 12.5 \"") << NONE << 12.5;
    // The underscore is accepted as a digit separator and dropped: "1_013.25" reads as 1013.25.
    QTest::newRow("text with underscore") << QByteArray("\"1_013.25\"") << NONE << 1013.25;
    QTest::newRow("text exponent") << QByteArray("\"-2.5e-3\"") << NONE << -0.0025;
    QTest::newRow("text inf") << QByteArray("\"-Infinity\"") << NONE << -std::numeric_limits<double>::infinity();
    // A text "nan" gives a NaN value rather than nothing, unlike "abc", so callers must reject NaN
    // themselves.
    QTest::newRow("text nan") << QByteArray("\"nan\"") << NONE << NOT_A_NUMBER;
    QTest::newRow("integer") << QByteArray("7") << NONE << 7.0;
    QTest::newRow("negative integer") << QByteArray("-40") << NONE << -40.0;
    // The largest unsigned 64-bit integer; both sides become the nearest double, 2^64, so the
    // compare is exact.
    QTest::newRow("huge unsigned") << QByteArray("18446744073709551615") << NONE << 18446744073709551615.0;
    QTest::newRow("float") << QByteArray("1013.2") << NONE << 1013.2;
    QTest::newRow("list") << QByteArray("[1]") << 2.0 << 2.0;
    QTest::newRow("object") << QByteArray("{\"a\": 1}") << NONE << NONE;
    QTest::newRow("boolean") << QByteArray("true") << NONE << NONE;
}

void TestDerivations::safe_float_values() {
    QFETCH(QByteArray, json);
    QFETCH(double, fallback);
    QFETCH(double, expected);
    const auto value = kit::json::Value::parse(json.toStdString());
    // Choosing the overload by the sentinel exercises the default argument as well as an explicit
    // fallback.
    const std::optional<double> got =
        fallback == NONE ? safe_float(value) : safe_float(value, std::optional<double>(fallback));
    if (expected == NONE) {
        QVERIFY(!got.has_value());
    } else if (expected == NOT_A_NUMBER) {
        QVERIFY(got.has_value() && std::isnan(*got));
    } else {
        QVERIFY(got.has_value());
        QCOMPARE(*got, expected);
    }
}

void TestDerivations::julian_days_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<double>("jd");
    // J2000.0 is the standard reference epoch, noon UTC with Julian day 2451545.0.
    QTest::newRow("J2000.0") << utc(2000, 1, 1, 12) << 2451545.0;
    // 19:21 is 1161 minutes, 0.80625 of a day; added to that midnight's 2446895.5 it gives
    // 2446896.30625.
    QTest::newRow("1987-04-10 19:21") << utc(1987, 4, 10, 19, 21) << 2446896.30625;
    QTest::newRow("reference new moon") << utc(2000, 1, 6, 14, 24) << 2451550.1;
    // 999 ms would add about 0.0000116 days, yet the expected value is unchanged, so julian_day
    // works from whole seconds.
    QTest::newRow("fraction of a second ignored") << utc(1987, 4, 10, 19, 21, 0, 999) << 2446896.30625;
    // 19:26:24 is 69984 s, exactly 0.81 of 86400, so the value is 2436115.5 + 0.81.
    QTest::newRow("sputnik") << utc(1957, 10, 4, 19, 26, 24) << 2436116.31;
    QTest::newRow("January") << utc(1988, 1, 27) << 2447187.5;
    // 18:00 is three quarters of a day past midnight's 2460369.5.
    QTest::newRow("end of February, leap year") << utc(2024, 2, 29, 18) << 2460370.25;
    QTest::newRow("1600-12-31") << utc(1600, 12, 31) << 2305812.5;
    // 13:00 at one hour ahead is noon UTC, so the result equals J2000.0: julian_day goes by the
    // instant, not the wall clock.
    QTest::newRow("other zone, same instant") << QDateTime(QDate(2000, 1, 1), QTime(13, 0), QTimeZone(3600)) << 2451545.0;
}

void TestDerivations::julian_days() {
    QFETCH(QDateTime, when);
    QFETCH(double, jd);
    const double got = julian_day(when);
    // The message prints 17 significant digits so that a difference in the last bit can be seen.
    QVERIFY2(got == jd, qPrintable(QString::number(got, 'g', 17)));  // exact, not within a tolerance
}

// Midnight of any Gregorian date is half a day before the calendar's own day number, also for
// years before our era, where the century terms need floor division.
void TestDerivations::julian_day_matches_calendar_data() {
    // QDate's own day number is the reference here, so the formula is checked against an
    // independent calendar for every row.
    QTest::addColumn<QDate>("date");
    QTest::newRow("1 BC, 1 January") << QDate(-1, 1, 1);
    QTest::newRow("1 BC, 1 March") << QDate(-1, 3, 1);
    // QDate has no year zero: -1 is 1 BC, so -101 is astronomical year -100. From 1 March it
    // enters the formula as that negative century, where truncating and floor division differ.
    QTest::newRow("101 BC, 28 February") << QDate(-101, 2, 28);
    QTest::newRow("101 BC, 1 March (year -100)") << QDate(-101, 3, 1);
    // -100 is astronomical year -99, but January is counted with the year before, which makes it
    // -100 again.
    QTest::newRow("100 BC, 15 January (year -100 after the shift)") << QDate(-100, 1, 15);
    QTest::newRow("401 BC, 1 March") << QDate(-401, 3, 1);
    QTest::newRow("4000 BC, 15 July") << QDate(-4000, 7, 15);
    QTest::newRow("AD 1, 1 January") << QDate(1, 1, 1);
    QTest::newRow("1582-10-15") << QDate(1582, 10, 15);
    QTest::newRow("2100-03-01") << QDate(2100, 3, 1);
    QTest::newRow("9999-12-31") << QDate(9999, 12, 31);
}

void TestDerivations::julian_day_matches_calendar() {
    QFETCH(QDate, date);
    const double got = julian_day(QDateTime(date, QTime(0, 0), QTimeZone::utc()));
    // A Julian day starts at noon, so midnight UTC of a date is its day number minus 0.5.
    QVERIFY2(got == double(date.toJulianDay()) - 0.5, qPrintable(QString::number(got, 'g', 17)));
}

// Ages in days are matched within 0.005; the illumination is an integer percent and the name is an
// exact text.
void TestDerivations::moon_phases_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<double>("age");
    QTest::addColumn<int>("illum");
    QTest::addColumn<QString>("name");
    QTest::newRow("reference new moon") << utc(2000, 1, 6, 14, 24) << 0.0 << 0 << "New Moon";
    // This instant lies 5.1 days before the reference new moon, so the age wraps to about 29.53 -
    // 5.1 = 24.43.
    QTest::newRow("J2000.0") << utc(2000, 1, 1, 12) << 24.43 << 27 << "Waning Crescent";
    QTest::newRow("2024 new year") << utc(2024, 1, 1) << 19.35 << 78 << "Waning Gibbous";
    QTest::newRow("1987-04-10") << utc(1987, 4, 10, 19, 21) << 12.04 << 92 << "Waxing Gibbous";
    // One second before midnight lies 5.6 days before the reference, giving 29.53 - 5.6 = 23.93.
    QTest::newRow("just before the reference") << utc(1999, 12, 31, 23, 59, 59) << 23.93 << 31 << "Waning Crescent";
    // An age of 29.27 is about 0.991 of the cycle, past 0.97, so it is named New Moon and rounds
    // to 0% lit.
    QTest::newRow("a century before") << utc(1900, 1, 1) << 29.27 << 0 << "New Moon";
}

void TestDerivations::moon_phases() {
    QFETCH(QDateTime, when);
    QFETCH(double, age);
    QFETCH(int, illum);
    QFETCH(QString, name);
    const MoonPhase p = moon_phase(when);
    QVERIFY2(std::fabs(p.age_days - age) < 0.005, qPrintable(QString::number(p.age_days, 'g', 17)));
    // Instants before the reference give a negative raw age, so it must be wrapped into [0,
    // SYNODIC_MONTH).
    QVERIFY(p.age_days >= 0.0 && p.age_days < SYNODIC_MONTH);
    // -0.0 would pass the >= 0 test above, so the sign bit is checked on its own.
    QVERIFY(!std::signbit(p.age_days));
    QCOMPARE(p.illum_pct, illum);
    QCOMPARE(p.phase_name, name);
}

// The cycle fraction f picks the name. Each of 0.25, 0.5 and 0.75 owns a band 0.03 wide on each
// side: the lower edge stays with the point (0.22, 0.47, 0.72), the upper edge goes on (0.28,
// 0.53, 0.78). New Moon holds below 0.03 and above 0.97.
void TestDerivations::phase_boundaries_data() {
    QTest::addColumn<double>("f");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0.0 << "New Moon";
    QTest::newRow("just below 0.03") << 0.0299999 << "New Moon";
    QTest::newRow("0.03") << 0.03 << "Waxing Crescent";
    QTest::newRow("0.22") << 0.22 << "First Quarter";
    QTest::newRow("0.25") << 0.25 << "First Quarter";
    QTest::newRow("0.28") << 0.28 << "Waxing Gibbous";
    QTest::newRow("0.47") << 0.47 << "Full Moon";
    QTest::newRow("0.5") << 0.5 << "Full Moon";
    QTest::newRow("0.53") << 0.53 << "Waning Gibbous";
    QTest::newRow("0.72") << 0.72 << "Last Quarter";
    QTest::newRow("0.78") << 0.78 << "Waning Crescent";
    QTest::newRow("0.97") << 0.97 << "Waning Crescent";
    QTest::newRow("just above 0.97") << 0.9700001 << "New Moon";
}

void TestDerivations::phase_boundaries() {
    QFETCH(double, f);
    QFETCH(QString, name);
    QCOMPARE(moon_phase_name(f), name);
}

// The label comes from the spread, temperature minus dew point. It is EXTREME below 1, HIGH from
// 1, MED from 2 and LOW from 4 degrees, so each boundary belongs to the milder label.
void TestDerivations::dew_risk_data() {
    QTest::addColumn<double>("temp");
    QTest::addColumn<double>("dew");
    QTest::addColumn<QString>("risk");
    QTest::newRow("spread exactly 1") << 10.0 << 9.0 << "HIGH";
    QTest::newRow("spread just under 1") << 10.0 << 9.05 << "EXTREME";
    QTest::newRow("spread exactly 2") << 10.0 << 8.0 << "MED";
    QTest::newRow("spread 1.6") << 11.4 << 9.8 << "HIGH";
    QTest::newRow("spread 3.9") << 10.0 << 6.1 << "MED";
    QTest::newRow("spread exactly 4") << 10.0 << 6.0 << "LOW";
    // A negative spread is below every threshold and so is EXTREME.
    QTest::newRow("dew point above temperature") << 10.0 << 11.0 << "EXTREME";
    QTest::newRow("below freezing") << -5.0 << -12.0 << "LOW";
    // Decided on the spread as shown, to 0.1 degree.
    QTest::newRow("5.1/3.1 shows 2.0") << 5.1 << 3.1 << "MED";
    // In doubles 5.1 - 3.1 and 4.1 - 0.1 fall a hair below 2 and 4. Judged raw they would be HIGH
    // and MED, but judged on the shown 2.0 and 4.0 they are MED and LOW.
    QTest::newRow("4.1/0.1 shows 4.0") << 4.1 << 0.1 << "LOW";
    // 9.05 is stored slightly above itself, so the spread is just under 0.95 and shows as 0.9.
    QTest::newRow("10.0/9.05 shows 0.9") << 10.0 << 9.05 << "EXTREME";
}

void TestDerivations::dew_risk() {
    QFETCH(double, temp);
    QFETCH(double, dew);
    QFETCH(QString, risk);
    QCOMPARE(dew_risk_label(temp, dew), risk);
}

// The arrow turns up or down only when the change, shown to 0.1 hPa, is beyond 0.7 either way;
// exactly 0.7 stays steady.
void TestDerivations::trend_arrows_data() {
    QTest::addColumn<double>("delta");
    QTest::addColumn<QString>("arrow");
    const QString up = QStringLiteral("\u2191");
    const QString down = QStringLiteral("\u2193");
    const QString steady = QStringLiteral("\u2192");
    QTest::newRow("0.7") << 0.7 << steady;
    QTest::newRow("-0.7") << -0.7 << steady;
    QTest::newRow("0") << 0.0 << steady;
    // Decided on the change as shown, to 0.1 hPa.
    QTest::newRow("0.74 shows 0.7") << 0.74 << steady;
    QTest::newRow("-0.74 shows -0.7") << -0.74 << steady;
    QTest::newRow("0.76 shows 0.8") << 0.76 << up;
    QTest::newRow("-0.76 shows -0.8") << -0.76 << down;
    // A NaN change gives the steady arrow, not a rise or a fall.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << steady;
    // The difference of two reply values is not exactly 0.7 in doubles; it shows as 0.7, so the
    // arrow is steady.
    QTest::newRow("1013.2 to 1013.9") << (1013.9 - 1013.2) << steady;
    QTest::newRow("1000.0 to 1000.7") << (1000.7 - 1000.0) << steady;
    QTest::newRow("1000.0 to 1000.8") << (1000.8 - 1000.0) << up;
}

void TestDerivations::trend_arrows() {
    QFETCH(double, delta);
    QFETCH(QString, arrow);
    QCOMPARE(pressure_trend_arrow(delta), arrow);
}

// Every pair of one-decimal readings near each threshold, as the reply brings them: the label must
// be the one the shown figure gives.
void TestDerivations::labels_follow_the_shown_figures() {
    // Failures are collected, up to 12, so one run reports several at once without an unreadable
    // message.
    QStringList wrong;
    auto expect = [&](bool ok, const QString& what) {
        if (!ok && wrong.size() < 12) wrong << what;
    };
    // t runs over temperatures -40.0 to 45.0 and s over spreads -0.3 to 4.3, both in tenths.
    for (int t = -400; t <= 450; ++t) {
        for (int s = -3; s <= 43; ++s) {
            const bool near = std::abs(s - 10) <= 3 || std::abs(s - 20) <= 3 || std::abs(s - 40) <= 3;
            // Only spreads within 0.3 of the 1, 2 and 4 degree thresholds are tried, and every
            // zero or negative one.
            if (!near && s > 0) continue;
            // Both readings are parsed from their one-decimal text, so they carry the same binary
            // error a real reply would.
            const double temp = reply_value(t);
            const double dew = reply_value(t - s);
            const QString shown = fnum(temp - dew, 1);
            // The expected label is worked out on integer tenths, free of the rounding under test:
            // s = 20 is 2.0 and MED.
            const QString label = s < 10 ? "EXTREME" : s < 20 ? "HIGH" : s < 40 ? "MED" : "LOW";
            const QString got = dew_risk_label(temp, dew);
            const QString what = tenths_text(t) + "/" + tenths_text(t - s) + " shows " + shown + ", label " + got;
            // The shown spread must equal the exact tenths; for a zero spread "-0.0" is taken as
            // well.
            expect(shown == tenths_text(s) || (s == 0 && shown == "-0.0"), what);
            expect(got == label, what);
        }
    }
    const QString up = QStringLiteral("\u2191");
    const QString down = QStringLiteral("\u2193");
    const QString steady = QStringLiteral("\u2192");
    // Pressures from 900.0 to 1060.0 hPa, with changes from -1.0 to 1.0. Changes of 0.1 to 0.3
    // either way are skipped as far from the threshold.
    for (int p = 9000; p <= 10600; ++p) {
        for (int c = -10; c <= 10; ++c) {
            if (std::abs(c) < 4 && c != 0) continue;
            const double before = reply_value(p);
            const double now = reply_value(p + c);
            const QString shown = fnum(now - before, 1);
            // More than 7 tenths, that is a shown 0.8 or more, gives an arrow.
            const QString arrow = c > 7 ? up : c < -7 ? down : steady;
            const QString got = pressure_trend_arrow(now - before);
            const QString what = tenths_text(p) + " to " + tenths_text(p + c) + " shows " + shown + ", arrow " + got;
            expect(shown == tenths_text(c), what);
            expect(got == arrow, what);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
}

void TestDerivations::conversions() {
    QCOMPARE(c_to_f(-40.0), -40.0);
    QCOMPARE(c_to_f(100.0), 212.0);
    QCOMPARE(c_to_f(11.4), 52.52);  // (11.4 * 9) / 5 first: 11.4 * 1.8 would give 52.519999999999996
    // The conversion factor for 100 km/h gives exactly 62.1371 as a double.
    QCOMPARE(kmh_to_mph(100.0), 62.1371);
    // 1013.25 hPa, one standard atmosphere, is about 29.9213 inHg.
    QVERIFY(std::fabs(hpa_to_inhg(1013.25) - 29.9213) < 0.00005);
    QVERIFY(std::fabs(hpa_to_inhg(1.1) - 0.0325) < 0.00005);  // a change needs no offset
}

void TestDerivations::weather_codes() {
    // The table has 28 entries in strictly ascending code order, which also rules out duplicates.
    QCOMPARE(WMO_WEATHER.size(), std::size_t(28));
    for (std::size_t i = 1; i < WMO_WEATHER.size(); ++i) QVERIFY(WMO_WEATHER[i - 1].code < WMO_WEATHER[i].code);
    QCOMPARE(weather_text(0), std::optional<QString>(QStringLiteral("Clear")));
    QCOMPARE(weather_text(48), std::optional<QString>(QStringLiteral("Rime fog")));
    QCOMPARE(weather_text(96), std::optional<QString>(QStringLiteral("Thunderstorm + hail")));
    QCOMPARE(weather_text(99), std::optional<QString>(QStringLiteral("Thunderstorm + heavy hail")));
    // Absent codes include gaps inside the table (4, 44, 46), one past its end, a negative code
    // and the int64 maximum, none of which may match.
    for (std::int64_t absent : {std::int64_t{4}, std::int64_t{44}, std::int64_t{46}, std::int64_t{100}, std::int64_t{-1},
                                std::numeric_limits<std::int64_t>::max()}) {
        QVERIFY2(!weather_text(absent).has_value(), qPrintable(QString::number(absent)));
    }
}

// QTEST_APPLESS_MAIN runs the slots without creating a QCoreApplication.
QTEST_APPLESS_MAIN(TestDerivations)
#include "test_derivations.moc"
