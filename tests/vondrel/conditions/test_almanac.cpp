// The sun and moon times. The computer's zone is Europe/Berlin here (the test sets it itself, in
// whatever zone it is started), so "local" means a fixed offset of +01:00 in winter and +02:00 in
// summer.

#include "conditions/almanac.h"

#include <QtTest>

#include <array>
#include <cmath>
#include <ctime>

using namespace vondrel;

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

const QString DASH = QStringLiteral("\u2014");

QStringList texts(const SunMoonTimes& t) { return {t.sunrise, t.sunset, t.moonrise, t.moonset}; }

QStringList texts(const std::optional<SunMoonTimes>& t) { return t ? texts(*t) : QStringList{}; }

}  // namespace

class TestAlmanac : public QObject {
    Q_OBJECT
private slots:
    void coordinates_data();
    void coordinates();
    void zones_data();
    void zones();
    void zone_aliases_data();
    void zone_aliases();
    void local_date_crosses_midnight();
    void midnight_twice();
    void days_data();
    void days();
    void reference_table();
};

void TestAlmanac::coordinates_data() {
    QTest::addColumn<QVariant>("lat");
    QTest::addColumn<QVariant>("lon");
    QTest::addColumn<bool>("times");
    QTest::newRow("texts") << QVariant(QStringLiteral("51.5")) << QVariant(QStringLiteral("-0.12")) << true;
    QTest::newRow("numbers") << QVariant(51.5) << QVariant(-0.12) << true;
    QTest::newRow("text with blanks") << QVariant(QStringLiteral(" 51.5\t")) << QVariant(QStringLiteral("-0.12 ")) << true;
    QTest::newRow("integers") << QVariant(51) << QVariant(0) << true;
    QTest::newRow("empty latitude") << QVariant(QString()) << QVariant(QStringLiteral("-0.12")) << false;
    QTest::newRow("empty longitude") << QVariant(QStringLiteral("51.5")) << QVariant(QStringLiteral("")) << false;
    QTest::newRow("no number") << QVariant(QStringLiteral("north")) << QVariant(-0.12) << false;
    QTest::newRow("nothing") << QVariant() << QVariant(-0.12) << false;
    QTest::newRow("a list") << QVariant(QStringList{QStringLiteral("51.5")}) << QVariant(-0.12) << false;
    QTest::newRow("true") << QVariant(true) << QVariant(-0.12) << false;
}

void TestAlmanac::coordinates() {
    QFETCH(QVariant, lat);
    QFETCH(QVariant, lon);
    QFETCH(bool, times);
    const QDateTime now = utc(2025, 5, 12, 12);
    const auto got = calc_sun_moon_times(lat, lon, QStringLiteral("Europe/London"), now);
    QCOMPARE(got.has_value(), times);
    if (!times) return;
    // Coordinates given as texts and as numbers are the same site.
    const auto as_numbers = calc_sun_moon_times(lat.toDouble(), lon.toDouble(), QStringLiteral("Europe/London"), now);
    QCOMPARE(texts(got), texts(as_numbers));
    for (const QString& t : texts(got)) QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(t).hasMatch(), qPrintable(t));
}

