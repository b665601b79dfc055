/*
 * Tests the path from a forecast reply to the display rows. decode_reply parses the bytes, and
 * conditions_rows turns the value, a RowSettings and a fixed instant into the TIME, LOC, SKY, DEW,
 * PRES, WIND, SUN and MOON texts. fetch_forecast is run against a local test HTTP server. Most
 * cases start from the recorded FORECAST_REPLY and change a few members by JSON pointer, so each
 * expected row differs from a known one in one place. NOW is fixed and main pins TZ to
 * Europe/Berlin, so "local" and every clock reading in the expectations hold on any machine.
 */
#include "conditions/forecast.h"
#include "conditions/http_client.h"

#include "support/http_server.h"
#include "support/time_bounds.h"
#include "support/vondrel/forecast_fixture.h"

#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtTest>

#include <ctime>

// Lets HttpReply be a QTest data column.
Q_DECLARE_METATYPE(testsupport::HttpReply)

using kit::json::Value;
using testsupport::HttpReply;
using namespace vondrel;

namespace {

// Each call parses the recorded reply anew, so one test's edits never reach another.
Value fixture() { return decode_reply(FORECAST_REPLY); }

// The units are a JSON value, so tests can also pass text with blanks, another case, or a number.
RowSettings settings_for(const Value& units, const QString& source = QString()) {
    return RowSettings{QStringLiteral("52.52"), QStringLiteral("13.42"), source, units};
}

// 20:45 UTC is 21:45 in Berlin at this time of year, the clock the TIME rows expect.
const QDateTime NOW = QDateTime(QDate(2026, 12, 15), QTime(20, 45), Qt::UTC);

}  // namespace

class TestForecastRows : public QObject {
    Q_OBJECT
private slots:
    void request_url();
    void recorded_reply_in_both_unit_systems();
    void reply_of_many_keys_costs_moments();
    void rows_for_changed_replies_data();
    void rows_for_changed_replies();
    void failures_data();
    void failures();
    void units_texts_data();
    void units_texts();
    void fnum_rounds_exactly();
    void server_texts_stay_plain();
    void figures_beyond_the_service_show_dashes_data();
    void figures_beyond_the_service_show_dashes();
    void figures_within_the_earths_weather_data();
    void figures_within_the_earths_weather();
    void reply_failures_in_the_users_words_data();
    void reply_failures_in_the_users_words();
    void settings_are_read_leniently();
    void rows_are_in_the_zone_the_time_row_names_data();
    void rows_are_in_the_zone_the_time_row_names();
    void figures_time_names_the_day_when_not_today();
    void a_silent_service_is_given_up();
};

// The coordinates are sent as given, only percent-encoded: "+" becomes %2B and the leading blank
// %20. The base's trailing slash is not doubled before v1/forecast.
void TestForecastRows::request_url() {
    QCOMPARE(forecast_url("https://api.example/", "+52.52", " 13.4"),
             QStringLiteral("https://api.example/v1/forecast?latitude=%2B52.52&longitude=%2013.4&timezone=auto"
                            "&current=temperature_2m%2Crelative_humidity_2m%2Cdew_point_2m%2Cpressure_msl%2C"
                            "surface_pressure%2Ccloud_cover%2Cwind_speed_10m%2Cwind_direction_10m%2Cweather_code"
                            "&hourly=pressure_msl&past_hours=6&forecast_hours=1"));
}

// A reply of 1 MiB (as large as is taken) of small members around the real ones: read and turned
// into rows in moments, as every refresh of a hostile server's reply is.
void TestForecastRows::reply_of_many_keys_costs_moments() {
    QByteArray padding;
    // Each padding member ends with a comma, and the real members follow the insertion point, so
    // the object stays valid JSON. 16 bytes are left spare below the cap.
    for (int i = 0; padding.size() < FORECAST_MAX_BYTES - FORECAST_REPLY.size() - 16; ++i)
        padding += "\"x" + QByteArray::number(i) + "\":0,";
    QByteArray reply = FORECAST_REPLY;
    // 11 is the length of "current":{, so the padding goes in as the first members of current.
    reply.insert(reply.indexOf("\"current\":{") + 11, padding);
    // The padded reply must stay within the accepted size, or decode_reply could reject it before
    // the timing means anything.
    QVERIFY(reply.size() <= FORECAST_MAX_BYTES);
    testsupport::CpuTimer timer;
    const Value decoded = decode_reply(reply);
    const ConditionRows rows = conditions_rows(decoded, settings_for("metric"), NOW);
    const qint64 ms = timer.elapsed();
    // The rows drawn from the real members must match the unpadded reply's, so the padding changes
    // nothing it does not name.
    const ConditionRows expected = conditions_rows(fixture(), settings_for("metric"), NOW);
    QCOMPARE(rows.sky, expected.sky);
    QCOMPARE(rows.dew, expected.dew);
    QCOMPARE(rows.pres, expected.pres);
    QCOMPARE(rows.wind, expected.wind);
    // Over a minute of one core for each reply when every key was looked up among all before it.
    QVERIFY2(ms < testsupport::wait_bound_ms(1000), qPrintable(QStringLiteral("%1 ms").arg(ms)));
}

