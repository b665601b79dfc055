// The kit's cursors at the screen's device pixel ratio: run at scale 1, 1.5 and 2 (QT_SCALE_FACTOR),
// they keep their logical size and shape while their pixmaps grow with the screen.

#include "support/pixel_check.h"
#include "widgets/colours.h"
#include "widgets/palette.h"

#include <QApplication>
#include <QtTest>

class TestCursorScale : public QObject {
    Q_OBJECT
private slots:
    void cursors_follow_the_pixel_ratio_data();
    void cursors_follow_the_pixel_ratio();
};

void TestCursorScale::cursors_follow_the_pixel_ratio_data() {
    QTest::addColumn<bool>("arrow");
    QTest::addColumn<QSize>("logical");
    QTest::addColumn<QPoint>("hot");
    QTest::addColumn<QPoint>("inside");   // a logical point on the red of the shape
    QTest::addColumn<QPoint>("outside");  // a logical point beside it
    QTest::newRow("arrow") << true << QSize(22, 28) << QPoint(1, 1) << QPoint(3, 10) << QPoint(20, 2);
    QTest::newRow("I-beam") << false << QSize(18, 28) << QPoint(9, 14) << QPoint(9, 14) << QPoint(2, 14);
}

void TestCursorScale::cursors_follow_the_pixel_ratio() {
    QFETCH(bool, arrow);
    QFETCH(QSize, logical);
    QFETCH(QPoint, hot);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, outside);
    const qreal ratio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
    QCOMPARE(qApp->devicePixelRatio(), ratio);
    QCOMPARE(kit::cursor_pixel_ratio(), ratio);

    const QCursor cursor = arrow ? kit::make_red_arrow_cursor() : kit::make_red_ibeam_cursor();
    const QPixmap pm = cursor.pixmap();
    QCOMPARE(pm.devicePixelRatio(), ratio);
    QCOMPARE(pm.size(), QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
    QCOMPARE(pm.deviceIndependentSize().toSize(), logical);
    // The hot spot in the pixmap's own (device) pixels, where the X server takes it.
    QCOMPARE(cursor.hotSpot(), QPoint(qRound(hot.x() * ratio), qRound(hot.y() * ratio)));

    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    auto at = [&](QPoint p) { return img.pixel(qRound(p.x() * ratio), qRound(p.y() * ratio)); };
    QCOMPARE(QColor(at(inside)).name(), QString(kit::C_RED));
    QCOMPARE(qAlpha(at(outside)), 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            QVERIFY2(testsupport::is_night_colour(qRed(px), qGreen(px), qBlue(px)), "cursor colour");
        }
}

QTEST_MAIN(TestCursorScale)
#include "test_cursor_scale.moc"