// Berlin on 30 March 2025, the day summer time starts, asked at 23:30 UTC the evening before.
void TestAlmanac::zones_data() {
    QTest::addColumn<QVariant>("zone");
    QTest::addColumn<QStringList>("expected");
    const QStringList named{"06:45", "19:37", "06:55", "21:32"};  // CEST for all four events
    const QStringList fixed{"05:45", "18:37", "05:55", "20:32"};  // the +01:00 in force at 23:30 UTC
    QTest::newRow("Europe/Berlin") << QVariant(QStringLiteral("Europe/Berlin")) << named;
    QTest::newRow("local") << QVariant(QStringLiteral("local")) << fixed;
    QTest::newRow("a folder of one segment") << QVariant(QStringLiteral("Europe")) << fixed;
    QTest::newRow("dot-dot alone") << QVariant(QStringLiteral("..")) << fixed;
    QTest::newRow("empty text") << QVariant(QString()) << fixed;
    QTest::newRow("nothing") << QVariant() << fixed;
    QTest::newRow("a number") << QVariant(2) << fixed;
    QTest::newRow("unknown name with slash") << QVariant(QStringLiteral("Mars/Olympus_Mons")) << fixed;
    QTest::newRow("wrong letter case") << QVariant(QStringLiteral("europe/berlin")) << fixed;
    QTest::newRow("path out of the database")
        << QVariant(QStringLiteral("Europe/../../../../usr/share/zoneinfo/Asia/Tokyo")) << fixed;
    QTest::newRow("absolute path") << QVariant(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo")) << fixed;
    // Names that Qt itself would open as Tokyo's file, and other hostile ones.
    QTest::newRow("dot-dot segment") << QVariant(QStringLiteral("Europe/../Asia/Tokyo")) << fixed;
    QTest::newRow("dot segment") << QVariant(QStringLiteral("Asia/./Tokyo")) << fixed;
    QTest::newRow("empty segment") << QVariant(QStringLiteral("Asia//Tokyo")) << fixed;
    QTest::newRow("over 64 characters")
        << QVariant(QStringLiteral("Asia") + QString(60, QLatin1Char('/')) + QStringLiteral("Tokyo")) << fixed;
    QTest::newRow("password file") << QVariant(QStringLiteral("../../etc/passwd")) << fixed;
    QTest::newRow("computer's zone file") << QVariant(QStringLiteral("/etc/localtime")) << fixed;
    QTest::newRow("a//b") << QVariant(QStringLiteral("a//b")) << fixed;
    QTest::newRow("climbing out") << QVariant(QStringLiteral("Europe/../../x")) << fixed;
    QTest::newRow("trailing slash") << QVariant(QStringLiteral("Asia/Tokyo/")) << fixed;
    QTest::newRow("blank around") << QVariant(QStringLiteral(" Asia/Tokyo")) << fixed;
    QTest::newRow("a folder") << QVariant(QStringLiteral("America/Argentina")) << fixed;
}

// Names the zone database knows besides those it lists as zones of their own: old names and links
// give the times of the zone they stand for.
void TestAlmanac::zone_aliases_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("same_as");
    QTest::newRow("US/Eastern") << "US/Eastern" << "America/New_York";
    QTest::newRow("Asia/Calcutta") << "Asia/Calcutta" << "Asia/Kolkata";
    QTest::newRow("Etc/GMT+5") << "Etc/GMT+5" << "America/Panama";
    QTest::newRow("Etc/UTC") << "Etc/UTC" << "Africa/Abidjan";
    QTest::newRow("America/Argentina/ComodRivadavia") << "America/Argentina/ComodRivadavia"
                                                      << "America/Argentina/Catamarca";
    QTest::newRow("Etc/GMT-14") << "Etc/GMT-14" << "Pacific/Kiritimati";
    // Names without "/" are looked up too: the times are in the zone the reply names.
    QTest::newRow("GMT") << "GMT" << "Etc/GMT";
    QTest::newRow("UTC") << "UTC" << "Etc/UTC";
}

void TestAlmanac::zone_aliases() {
    QFETCH(QString, name);
    QFETCH(QString, same_as);
    const QDateTime now = utc(2025, 3, 29, 23, 30);
    const QStringList expected = texts(calc_sun_moon_times(52.52, 13.405, same_as, now));
    QVERIFY(expected != texts(calc_sun_moon_times(52.52, 13.405, QStringLiteral("local"), now)));
    QCOMPARE(texts(calc_sun_moon_times(52.52, 13.405, name, now)), expected);
}

void TestAlmanac::zones() {
    QFETCH(QVariant, zone);
    QFETCH(QStringList, expected);
    QCOMPARE(texts(calc_sun_moon_times(52.52, 13.405, zone, utc(2025, 3, 29, 23, 30))), expected);
}