void TestForecastRows::recorded_reply_in_both_unit_systems() {
    const ConditionRows m = conditions_rows(fixture(), settings_for("metric"), NOW);
    QCOMPARE(m.time, QStringLiteral("2026-12-15T21:45 (Europe/Berlin)"));
    QCOMPARE(m.loc, QStringLiteral("52.52, 13.42"));
    QCOMPARE(m.sky, QStringLiteral("Mainly clear | Temp 2.4\u00b0C | Cloud 12%"));
    // The spread 2.4 - 1.1 = 1.3 lies in [1, 2), hence HIGH.
    QCOMPARE(m.dew, QStringLiteral("Dew 1.1\u00b0C | RH 91% | Spread 1.3\u00b0C | HIGH"));
    // The hourly change of +0.8 hPa is beyond 0.7, hence the up arrow.
    QCOMPARE(m.pres, QStringLiteral("1021.6 hPa \u2191 (+0.8/3h) | Sfc 1016.9 hPa"));
    QCOMPARE(m.wind, QStringLiteral("8 km/h @ 245\u00b0"));
    // Sun and moon times depend on whether the almanac is built in, so only the shape is checked:
    // HH:MM or a dash for each.
    QVERIFY2(QRegularExpression(QStringLiteral("^Rise (\\d\\d:\\d\\d|\u2014) \\| Set (\\d\\d:\\d\\d|\u2014)$")).match(m.sun).hasMatch(),
             qPrintable(m.sun));
    QVERIFY2(QRegularExpression(QStringLiteral("^(New Moon|Waxing Crescent|First Quarter|Waxing Gibbous|Full Moon|"
                                               "Waning Gibbous|Last Quarter|Waning Crescent) \\| \\d{1,3}% \\| "
                                               "\\d{1,2}\\.\\dd \\| Rise (\\d\\d:\\d\\d|\u2014) \\| Set (\\d\\d:\\d\\d|\u2014)$"))
                 .match(m.moon).hasMatch(),
             qPrintable(m.moon));

    // " Imperial " is trimmed and case is ignored; the source tag is appended in brackets.
    const ConditionRows i = conditions_rows(fixture(), settings_for(" Imperial ", "IP"), NOW);
    QCOMPARE(i.time, QStringLiteral("2026-12-15T21:45 (Europe/Berlin) [IP]"));
    // The platform source, stored under its old tag, is shown as the desktop's location service.
    QCOMPARE(conditions_rows(fixture(), settings_for("metric", "WinRT"), NOW).time,
             QStringLiteral("2026-12-15T21:45 (Europe/Berlin) [GeoClue]"));
    // 2.4 °C is 36.32 °F and 1.1 °C is 33.98 °F, shown to one decimal.
    QCOMPARE(i.sky, QStringLiteral("Mainly clear | Temp 36.3\u00b0F | Cloud 12%"));
    // The spread is 2.34 °F either way it is worked out, yet the label stays HIGH from the 1.3 °C
    // spread.
    QCOMPARE(i.dew, QStringLiteral("Dew 34.0\u00b0F | RH 91% | Spread 2.3\u00b0F | HIGH"));
    // 1021.6 hPa is 30.17 inHg and the +0.8 hPa change is about 0.024 inHg, shown as +0.02. The
    // surface 1016.9 hPa is 30.03 inHg.
    QCOMPARE(i.pres, QStringLiteral("30.17 inHg \u2191 (+0.02/3h) | Sfc 30.03 inHg"));
    // 8 km/h is 4.97 mph, shown without decimals as 5.
    QCOMPARE(i.wind, QStringLiteral("5 mph @ 245\u00b0"));
    // Sun and moon rows do not depend on the unit system.
    QCOMPARE(i.sun, m.sun);
    QCOMPARE(i.moon, m.moon);
}

