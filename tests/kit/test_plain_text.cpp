// Texts from outside shown as they read: direction controls and control characters removed, line
// breaks kept only where a text may hold lines.
#include <QtTest>

#include "text/plain_text.h"

#include <QFile>

namespace {

// The code points of the Unicode character database file `name` whose field `field` (0 is the code
// point or range) holds `value` once trimmed; ranges "A..B" and the UnicodeData.txt form alike.
QList<char32_t> code_points_with(const char* name, int field, const QByteArray& value) {
    QFile file(QStringLiteral(QUORVEL_UNICODE_DATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        QTest::qFail(qPrintable(file.fileName() + QStringLiteral(" cannot be read: install unicode-data")),
                     __FILE__, __LINE__);
        return {};
    }
    QList<char32_t> out;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (const qsizetype hash = line.indexOf('#'); hash >= 0) line.truncate(hash);
        const QList<QByteArray> fields = line.split(';');
        if (fields.size() <= field || fields[field].trimmed() != value) continue;
        const QList<QByteArray> range = fields[0].trimmed().split('.');
        const char32_t first = range.first().toUInt(nullptr, 16);
        const char32_t last = range.last().toUInt(nullptr, 16);
        for (char32_t c = first; c <= last; ++c) out << c;
    }
    return out;
}

QString text_of(char32_t c) { return QString::fromUcs4(&c, 1); }

}  // namespace

class TestPlainText : public QObject {
    Q_OBJECT
private slots:
    void line_and_lines_data();
    void line_and_lines();
    void every_direction_control_goes();
    void every_line_break_is_a_break();
};

void TestPlainText::line_and_lines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("lines");
    QTest::newRow("plain text is left alone") << QStringLiteral("46.9480 Bern ±°") << QStringLiteral("46.9480 Bern ±°")
                                              << QStringLiteral("46.9480 Bern ±°");
    QTest::newRow("direction controls") << QStringLiteral("\u202e800\u2066") << QStringLiteral("800") << QStringLiteral("800");
    QTest::newRow("Arabic letter mark in a Barlow") << QStringLiteral("1\u061c.5") << QStringLiteral("1.5")
                                                    << QStringLiteral("1.5");
    QTest::newRow("BEL, ESC, NUL, DEL, C1")
        << QStringLiteral("Europe/Berlin\u0007\u001b[31m") + QChar(0) + QStringLiteral("\u007f\u009fx")
        << QStringLiteral("Europe/Berlin[31mx") << QStringLiteral("Europe/Berlin[31mx");
    QTest::newRow("line breaks and tabs") << QStringLiteral("a\r\nb\nc\rd\te") << QStringLiteral("a b c d e")
                                          << QStringLiteral("a\nb\nc\nd\te");
    QTest::newRow("NEL, line and paragraph separators") << QStringLiteral("Clear\u2028Fog\u2029Rain\u0085Snow")
                                                        << QStringLiteral("Clear Fog Rain Snow")
                                                        << QStringLiteral("Clear\nFog\nRain\nSnow");
    QTest::newRow("a break at the end") << QStringLiteral("guiding lost\r") << QStringLiteral("guiding lost ")
                                        << QStringLiteral("guiding lost\n");
    // Invisible marks that change no direction, and characters just past the controls, stay.
    QTest::newRow("marks and neighbours") << QStringLiteral("a\u200bb\u061dc\u2060\u00a0 ~\u2027\u202a")
                                          << QStringLiteral("a\u200bb\u061dc\u2060\u00a0 ~\u2027")
                                          << QStringLiteral("a\u200bb\u061dc\u2060\u00a0 ~\u2027");
}

void TestPlainText::line_and_lines() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    QFETCH(QString, lines);
    QCOMPARE(kit::text::plain_line(text), line);
    QCOMPARE(kit::text::plain_lines(text), lines);
}

// Every character of the Unicode Bidi_Control property, as the character database lists it, is
// removed wherever it stands.
void TestPlainText::every_direction_control_goes() {
    const QList<char32_t> controls = code_points_with("PropList.txt", 1, "Bidi_Control");
    if (QTest::currentTestFailed()) return;
    QVERIFY(controls.contains(U'\u061c'));
    for (char32_t c : controls) {
        const QString text = u"a"_qs + text_of(c) + u"b"_qs;
        QVERIFY2(kit::text::plain_line(text) == u"ab"_qs, qPrintable(QString::number(c, 16)));
        QVERIFY2(kit::text::plain_lines(text) == u"ab"_qs, qPrintable(QString::number(c, 16)));
        QVERIFY2(kit::text::without_bidi_controls(text) == u"ab"_qs, qPrintable(QString::number(c, 16)));
    }
}

// Every line and paragraph separator of the character database (categories Zl and Zp), and NEL,
// breaks a line: a space in one plain line, a line feed in plain lines.
void TestPlainText::every_line_break_is_a_break() {
    QList<char32_t> breaks = code_points_with("UnicodeData.txt", 2, "Zl");
    breaks += code_points_with("UnicodeData.txt", 2, "Zp");
    if (QTest::currentTestFailed()) return;
    QVERIFY(breaks.contains(U'\u2028') && breaks.contains(U'\u2029'));
    breaks << U'\u0085';
    for (char32_t c : breaks) {
        const QString text = u"a"_qs + text_of(c) + u"b"_qs;
        QVERIFY2(kit::text::plain_line(text) == u"a b"_qs, qPrintable(QString::number(c, 16)));
        QVERIFY2(kit::text::plain_lines(text) == u"a\nb"_qs, qPrintable(QString::number(c, 16)));
    }
}

QTEST_GUILESS_MAIN(TestPlainText)
#include "test_plain_text.moc"