// At 23:30 UTC in August it is already the next day in Berlin: the times are those of that day,
// including a moonrise that happens before midnight UTC.
void TestAlmanac::local_date_crosses_midnight() {
    const QString berlin = QStringLiteral("Europe/Berlin");
    const auto late = calc_sun_moon_times(52.52, 13.405, berlin, utc(2025, 8, 18, 23, 30));
    const auto next_morning = calc_sun_moon_times(52.52, 13.405, berlin, utc(2025, 8, 19, 10));
    const auto same_utc_day = calc_sun_moon_times(52.52, 13.405, berlin, utc(2025, 8, 18, 12));
    QVERIFY(late && next_morning && same_utc_day);
    QCOMPARE(late->moonrise, QStringLiteral("00:26"));
    QCOMPARE(texts(late), texts(next_morning));
    QVERIFY(late->sunrise != same_utc_day->sunrise);

    // Tokyo is nine hours ahead: its sunrise falls on the previous UTC date.
    const auto tokyo = calc_sun_moon_times(35.6762, 139.6503, QStringLiteral("Asia/Tokyo"), utc(2024, 12, 31, 22));
    QVERIFY(tokyo);
    QCOMPARE(tokyo->sunrise, QStringLiteral("06:51"));
}

// In the Azores on 25 October 2054 the clocks go back from 01:00 to 00:00: the date begins at the
// first midnight, so the moonrise at 00:37 in its first hour is the 25th's, and the 24th has none.
void TestAlmanac::midnight_twice() {
    const QString azores = QStringLiteral("Atlantic/Azores");
    const auto on_25th = calc_sun_moon_times(43.0, -12.003, azores, utc(2054, 10, 25, 12));
    const auto on_24th = calc_sun_moon_times(43.0, -12.003, azores, utc(2054, 10, 24, 12));
    QVERIFY(on_25th && on_24th);
    QCOMPARE(on_25th->moonrise, QStringLiteral("00:37"));
    QCOMPARE(on_24th->moonrise, DASH);
    // Asked during the first hour itself.
    const auto in_first_hour = calc_sun_moon_times(43.0, -12.003, azores, utc(2054, 10, 25, 0, 40));
    QVERIFY(in_first_hour);
    QCOMPARE(texts(in_first_hour), texts(on_25th));
    // The hour in between belongs to the 25th only.
    const SunMoonEvents e = sun_moon_events(43.0, -12.003, QTimeZone(azores.toUtf8()), QDate(2054, 10, 25));
    QVERIFY(e.moonrise);
    QCOMPARE(e.moonrise->toSecsSinceEpoch() / 60, utc(2054, 10, 25, 0, 37).toSecsSinceEpoch() / 60);
}

void TestAlmanac::days_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("expected");
    // No civil dusk at 63 degrees north at midsummer, yet the sun rises and sets.
    QTest::newRow("63 N, 21 June") << 63.0 << 10.4 << "Europe/Oslo" << utc(2025, 6, 21, 12)
                                   << QStringList{"03:10", "23:29", "01:09", "18:13"};
    QTest::newRow("78 N, polar night") << 78.22 << 15.65 << "Arctic/Longyearbyen" << utc(2025, 12, 15, 12)
                                       << QStringList{DASH, DASH, DASH, DASH};
    QTest::newRow("78 N, midnight sun") << 78.22 << 15.65 << "Arctic/Longyearbyen" << utc(2025, 6, 15, 12)
                                        << QStringList{DASH, DASH, DASH, DASH};
    // The moon sets in the morning and rises only after midnight.
    QTest::newRow("no moonrise") << 52.52 << 13.405 << "Europe/Berlin" << utc(2025, 1, 20, 12)
                                 << QStringList{"08:04", "16:30", DASH, "10:20"};
    // Leading zeros; 04:28:3x and 15:55:2x are cut to the minute, not rounded.
    QTest::newRow("leading zeros, cut seconds") << 52.52 << 13.405 << "Europe/Berlin" << utc(2025, 12, 2, 12)
                                                << QStringList{"07:56", "15:55", "13:55", "04:28"};
    QTest::newRow("cut seconds") << 59.437 << 24.7536 << "Europe/Tallinn" << utc(2025, 7, 15, 12)
                                 << QStringList{"04:30", "22:22", "23:37", "10:28"};
    QTest::newRow("latitude beyond the pole") << 95.0 << 0.0 << "Europe/Berlin" << utc(2025, 1, 20, 12)
                                              << QStringList{DASH, DASH, DASH, DASH};
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0 << "Europe/Berlin"
                                  << utc(2025, 1, 20, 12) << QStringList{DASH, DASH, DASH, DASH};
}