void TestForecastRows::rows_for_changed_replies_data() {
    // Each change: a JSON pointer into the recorded reply and its new value ("-" removes the member).
    using Changes = QList<QPair<QString, QByteArray>>;
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("expected");
    const QString hp = QStringLiteral("/hourly/pressure_msl");
    // The trend compares the last hourly value with the one four from the end, three hours
    // earlier. Here both are 1021.0, so the change is +0.0 and steady; the values between are not
    // read.
    QTest::newRow("change of zero") << Changes{{hp, "[1,1021.0,5,6,1021.0]"}} << "metric" << "pres"
                                    << QStringLiteral("1021.6 hPa \u2192 (+0.0/3h) | Sfc 1016.9 hPa");
    // 1000.0 - 1000.04 = -0.04 keeps its sign as -0.0 while the arrow stays steady.
    QTest::newRow("change of -0.04") << Changes{{hp, "[1000.04,2,3,1000.0]"}} << "metric" << "pres"
                                     << QStringLiteral("1021.6 hPa \u2192 (-0.0/3h) | Sfc 1016.9 hPa");
    // 1000.0 - 1002.0 = -2.0 hPa, about -0.059 inHg, shown as -0.06 with the down arrow.
    QTest::newRow("falling") << Changes{{hp, "[1002.0,2,3,1000.0]"}} << "imperial" << "pres"
                             << QStringLiteral("30.17 inHg \u2193 (-0.06/3h) | Sfc 30.03 inHg");
    // No trend known, no arrow: not even the steady one.
    QTest::newRow("3 hourly values") << Changes{{hp, "[1020.1,1020.4,1025.8]"}} << "metric" << "pres"
                                     << QStringLiteral("1021.6 hPa | Sfc 1016.9 hPa");
    // A null, NaN or "nan" at either end leaves the trend unknown, so the arrow and the change
    // both go.
    QTest::newRow("null as last value") << Changes{{hp, "[1000,2,3,1004,null]"}} << "metric" << "pres"
                                        << QStringLiteral("1021.6 hPa | Sfc 1016.9 hPa");
    QTest::newRow("null four from the end") << Changes{{hp, "[null,2,3,1004]"}} << "metric" << "pres"
                                            << QStringLiteral("1021.6 hPa | Sfc 1016.9 hPa");
    QTest::newRow("NaN as last value") << Changes{{hp, "[1000,2,3,NaN]"}} << "metric" << "pres"
                                       << QStringLiteral("1021.6 hPa | Sfc 1016.9 hPa");
    QTest::newRow("nan text four from the end") << Changes{{hp, "[\"nan\",2,3,1000]"}} << "metric" << "pres"
                                                << QStringLiteral("1021.6 hPa | Sfc 1016.9 hPa");
    // A null hourly member is read as having no values, not as a malformed reply.
    QTest::newRow("no hourly") << Changes{{"/hourly", "null"}} << "metric" << "pres"
                               << QStringLiteral("1021.6 hPa | Sfc 1016.9 hPa");
    // An hourly pressure no sea level has gives no trend either.
    QTest::newRow("hourly pressure of 5000 hPa") << Changes{{hp, "[1000,2,3,5000]"}} << "metric" << "pres"
                                                 << QStringLiteral("1021.6 hPa | Sfc 1016.9 hPa");
    QTest::newRow("hourly pressure of 849.9 hPa") << Changes{{hp, "[849.9,2,3,1000]"}} << "metric" << "pres"
                                                  << QStringLiteral("1021.6 hPa | Sfc 1016.9 hPa");
    // 850 and 1100 hPa are the accepted ends, so a change of +250.0 is still shown.
    QTest::newRow("hourly pressures at the ends") << Changes{{hp, "[850,2,3,1100]"}} << "metric" << "pres"
                                                  << QStringLiteral("1021.6 hPa \u2191 (+250.0/3h) | Sfc 1016.9 hPa");
    // Without a surface pressure the whole "| Sfc" part goes rather than showing a dash.
    QTest::newRow("no surface pressure") << Changes{{"/current/surface_pressure", "-"}} << "metric" << "pres"
                                         << QStringLiteral("1021.6 hPa \u2191 (+0.8/3h)");
    // A null current is read as empty, unlike a list in its place, which fails.
    QTest::newRow("nothing known") << Changes{{"/current", "null"}, {"/hourly", "{}"}} << "metric" << "pres"
                                   << QStringLiteral("\u2014 hPa");
    QTest::newRow("nothing known, imperial") << Changes{{"/current", "{}"}, {"/hourly", "{}"}} << "imperial" << "sky"
                                             << QStringLiteral("\u2014 | Temp \u2014\u00b0F | Cloud \u2014%");
    // Code 4 is a number but not in the table, so the sky shows a dash.
    QTest::newRow("unknown weather code") << Changes{{"/current/weather_code", "4"}} << "metric" << "sky"
                                          << QStringLiteral("\u2014 | Temp 2.4\u00b0C | Cloud 12%");
    // A code given as text is read as a number.
    QTest::newRow("weather code as text") << Changes{{"/current/weather_code", "\"3\""}} << "metric" << "sky"
                                          << QStringLiteral("Overcast | Temp 2.4\u00b0C | Cloud 12%");
    // The fraction is dropped: 45.9 gives Fog (45), while rounding would give 46, which the table
    // lacks.
    QTest::newRow("weather code with fraction") << Changes{{"/current/weather_code", "45.9"}} << "metric" << "sky"
                                                << QStringLiteral("Fog | Temp 2.4\u00b0C | Cloud 12%");
    // Without a zone the rows use the computer's and say "local".
    QTest::newRow("no timezone") << Changes{{"/timezone", "-"}} << "metric" << "time"
                                 << QStringLiteral("2026-12-15T21:45 (local)");
    // Markup is not interpreted; it shows as written.
    QTest::newRow("markup stays text") << Changes{{"/timezone", "\"<b>Zone</b>\""}} << "metric" << "time"
                                       << QStringLiteral("2026-12-15T21:45 (<b>Zone</b>)");
    // A zone that is not text is shown as compact JSON, and a lone surrogate comes out as
    // replacement characters.
    QTest::newRow("timezone an object holding a lone surrogate")
        << Changes{{"/timezone", R"({"z": "\udddd"})"}} << "metric" << "time"
        << QStringLiteral(R"(2026-12-15T21:45 ({"z":"\ufffd\ufffd\ufffd"}))");
    // Texts far longer than a row are cut before they are formatted (whole code points kept).
    const QByteArray huge(5'000'000, 'Z');
    // The zone name is cut to ZONE_NAME_MAX_CHARS.
    QTest::newRow("5 MB zone name") << Changes{{"/timezone", '"' + huge + '"'}} << "metric" << "time"
                                    << "2026-12-15T21:45 (" + QString(ZONE_NAME_MAX_CHARS, 'Z') + ')';
    // The row tells the time at the site by this computer's clock, whatever the reply's own says.
    QTest::newRow("5 MB time text") << Changes{{"/current/time", '"' + huge + '"'}} << "metric" << "time"
                                    << QStringLiteral("2026-12-15T21:45 (Europe/Berlin)");
    // The reply's own time is ignored even when it names another day.
    QTest::newRow("time text of another day") << Changes{{"/current/time", "\"2026-12-14T08:00\""}} << "metric" << "time"
                                              << QStringLiteral("2026-12-15T21:45 (Europe/Berlin)");
    // ZONE_NAME_MAX_CHARS - 1 letters, then one code point written as a surrogate pair, then "b".
    // The pair counts as one character, so it fits exactly and only "b" is cut.
    QTest::newRow("zone cut after a pair") << Changes{{"/timezone", '"' + QByteArray(ZONE_NAME_MAX_CHARS - 1, 'a') + R"(\ud83c\udf0cb")"}}
                                           << "metric" << "time"
                                           << "2026-12-15T21:45 (" + QString(ZONE_NAME_MAX_CHARS - 1, 'a') + "\U0001F30C)";
    // The list is shown as JSON and cut after 64 characters, "[" plus 31 times "1," plus "1", the
    // same bound as for a text.
    QTest::newRow("zone a long list") << Changes{{"/timezone", '[' + QByteArray("1,").repeated(100000) + "1]"}} << "metric"
                                      << "time" << "2026-12-15T21:45 ([" + QString("1,").repeated(31) + "1)";
    // Without a dew point there is no spread and no label, only dashes.
    QTest::newRow("dew point missing") << Changes{{"/current/dew_point_2m", "null"}} << "metric" << "dew"
                                       << QStringLiteral("Dew \u2014\u00b0C | RH 91% | Spread \u2014\u00b0C | \u2014");
    // Dew 3.0 °C is 37.4 °F; the spread 2.4 - 3.0 = -0.6 °C becomes -1.08 °F, shown as -1.1, and
    // is EXTREME.
    QTest::newRow("dew above the air") << Changes{{"/current/dew_point_2m", "3.0"}} << "imperial" << "dew"
                                       << QStringLiteral("Dew 37.4\u00b0F | RH 91% | Spread -1.1\u00b0F | EXTREME");
    // The labels go with the figures the rows show.
    QTest::newRow("spread shown 2.0") << Changes{{"/current/temperature_2m", "5.1"}, {"/current/dew_point_2m", "3.1"}}
                                      << "metric" << "dew"
                                      << QStringLiteral("Dew 3.1\u00b0C | RH 91% | Spread 2.0\u00b0C | MED");
    // 4.0 °C of spread is 7.2 °F; LOW follows the Celsius figure. 0.1 °C is 32.18 °F, shown as
    // 32.2.
    QTest::newRow("spread shown 4.0") << Changes{{"/current/temperature_2m", "4.1"}, {"/current/dew_point_2m", "0.1"}}
                                      << "imperial" << "dew"
                                      << QStringLiteral("Dew 32.2\u00b0F | RH 91% | Spread 7.2\u00b0F | LOW");
    // Shown +0.7 is at the threshold, not past it, so the arrow is steady.
    QTest::newRow("change shown +0.7") << Changes{{hp, "[1000.0,2,3,1000.7]"}} << "metric" << "pres"
                                       << QStringLiteral("1021.6 hPa \u2192 (+0.7/3h) | Sfc 1016.9 hPa");
    QTest::newRow("change shown -0.7") << Changes{{hp, "[1013.9,2,3,1013.2]"}} << "metric" << "pres"
                                       << QStringLiteral("1021.6 hPa \u2192 (-0.7/3h) | Sfc 1016.9 hPa");
    // " 14 " is trimmed and read; "x" is no number and shows as a dash.
    QTest::newRow("numbers as texts") << Changes{{"/current/wind_speed_10m", "\" 14 \""}, {"/current/wind_direction_10m", "\"x\""}}
                                      << "metric" << "wind" << QStringLiteral("14 km/h @ \u2014\u00b0");
}

void TestForecastRows::rows_for_changed_replies() {
    using Changes = QList<QPair<QString, QByteArray>>;
    QFETCH(Changes, changes);
    QFETCH(QString, units);
    QFETCH(QString, row);
    QFETCH(QString, expected);
    // Each test edits its own fresh copy, with the changes applied in table order.
    Value reply = fixture();
    for (const auto& [pointer, value] : changes) {
        const kit::json::Value::json_pointer ptr(pointer.toStdString());
        // "-" erases the member named by the pointer's last token from its parent; any other text
        // is parsed by decode_reply, the same parser real replies go through.
        if (value == "-") reply[ptr.parent_pointer()].erase(ptr.back());
        else reply[ptr] = decode_reply(value);
    }
    const ConditionRows r = conditions_rows(reply, settings_for(units.toStdString()), NOW);
    // A row name not in the map gives an empty text, so the compare fails instead of passing.
    const QMap<QString, QString> rows{{"pres", r.pres}, {"sky", r.sky}, {"time", r.time}, {"dew", r.dew}, {"wind", r.wind}};
    QCOMPARE(rows.value(row), expected);
}

// Each row is broken in its structure, not just in one figure, and must throw rather than yield
// rows. Units that are not text fail too, unlike text units that merely are not imperial.
void TestForecastRows::failures_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("units_json");
    QTest::newRow("reply is a list") << QByteArray("[1, 2]") << "\"metric\"";
    QTest::newRow("weather code not a number") << QByteArray(R"({"current":{"weather_code":"rain"}})") << "\"metric\"";
    QTest::newRow("weather code a list") << QByteArray(R"({"current":{"weather_code":[1]}})") << "\"metric\"";
    QTest::newRow("current not an object") << QByteArray(R"({"current":[1]})") << "\"metric\"";
    QTest::newRow("units not text") << QByteArray(R"({"current":{}})") << "7";
}

