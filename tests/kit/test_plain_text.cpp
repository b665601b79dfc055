// Texts from outside shown as they read: direction controls and control characters removed, line
// breaks kept only where a text may hold lines.
#include <QtTest>

#include "text/plain_text.h"

class TestPlainText : public QObject {
    Q_OBJECT
private slots:
    void line_and_lines_data();
    void line_and_lines();
};

void TestPlainText::line_and_lines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("lines");
    QTest::newRow("plain text is left alone") << QStringLiteral("46.9480 Bern ±°") << QStringLiteral("46.9480 Bern ±°")
                                              << QStringLiteral("46.9480 Bern ±°");
    QTest::newRow("direction controls") << QStringLiteral("\u202e800\u2066") << QStringLiteral("800") << QStringLiteral("800");
    QTest::newRow("BEL, ESC, NUL, DEL, C1")
        << QStringLiteral("Europe/Berlin\u0007\u001b[31m") + QChar(0) + QStringLiteral("\u007f\u0085\u009fx")
        << QStringLiteral("Europe/Berlin[31mx") << QStringLiteral("Europe/Berlin[31mx");
    QTest::newRow("line breaks and tabs") << QStringLiteral("a\r\nb\nc\rd\te") << QStringLiteral("a b c d e")
                                          << QStringLiteral("a\nb\nc\nd\te");
    QTest::newRow("a break at the end") << QStringLiteral("guiding lost\r") << QStringLiteral("guiding lost ")
                                        << QStringLiteral("guiding lost\n");
    // Invisible marks that change no direction, and characters just past the controls, stay.
    QTest::newRow("marks and neighbours") << QStringLiteral("a\u200bb\u061cc\u2060\u00a0 ~")
                                          << QStringLiteral("a\u200bb\u061cc\u2060\u00a0 ~")
                                          << QStringLiteral("a\u200bb\u061cc\u2060\u00a0 ~");
}

void TestPlainText::line_and_lines() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    QFETCH(QString, lines);
    QCOMPARE(kit::text::plain_line(text), line);
    QCOMPARE(kit::text::plain_lines(text), lines);
}

QTEST_GUILESS_MAIN(TestPlainText)
#include "test_plain_text.moc"