void TestAlmanac::days() {
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, zone);
    QFETCH(QDateTime, now);
    QFETCH(QStringList, expected);
    QCOMPARE(texts(calc_sun_moon_times(lat, lon, zone, now)), expected);
}

// Every event of the reference table (made by tools/almanac_reference.py): the sun's within half a
// minute, the moon's within a minute, and the same events present and absent.
// ALMANAC_REFERENCE names another table, e.g. a whole year from `almanac_reference.py --year`.
void TestAlmanac::reference_table() {
    const QString path = qEnvironmentVariableIsSet("ALMANAC_REFERENCE") ? qEnvironmentVariable("ALMANAC_REFERENCE")
                                                                        : QStringLiteral(ALMANAC_REFERENCE_FILE);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
    const std::array<const char*, 4> names{"sunrise", "sunset", "moonrise", "moonset"};
    const std::array<qint64, 4> tolerance_ms{30000, 30000, 60000, 60000};
    std::array<qint64, 4> worst{};
    std::array<QString, 4> worst_row;
    QStringList failures;
    int rows = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList cells = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(cells.size(), 8);
        const QTimeZone zone(cells[2].toUtf8());
        QVERIFY2(zone.isValid(), qPrintable(cells[2]));
        const QDate date = QDate::fromString(cells[3], Qt::ISODate);
        QVERIFY2(date.isValid(), qPrintable(line));
        const SunMoonEvents e = sun_moon_events(cells[0].toDouble(), cells[1].toDouble(), zone, date);
        const std::array<std::optional<QDateTime>, 4> got{e.sunrise, e.sunset, e.moonrise, e.moonset};
        ++rows;
        for (std::size_t i = 0; i < 4; ++i) {
            const QString& ref = cells[int(i) + 4];
            if (ref == QLatin1String("-") || !got[i]) {
                if ((ref == QLatin1String("-")) != !got[i]) {
                    failures << QStringLiteral("%1: %2 %3, expected %4").arg(line, QLatin1String(names[i]),
                                                                            got[i] ? got[i]->toString(Qt::ISODate) : QStringLiteral("none"), ref);
                }
                continue;
            }
            const QDateTime expected = QDateTime::fromString(ref, Qt::ISODate);
            QVERIFY2(expected.isValid(), qPrintable(ref));
            const qint64 diff = expected.msecsTo(*got[i]);
            if (std::llabs(diff) > std::llabs(worst[i])) {
                worst[i] = diff;
                worst_row[i] = cells[2] + QLatin1Char(' ') + cells[3];
            }
            if (std::llabs(diff) > tolerance_ms[i]) {
                failures << QStringLiteral("%1: %2 off by %3 s").arg(line, QLatin1String(names[i])).arg(diff / 1000.0);
            }
        }
    }
    QVERIFY(rows > 0);
    qInfo("%lld events off or not matched", qlonglong(failures.size()));
    for (std::size_t i = 0; i < 4; ++i) {
        qInfo("%s: largest difference %.1f s (%s), %d rows", names[i], worst[i] / 1000.0, qPrintable(worst_row[i]), rows);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

int main(int argc, char** argv) {
    // A computer zone with summer time, so "local" (a fixed offset) and a named zone differ.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    QCoreApplication app(argc, argv);
    TestAlmanac test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_almanac.moc"