void TestForecastRows::failures() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, units_json);
    RowSettings s = settings_for(Value::parse(units_json.toStdString()));
    // Any exception derived from std::exception is accepted for the row cases.
    QVERIFY_THROWS_EXCEPTION(std::exception, conditions_rows(decode_reply(reply), s, NOW));
    // Truncated JSON and an empty reply fail with Failure in every row.
    QVERIFY_THROWS_EXCEPTION(Failure, decode_reply("{\"current\": "));
    QVERIFY_THROWS_EXCEPTION(Failure, decode_reply(""));
}

void TestForecastRows::server_texts_stay_plain() {
    // Every direction control, as JSON escapes, spread through the reply's texts.
    const QByteArray controls = R"(\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069)";
    Value reply = fixture();
    // The controls sit inside the zone name and after it; all must go for the name to read as
    // Europe/Berlin.
    reply["timezone"] = decode_reply(R"("Europe/)" + controls + R"(Berlin\u202e")");
    reply["current"]["time"] = decode_reply(R"("\u202e2026-12-15)" + controls + R"(T21:45")");
    // Cut at its bound after the controls are gone, so the zone keeps all of its letters.
    const QString zone(ZONE_NAME_MAX_CHARS, 'Z');
    const ConditionRows r = conditions_rows(reply, settings_for("metric", "IP"), NOW);
    // The reply's time, full of controls, is ignored anyway; the clock comes from NOW.
    QCOMPARE(r.time, QStringLiteral("2026-12-15T21:45 (Europe/Berlin) [IP]"));
    // 110 controls stand before ZONE_NAME_MAX_CHARS letters; since they go before the cut, every
    // letter stays.
    reply["timezone"] = decode_reply('"' + controls.repeated(10) + zone.toLatin1() + '"');
    QCOMPARE(conditions_rows(reply, settings_for("metric"), NOW).time, "2026-12-15T21:45 (" + zone + ')');
    // A failure that quotes the reply is plain too.
    reply["current"]["weather_code"] = decode_reply(R"("ra)" + controls + R"(in")");
    // QFAIL is reached only if no Failure is thrown.
    try {
        conditions_rows(reply, settings_for("metric"), NOW);
        QFAIL("a weather code that is no number must fail");
    } catch (const Failure& f) {
        // The quoted reply text has lost its direction controls.
        QCOMPARE(f.text(), QStringLiteral("weather code is not a number: rain"));
    }
    // C0 and C1 controls and DEL go too; a line break (NEL among them) or tab is a space, so the row
    // stays one line.
    reply["current"]["weather_code"] = 1;
    reply["timezone"] = decode_reply(R"("Europe/Berlin\u0007\u001b[31m\n\u0085x\u007f\u009b\ty\r\u2028z\u2029")");
    // BEL, ESC, DEL and U+009B go, leaving the escape sequence's printable tail "[31m". Line feed,
    // U+0085, tab, carriage return, U+2028 and U+2029 each become one space, so two spaces appear
    // where two breaks meet. section takes what follows the first " (".
    QCOMPARE(conditions_rows(reply, settings_for("metric"), NOW).time.section(" (", 1), QStringLiteral("Europe/Berlin[31m  x y  z )"));
    // NUL and ESC go and U+061C, a direction mark, goes; in the failure text the words end up
    // separated by single spaces.
    reply["current"]["weather_code"] = decode_reply(R"("ra\u0000\u001bin\r\nnow\u2029later\u061c")");
    try {
        conditions_rows(reply, settings_for("metric"), NOW);
        QFAIL("a weather code that is no number must fail");
    } catch (const Failure& f) {
        QCOMPARE(f.text(), QStringLiteral("weather code is not a number: rain now later"));
    }
    // The rest of the text is left alone: marks that change no direction stay.
    QCOMPARE(kit::text::without_bidi_controls(QStringLiteral("a\u200bb\u061cc\u2060")), QStringLiteral("a\u200bbc\u2060"));
}

// Each value is beyond any real weather for the members it goes into: not finite, too large,
// negative or out of range.
void TestForecastRows::figures_beyond_the_service_show_dashes_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("NaN") << QByteArray("NaN");
    QTest::newRow("Infinity") << QByteArray("Infinity");
    QTest::newRow("-Infinity") << QByteArray("-Infinity");
    QTest::newRow("1.7e308") << QByteArray("1.7e308");
    QTest::newRow("-1e7") << QByteArray("-1e7");
    QTest::newRow("nan as text") << QByteArray("\"nan\"");
    QTest::newRow("inf as text") << QByteArray("\" -inf \"");
    QTest::newRow("seven digits") << QByteArray("9999999.5");
    QTest::newRow("5000") << QByteArray("5000");
    QTest::newRow("-200") << QByteArray("-200");
}

