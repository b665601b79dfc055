// A build without the almanac: no times at all, whatever the arguments.

#include "conditions/almanac.h"

#include <QtTest>

using namespace vondrel;

class TestAlmanacMissing : public QObject {
    Q_OBJECT
private slots:
    void no_times();
};

void TestAlmanacMissing::no_times() {
    QVERIFY(!ALMANAC_OK);
    const QDateTime now(QDate(2025, 5, 12), QTime(12, 0), QTimeZone::utc());
    QVERIFY(!calc_sun_moon_times(QStringLiteral("51.5"), QStringLiteral("-0.12"), QStringLiteral("Europe/London"), now));
    QVERIFY(!calc_sun_moon_times(51.5, -0.12, QStringLiteral("local"), now));
    QVERIFY(!calc_sun_moon_times(QString(), QString(), QVariant(), now));
}

QTEST_GUILESS_MAIN(TestAlmanacMissing)
#include "test_almanac_missing.moc"
