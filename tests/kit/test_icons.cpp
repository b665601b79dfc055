// The four program icons: drawn beside their source, readable by Qt's ICO plugin, red on black,
// and copied beside the built program.

#include "support/pixel_check.h"

#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QtTest>

class TestIcons : public QObject {
    Q_OBJECT
private slots:
    void icon_reads_in_every_size_data();
    void icon_reads_in_every_size();
    void build_copies_the_icon_beside_the_program();
};

// One data row per icon, named after it, so a failure reports which of the four icons broke.
void TestIcons::icon_reads_in_every_size_data() {
    QTest::addColumn<QString>("name");
    for (const char* n : {"brenholt", "vondrel", "pelcora", "istrane"}) QTest::newRow(n) << QString::fromLatin1(n);
}

void TestIcons::icon_reads_in_every_size() {
    QFETCH(QString, name);
    const QString assets = QStringLiteral(QUORVEL_SOURCE_DIR "/assets/");
    QVERIFY2(QFileInfo::exists(assets + name + QStringLiteral(".svg")), "the source drawing sits beside the icon");
    const QString path = assets + name + QStringLiteral(".ico");
    QImageReader reader(path);
    // The reader names the format "ico" only when the ICO plugin takes the file, so a missing
    // plugin or a wrong file type fails here, before any frame is read.
    QCOMPARE(reader.format(), QByteArray("ico"));
    QVERIFY(reader.imageCount() >= 6);
    QList<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage frame = reader.read();
        QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(frame.width(), frame.height());
        sizes << frame.width();
        // An empty message means the frame passed the colour check; the label names the icon and
        // frame size so a failure points at one frame.
        const QString err = testsupport::night_vision_error(frame, name + QStringLiteral(" %1 px").arg(frame.width()));
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // Some red in every size: the motif survives the smallest one.
        int red = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) red += qRed(frame.pixel(x, y)) > 150;
        // A pixel counts as red when its red channel exceeds 150; a 16 px frame needs at least 17
        // such pixels.
        QVERIFY(red > frame.width());
    }
    // These sizes must be present; frames of other sizes may exist too.
    for (int s : {16, 32, 48, 256}) QVERIFY2(sizes.contains(s), qPrintable(QString::number(s)));
    QVERIFY(!QIcon(path).isNull());
    QVERIFY(!QIcon(path).pixmap(32, 32).isNull());
}

void TestIcons::build_copies_the_icon_beside_the_program() {
    // Only the first icon's copy is checked here.
    QVERIFY(QFileInfo::exists(QStringLiteral(QUORVEL_BIN_DIR "/_internal/.assets/brenholt.ico")));
}

QTEST_MAIN(TestIcons)
#include "test_icons.moc"