// A figure no weather has shows as a dash, and nothing (dew risk, spread, trend arrow) is worked
// out from it: no "nan", "inf" or 309 digits in a row.
void TestForecastRows::figures_beyond_the_service_show_dashes() {
    QFETCH(QByteArray, value);
    // All numeric current members except the dew point get the value, so the dew point stays valid
    // while the others do not.
    Value reply = fixture();
    for (const char* key : {"temperature_2m", "relative_humidity_2m", "pressure_msl", "surface_pressure", "cloud_cover",
                            "wind_speed_10m", "wind_direction_10m"})
        reply["current"][key] = decode_reply(value);
    // A code that is a number but no code of the table shows no weather (a text that is no integer
    // fails the pass).
    if (!value.startsWith('"')) reply["current"]["weather_code"] = decode_reply(value);
    // The value also becomes the last hourly pressure, so no trend and no arrow may come from it.
    reply["hourly"]["pressure_msl"] = decode_reply("[1020,2,3," + value + "]");
    for (const char* units : {"metric", "imperial"}) {
        const ConditionRows r = conditions_rows(reply, settings_for(units), NOW);
        const QString all = r.sky + '\n' + r.dew + '\n' + r.pres + '\n' + r.wind;
        // "e+" catches exponent notation and "99999999" a long run of digits; the arrow characters
        // must be absent.
        for (const char* bad : {"nan", "inf", "NaN", "Inf", "e+", "99999999", "\u2192", "\u2191", "\u2193"})
            QVERIFY2(!all.contains(QString::fromUtf8(bad)), qPrintable(all));
        const QString t = units == QLatin1String("metric") ? QStringLiteral("\u00b0C") : QStringLiteral("\u00b0F");
        const QString p = units == QLatin1String("metric") ? QStringLiteral("hPa") : QStringLiteral("inHg");
        const QString w = units == QLatin1String("metric") ? QStringLiteral("km/h") : QStringLiteral("mph");
        // Everything after the weather text: temperature and cloud cover are both dashes.
        QCOMPARE(r.sky.section(" | ", 1), "Temp \u2014" + t + " | Cloud \u2014%");
        // A number outside the table gives a dash for the weather; a text value leaves the
        // recorded code in place.
        if (!value.startsWith('"')) QVERIFY2(r.sky.startsWith(u"\u2014 | "_qs), qPrintable(r.sky));
        // The dew point is good, the temperature is not: no spread and no risk.
        QVERIFY2(r.dew.endsWith("| RH \u2014% | Spread \u2014" + t + " | \u2014"), qPrintable(r.dew));
        // Only a dash and the unit: no surface part and no trend.
        QCOMPARE(r.pres, "\u2014 " + p);
        // Speed and direction are both dashes.
        QCOMPARE(r.wind, "\u2014 " + w + " @ \u2014\u00b0");
    }
}

// Each row sets one current member to a value at or just past the end of its accepted range and
// names the row that shows it.
void TestForecastRows::figures_within_the_earths_weather_data() {
    QTest::addColumn<QString>("key");  // under "current"
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("expected");
    const QString sky = QStringLiteral("sky"), dew = QStringLiteral("dew"), pres = QStringLiteral("pres"),
                  wind = QStringLiteral("wind");
    const QString metric = QStringLiteral("metric");
    auto add = [](const char* name, const char* key, const char* value, const QString& units, const QString& row,
                  const QString& expected) {
        QTest::newRow(name) << QString::fromLatin1(key) << QByteArray(value) << units << row << expected;
    };
    // Each end of each range is shown, and so is what is derived from it; a step past it is a dash,
    // and nothing is derived from it.
    add("air -100", "temperature_2m", "-100", metric, dew, u"Dew 1.1°C | RH 91% | Spread -101.1°C | EXTREME"_qs);
    // The air's range is -100 to 70 °C, both ends shown; 70.1 and -100.1 are dashes and give no
    // spread or label.
    add("air 70", "temperature_2m", "70", metric, sky, u"Mainly clear | Temp 70.0°C | Cloud 12%"_qs);
    add("air 70.1", "temperature_2m", "70.1", metric, dew, u"Dew 1.1°C | RH 91% | Spread —°C | —"_qs);
    add("air 9999999.9", "temperature_2m", "9999999.9", metric, sky, u"Mainly clear | Temp —°C | Cloud 12%"_qs);
    add("air -100.1", "temperature_2m", "-100.1", "imperial", dew, u"Dew 34.0°F | RH 91% | Spread —°F | —"_qs);
    // 2.4 - 70 = -67.6, a negative spread, so EXTREME.
    add("dew 70", "dew_point_2m", "70", metric, dew, u"Dew 70.0°C | RH 91% | Spread -67.6°C | EXTREME"_qs);
    // The dew point is out of range here, so the spread and label go with it.
    add("dew -100.5", "dew_point_2m", "-100.5", metric, dew, u"Dew —°C | RH 91% | Spread —°C | —"_qs);
    // Humidity is accepted from 0 to 100 and has no part in the spread or label.
    add("humidity 100", "relative_humidity_2m", "100", metric, dew, u"Dew 1.1°C | RH 100% | Spread 1.3°C | HIGH"_qs);
    add("humidity 0", "relative_humidity_2m", "0", metric, dew, u"Dew 1.1°C | RH 0% | Spread 1.3°C | HIGH"_qs);
    add("humidity 150", "relative_humidity_2m", "150", metric, dew, u"Dew 1.1°C | RH —% | Spread 1.3°C | HIGH"_qs);
    add("humidity -0.1", "relative_humidity_2m", "-0.1", metric, dew, u"Dew 1.1°C | RH —% | Spread 1.3°C | HIGH"_qs);
    // Cloud cover is accepted up to 100%.
    add("cloud 100", "cloud_cover", "100", metric, sky, u"Mainly clear | Temp 2.4°C | Cloud 100%"_qs);
    add("cloud 250", "cloud_cover", "250", metric, sky, u"Mainly clear | Temp 2.4°C | Cloud —%"_qs);
    // The sea-level range is 850 to 1100 hPa. The trend comes from the hourly values, so it still
    // shows when the current figure is a dash.
    add("sea level 850", "pressure_msl", "850", metric, pres, u"850.0 hPa ↑ (+0.8/3h) | Sfc 1016.9 hPa"_qs);
    add("sea level 1100", "pressure_msl", "1100", metric, pres, u"1100.0 hPa ↑ (+0.8/3h) | Sfc 1016.9 hPa"_qs);
    add("sea level 849.9", "pressure_msl", "849.9", metric, pres, u"— hPa ↑ (+0.8/3h) | Sfc 1016.9 hPa"_qs);
    add("sea level 5000", "pressure_msl", "5000", metric, pres, u"— hPa ↑ (+0.8/3h) | Sfc 1016.9 hPa"_qs);
    // Surface pressure is accepted from 300 to 1100 hPa; outside that the Sfc part is left out
    // rather than dashed.
    add("surface 300", "surface_pressure", "300", metric, pres, u"1021.6 hPa ↑ (+0.8/3h) | Sfc 300.0 hPa"_qs);
    add("surface 299.9", "surface_pressure", "299.9", metric, pres, u"1021.6 hPa ↑ (+0.8/3h)"_qs);
    add("surface 1100.1", "surface_pressure", "1100.1", metric, pres, u"1021.6 hPa ↑ (+0.8/3h)"_qs);
    // The reply gives the wind in km/h: 150 m/s is 540 km/h.
    add("wind 540 km/h", "wind_speed_10m", "540", metric, wind, u"540 km/h @ 245°"_qs);
    // 540 km/h times 0.621371 is 335.5, shown as 336 mph.
    add("wind 540 km/h, imperial", "wind_speed_10m", "540", "imperial", wind, u"336 mph @ 245°"_qs);
    add("wind 540.1 km/h", "wind_speed_10m", "540.1", metric, wind, u"— km/h @ 245°"_qs);
    add("wind 900000 km/h", "wind_speed_10m", "900000", metric, wind, u"— km/h @ 245°"_qs);
    // A negative speed is a dash, while 0 km/h is a real calm.
    add("wind -0.5 km/h", "wind_speed_10m", "-0.5", metric, wind, u"— km/h @ 245°"_qs);
    add("calm", "wind_speed_10m", "0", metric, wind, u"0 km/h @ 245°"_qs);
    // Directions from 0 to 360 are shown; 720 and -1 are dashes.
    add("direction 0", "wind_direction_10m", "0", metric, wind, u"8 km/h @ 0°"_qs);
    add("direction 360", "wind_direction_10m", "360", metric, wind, u"8 km/h @ 360°"_qs);
    add("direction 720", "wind_direction_10m", "720", metric, wind, u"8 km/h @ —°"_qs);
    add("direction -1", "wind_direction_10m", "-1", metric, wind, u"8 km/h @ —°"_qs);
    // Codes outside the table show a dash for the weather; 99 is the last code in it.
    add("weather code 250", "weather_code", "250", metric, sky, u"— | Temp 2.4°C | Cloud 12%"_qs);
    add("weather code -1", "weather_code", "-1", metric, sky, u"— | Temp 2.4°C | Cloud 12%"_qs);
    add("weather code 99", "weather_code", "99", metric, sky, u"Thunderstorm + heavy hail | Temp 2.4°C | Cloud 12%"_qs);
}

void TestForecastRows::figures_within_the_earths_weather() {
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, units);
    QFETCH(QString, row);
    QFETCH(QString, expected);
    Value reply = fixture();
    reply["current"][key.toStdString()] = decode_reply(value);
    const ConditionRows r = conditions_rows(reply, settings_for(units.toStdString()), NOW);
    // Any row name other than sky, dew or pres picks the wind row.
    const QString shown = row == u"sky"_qs ? r.sky : row == u"dew"_qs ? r.dew : row == u"pres"_qs ? r.pres : r.wind;
    QCOMPARE(shown, expected);
}

void TestForecastRows::reply_failures_in_the_users_words_data() {
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<QString>("failure");
    // A byte that cannot occur in UTF-8 inside an otherwise valid reply.
    QTest::newRow("not UTF-8") << HttpReply::json("{\"timezone\": \"Europe/Berl\xffin\"}")
                               << QStringLiteral("The service's reply is not UTF-8 text");
    // The reply stops partway through a multi-byte sequence.
    QTest::newRow("cut inside a character") << HttpReply::json("{\"timezone\": \"\xe2\x82")
                                            << QStringLiteral("The service's reply is not UTF-8 text");
    // A leading byte-order mark is refused with its own text rather than skipped.
    QTest::newRow("byte-order mark") << HttpReply::json("\xEF\xBB\xBF{}")
                                     << QStringLiteral("The service's reply starts with a byte-order mark");
    // The parser's message, with the position of the error, is passed on after the fixed opening.
    QTest::newRow("not JSON") << HttpReply::json("<html>")
                              << QStringLiteral("The service's reply is not JSON: Expecting value at char 0");
    // A redirect to plain http and one to another scheme are both refused, with different texts.
    QTest::newRow("redirect to plain http") << HttpReply::redirect(QStringLiteral("http://127.0.0.1:9/v1/forecast"))
                                            << QStringLiteral("Redirect to a plain http address refused");
    QTest::newRow("redirect to ftp") << HttpReply::redirect(QStringLiteral("ftp://127.0.0.1:9/v1/forecast"))
                                     << QStringLiteral("Redirect to an address that is not https refused");
}

// What failed, as the LAT/LON row tells it: in words about the service's reply, not about files,
// codecs or the HTTP library.
void TestForecastRows::reply_failures_in_the_users_words() {
    QFETCH(HttpReply, reply);
    QFETCH(QString, failure);
    // The server answers with the one reply given.
    testsupport::HttpServer server({reply});
    QVERIFY(server.isListening());
    QString got;
    try {
        fetch_forecast(server.url(), QStringLiteral("52.52"), QStringLiteral("13.42"), 5000);
    } catch (const Failure& f) {
        got = f.text();
    }
    // got stays empty if no Failure was thrown, so a success fails the compare as well.
    QCOMPARE(got, failure);
}

void TestForecastRows::units_texts_data() {
    QTest::addColumn<QByteArray>("units");
    QTest::addColumn<bool>("imperial");
    // Blanks and case do not matter; "imp" and "imperialist" count as imperial as well.
    QTest::newRow("Imperial with blanks") << QByteArray("\"  IMPERIAL \"") << true;
    QTest::newRow("imp") << QByteArray("\"imp\"") << true;
    QTest::newRow("imperialist") << QByteArray("\"imperialist\"") << true;
    QTest::newRow("metric") << QByteArray("\"metric\"") << false;
    QTest::newRow("empty") << QByteArray("\"\"") << false;
    // Null, empty and any other text mean metric.
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("other") << QByteArray("\"nautical\"") << false;
}

void TestForecastRows::units_texts() {
    QFETCH(QByteArray, units);
    QFETCH(bool, imperial);
    QCOMPARE(is_imperial(decode_reply(units)), imperial);
}

void TestForecastRows::fnum_rounds_exactly() {
    // No value shows as a dash.
    QCOMPARE(fnum(std::nullopt), QStringLiteral("\u2014"));
    // The sign of a small negative is kept after rounding.
    QCOMPARE(fnum(-0.04, 1), QStringLiteral("-0.0"));
    QCOMPARE(fnum(0.25, 1), QStringLiteral("0.2"));   // exact tie: even digit
    QCOMPARE(fnum(0.35, 1), QStringLiteral("0.3"));   // 0.35 is just below the tie as a double
    // 2.5 is an exact tie and rounds to the even 2.
    QCOMPARE(fnum(2.5, 0), QStringLiteral("2"));
    // Large values stay in plain digits, with no exponent.
    QCOMPARE(fnum(1234567.0, 0), QStringLiteral("1234567"));
}

// row_settings trims text members and turns a numeric longitude into its text, -0.12. A config
// without units gets "metric".
void TestForecastRows::settings_are_read_leniently() {
    Value cfg = Value::object();
    cfg["latitude"] = "  51.5 ";
    cfg["longitude"] = -0.12;
    cfg["last_loc_source"] = " IP ";
    const RowSettings s = row_settings(cfg);
    QCOMPARE(s.lat, QStringLiteral("51.5"));
    QCOMPARE(s.lon, QStringLiteral("-0.12"));
    QCOMPARE(s.last_loc_source, QStringLiteral("IP"));
    QCOMPARE(s.units, Value("metric"));
}

// TIME, SUN and MOON in one zone: the one the TIME row names. "-" leaves a member out.
void TestForecastRows::rows_are_in_the_zone_the_time_row_names_data() {
    QTest::addColumn<QByteArray>("timezone");
    QTest::addColumn<QByteArray>("offset");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QTimeZone>("zone");
    const QTimeZone berlin_winter(3600);  // the computer's offset at NOW
    // Each row gives the reply's zone name and offset, the TIME text expected, and the zone the
    // sun and moon must be worked out in.
    QTest::newRow("named zone") << QByteArray("\"Europe/Berlin\"") << QByteArray("3600")
                                << "2026-12-15T21:45 (Europe/Berlin)" << QTimeZone("Europe/Berlin");
    // GMT and UTC are taken as UTC, with or without an offset.
    QTest::newRow("GMT") << QByteArray("\"GMT\"") << QByteArray("0") << "2026-12-15T20:45 (GMT)" << QTimeZone::utc();
    QTest::newRow("UTC") << QByteArray("\"UTC\"") << QByteArray("-") << "2026-12-15T20:45 (UTC)" << QTimeZone::utc();
    // A name the system knows wins over a conflicting offset: 20:45 UTC plus nine hours is 05:45
    // the next day.
    QTest::newRow("known name over its offset") << QByteArray("\"Asia/Tokyo\"") << QByteArray("3600")
                                                << "2026-12-16T05:45 (Asia/Tokyo)" << QTimeZone("Asia/Tokyo");
    // For an unknown name the reply's offset is used: -18000 s is five hours behind UTC, 15:45,
    // and the name is still shown.
    QTest::newRow("unknown name, the reply's offset") << QByteArray("\"Mars/Olympus_Mons\"") << QByteArray("-18000")
                                                      << "2026-12-15T15:45 (Mars/Olympus_Mons)" << QTimeZone(-18000);
    QTest::newRow("unknown name, no offset") << QByteArray("\"Mars/Olympus_Mons\"") << QByteArray("-")
                                             << "2026-12-15T21:45 (Mars/Olympus_Mons)" << berlin_winter;
    // 100000 s is nearly 28 hours, beyond any zone, so it is ignored like a missing offset and the
    // computer's zone is used.
    QTest::newRow("unknown name, offset past any zone's") << QByteArray("\"Mars\"") << QByteArray("100000")
                                                          << "2026-12-15T21:45 (Mars)" << berlin_winter;
    // An offset given as text is not taken either.
    QTest::newRow("unknown name, offset not whole") << QByteArray("\"Mars\"") << QByteArray("\"-18000\"")
                                                    << "2026-12-15T21:45 (Mars)" << berlin_winter;
    // Without a zone name the offset is ignored and the row says "local".
    QTest::newRow("no zone: the computer's, whatever the offset") << QByteArray("-") << QByteArray("-18000")
                                                                  << "2026-12-15T21:45 (local)" << berlin_winter;
}

void TestForecastRows::rows_are_in_the_zone_the_time_row_names() {
    QFETCH(QByteArray, timezone);
    QFETCH(QByteArray, offset);
    QFETCH(QString, time);
    QFETCH(QTimeZone, zone);
    Value reply = fixture();
    for (const auto& [key, value] : {std::pair{"timezone", timezone}, std::pair{"utc_offset_seconds", offset}}) {
        // "-" removes the member; anything else is parsed as JSON.
        if (value == "-") reply.erase(key);
        else reply[key] = decode_reply(value);
    }
    const ConditionRows r = conditions_rows(reply, settings_for("metric"), NOW);
    QCOMPARE(r.time, time);
    // local_rows, given the expected zone directly, yields the sun and moon rows conditions_rows
    // must match; the name "x" only labels the zone.
    const LocalRows expected = local_rows(settings_for("metric"), SiteZone{QStringLiteral("x"), zone}, NOW);
    QCOMPARE(r.sun, expected.sun);
    // Without the check below, a mix-up of zones could pass whenever both give the same times.
    QCOMPARE(r.moon, expected.moon);
    // The zones of the table other than Berlin's give other sun times, so the rows tell them apart.
    if (zone.offsetFromUtc(NOW) != 3600)
        QVERIFY(r.sun != local_rows(settings_for("metric"), SiteZone{QStringLiteral("x"), QTimeZone(3600)}, NOW).sun);
}

void TestForecastRows::figures_time_names_the_day_when_not_today() {
    const QTimeZone chatham("Pacific/Chatham");  // +12:45 in June
    const QDateTime came_in(QDate(2026, 6, 21), QTime(11, 0), QTimeZone::utc());  // 23:45 there
    // 11:00 UTC is 23:45 at the site; ten minutes later it is 23:55 there, the same day, so only
    // the time is shown.
    QCOMPARE(figures_time(came_in, chatham, came_in.addSecs(600)), QStringLiteral("23:45"));
    // Past the site's midnight the figures are yesterday's: the day is said.
    QCOMPARE(figures_time(came_in, chatham, came_in.addSecs(1200)), QStringLiteral("21 Jun 23:45"));
    // The day is the site's: in UTC both instants fall on one date.
    QCOMPARE(figures_time(came_in, QTimeZone::utc(), came_in.addSecs(1200)), QStringLiteral("11:00"));
}

void TestForecastRows::a_silent_service_is_given_up() {
    // The reply would come 4 s after the request's bound: the request fails at its bound.
    testsupport::HttpServer server({testsupport::HttpReply::slow(FORECAST_TIMEOUT_MS + 4000, FORECAST_REPLY)});
    QElapsedTimer clock;
    clock.start();
    QString failure;
    try {
        fetch_forecast(server.url(), QStringLiteral("52.52"), QStringLiteral("13.42"));
    } catch (const Failure& f) {
        failure = f.text();
    }
    const qint64 took = clock.elapsed();
    QCOMPARE(failure, QStringLiteral("The service did not answer within 12 s"));
    // The request must not give up more than 200 ms early, nor wait 2.5 s past its bound.
    QVERIFY2(took >= FORECAST_TIMEOUT_MS - 200 && took < FORECAST_TIMEOUT_MS + 2500, qPrintable(QString::number(took)));
    // Exactly one request arrives: the silent service is not tried again.
    QCOMPARE(server.request_count(), 1);
}

// main replaces the usual QTest macro so that TZ is set before the application object and any test
// exist.
int main(int argc, char** argv) {
    // "local" in a reply without a zone is the computer's zone: Berlin's, as in the recorded reply.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    // tzset, just above, makes the C library read the new TZ before any local time is converted.
    QCoreApplication app(argc, argv);
    TestForecastRows test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_forecast_rows.moc"
