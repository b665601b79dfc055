/*
 * Checks the kit's routines that read numbers from text and write them back as text, using Qt
 * Test's data-driven pairs: each `_data` slot fills a table of rows, and the slot of the same name
 * runs once per row, fetching it with QFETCH and comparing. Parsing is checked for accepted and
 * rejected forms, digits and blanks from other scripts, overflow, underflow and special values.
 * Formatting is checked in fixed, shortest and general forms, along with half-to-even rounding and
 * floor division and modulo. The white-space rule is also compared with Qt's own classification
 * over every code point, and QTEST_APPLESS_MAIN runs all of it without a QApplication.
 */
#include "text/floor_math.h"
#include "text/number_text.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace kit::text;

class TestNumberText : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void parse_special();
    void white_space_data();
    void white_space();
    void white_space_is_unicode_white_space();
    void integers_data();
    void integers();
    void fixed_form_data();
    void fixed_form();
    void shortest_form_data();
    void shortest_form();
    void general_form_data();
    void general_form();
    void rounding();
    void floor_helpers();
};

// Rows expected to fail still carry a value of 0.0 only to fill the column; parse() reads it only
// when ok is true.
void TestNumberText::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "24" << true << 24.0;
    QTest::newRow("blanks around") << "  50 \t" << true << 50.0;
    QTest::newRow("unicode blanks") << QString::fromUtf8("\u3000\u00a050\u2003") << true << 50.0;
    QTest::newRow("underscore") << "1_000" << true << 1000.0;
    // Underscores may sit between any two digits, whether in the whole part, the fraction or the
    // exponent; with them removed the text is 10.25e10.
    QTest::newRow("underscores everywhere") << "1_0.2_5e1_0" << true << 10.25e10;
    QTest::newRow("plus sign") << "+35" << true << 35.0;
    QTest::newRow("minus") << "-35" << true << -35.0;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("exponent") << "2.5E-3" << true << 0.0025;
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0665\u0660") << true << 50.0;
    QTest::newRow("fullwidth digits") << QString::fromUtf8("\uff12\uff14") << true << 24.0;
    QTest::newRow("math bold digits (beyond BMP)") << QString::fromUtf8("\U0001D7D0\U0001D7CE") << true << 20.0;
    // Too large a magnitude is accepted as infinity rather than rejected, even when the exponent
    // itself has more digits than any integer type holds.
    QTest::newRow("overflow to inf") << "1e400" << true << std::numeric_limits<double>::infinity();
    QTest::newRow("huge exponent") << "1e99999999999999999999" << true << std::numeric_limits<double>::infinity();
    // Underflow gives 0.0, while 5e-324, the smallest subnormal double, must come back exactly.
    QTest::newRow("underflow to zero") << "1e-400" << true << 0.0;
    QTest::newRow("subnormal") << "5e-324" << true << 5e-324;
    QTest::newRow("max double") << "1.7976931348623157e308" << true << 1.7976931348623157e308;
    // The expected value is exactly 1.0, so thirty leading zeros and the exponent of 30 have to
    // cancel without any rounding error.
    QTest::newRow("many zeros") << "0.000000000000000000000000000001e30" << true << 1.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0;
    QTest::newRow("unit") << "35mm" << false << 0.0;
    // Commas are refused both as a decimal point and as a thousands separator, so "1,000" is not
    // read as a thousand.
    QTest::newRow("decimal comma") << "3,5" << false << 0.0;
    QTest::newRow("thousands") << "1,000" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("lone point") << "." << false << 0.0;
    // An underscore is only allowed between two digits: doubled, at either end or next to the
    // point, the text fails.
    QTest::newRow("double underscore") << "1__0" << false << 0.0;
    QTest::newRow("leading underscore") << "_1" << false << 0.0;
    QTest::newRow("trailing underscore") << "1_" << false << 0.0;
    QTest::newRow("underscore at point") << "1_.5" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
    QTest::newRow("two signs") << "--1" << false << 0.0;
    // Only ASCII signs count; U+2212 MINUS SIGN makes the text no number.
    QTest::newRow("unicode minus") << QString::fromUtf8("\u22121") << false << 0.0;
    // Superscript two has a numeric value but is no decimal digit, so it fails, while decimal
    // digits from other scripts above are read.
    QTest::newRow("superscript two is no digit") << QString::fromUtf8("\u00b2") << false << 0.0;
    QTest::newRow("inner blank") << "1 0" << false << 0.0;
    QTest::newRow("zero width space") << QString::fromUtf8("\u200b1") << false << 0.0;
    QTest::newRow("infinity misspelt") << "infinit" << false << 0.0;
}

void TestNumberText::parse() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    auto r = parse_number(text);
    QCOMPARE(r.has_value(), ok);
    if (ok) QCOMPARE(*r, value);
}

void TestNumberText::parse_special() {
    // Infinity is accepted as "inf" or "infinity" in any letter case and with an optional sign.
    for (const char* t : {"inf", "INF", "Infinity", "+iNfInItY"}) QCOMPARE(*parse_number(QString::fromLatin1(t)), std::numeric_limits<double>::infinity());
    QCOMPARE(*parse_number(u"-inf"), -std::numeric_limits<double>::infinity());
    for (const char* t : {"nan", "NaN", "-nan", "+NAN"}) QVERIFY(std::isnan(*parse_number(QString::fromLatin1(t))));
    // "-0" keeps its sign bit, which only std::signbit can show, because -0.0 equals 0.0 under ==.
    QVERIFY(std::signbit(*parse_number(u"-0")));
}

// Each character around a number: ignored when it is Unicode white space, else the text is no number.
void TestNumberText::white_space_data() {
    QTest::addColumn<uint>("c");
    QTest::addColumn<bool>("space");
    const struct { uint c; bool space; } rows[] = {
        {0x08, false}, {0x09, true}, {0x0D, true}, {0x0E, false}, {0x1B, false},
        {0x1C, false}, {0x1D, false}, {0x1E, false}, {0x1F, false}, {0x20, true},
        {0x7F, false}, {0x85, true}, {0xA0, true}, {0x1680, true}, {0x180E, false},
        {0x1FFF, false}, {0x2000, true}, {0x200A, true}, {0x200B, false}, {0x2028, true},
        {0x2029, true}, {0x202F, true}, {0x205F, true}, {0x2060, false}, {0x3000, true},
        {0xFEFF, false},
    };
    for (const auto& r : rows)
        QTest::addRow("U+%04X", r.c) << r.c << r.space;
}

void TestNumberText::white_space() {
    QFETCH(uint, c);
    QFETCH(bool, space);
    const QString ch{QChar(char16_t(c))};  // all in the BMP; fromUcs4 would drop U+FEFF as a byte-order mark
    // The same character is tried after the number, before it and on both sides of an integer, so
    // one table fixes is_space, parse_number and parse_integer together.
    QCOMPARE(is_space(c), space);
    QCOMPARE(parse_number(QStringLiteral("24") + ch).has_value(), space);
    QCOMPARE(parse_number(ch + QStringLiteral("24")).has_value(), space);
    QCOMPARE(parse_integer(ch + QStringLiteral("24") + ch).has_value(), space);
}

// Qt classifies by the same property (categories Zs, Zl, Zp and the controls U+0009..U+000D, U+0085).
void TestNumberText::white_space_is_unicode_white_space() {
    // char32_t counts past 0x10FFFF to 0x110000 without wrapping, so the loop ends; the first
    // mismatching code point is reported in hex.
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        if (is_space(c) != QChar::isSpace(c)) QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
}

void TestNumberText::integers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "3" << true << qint64(3);
    QTest::newRow("blanks and sign") << " -12 " << true << qint64(-12);
    QTest::newRow("underscores") << "1_000_000" << true << qint64(1000000);
    QTest::newRow("leading zeros") << "007" << true << qint64(7);
    QTest::newRow("unicode digits") << QString::fromUtf8("\u0663") << true << qint64(3);
    // Integers out of range saturate to the qint64 limits rather than failing.
    QTest::newRow("saturates") << "99999999999999999999999" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("saturates negative") << "-99999999999999999999999" << true << std::numeric_limits<qint64>::min();
    // A point or an exponent makes the text no integer even when its value is whole, and "inf",
    // which parse_number accepts, is refused here.
    QTest::newRow("real") << "3.0" << false << qint64(0);
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("double underscore") << "1__0" << false << qint64(0);
    QTest::newRow("inf") << "inf" << false << qint64(0);
}

void TestNumberText::integers() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    auto r = parse_integer(text);
    QCOMPARE(r.has_value(), ok);
    if (ok) QCOMPARE(qint64(*r), value);
}

// qfixed rounds the exact binary value half to even: 6.25, 0.125 and 0.375 are exact ties and go
// to the even last digit (6.2, 0.12, 0.38), while 2.675 is stored just below 2.675 and so becomes
// 2.67.
void TestNumberText::fixed_form_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("500/24") << 500.0 / 24.0 << 1 << "20.8";
    QTest::newRow("tie to even 6.25") << 6.25 << 1 << "6.2";
    QTest::newRow("tie to even 0.125") << 0.125 << 2 << "0.12";
    QTest::newRow("tie up 0.375") << 0.375 << 2 << "0.38";
    QTest::newRow("1.25") << 1.25 << 1 << "1.2";
    QTest::newRow("62.5") << 62.5 << 1 << "62.5";
    QTest::newRow("not a tie: 2.675 is below") << 2.675 << 2 << "2.67";
    QTest::newRow("negative") << -3.14159 << 3 << "-3.142";
    // -0.04 at one decimal rounds to zero but keeps its minus sign.
    QTest::newRow("negative zero") << -0.04 << 1 << "-0.0";
    QTest::newRow("no decimals") << 596.234 << 0 << "596";
    QTest::newRow("tie 0.5 to 0") << 0.5 << 0 << "0";
    QTest::newRow("tie 1.5 to 2") << 1.5 << 0 << "2";
    // 1e22 is exactly representable, so all 23 digits appear before the point.
    QTest::newRow("large") << 1e22 << 1 << "10000000000000000000000.0";
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << 1 << "inf";
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << 1 << "-inf";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 2 << "nan";
    // NaN is written without a sign even when its sign bit is set, whereas negative infinity keeps
    // "-".
    QTest::newRow("negative nan") << -std::numeric_limits<double>::quiet_NaN() << 2 << "nan";
}

void TestNumberText::fixed_form() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(qfixed(value, decimals), text);
}

// qshortest writes the fewest digits that read back to the same double, adds ".0" to whole values,
// and turns to exponent form below 1e-4 and from 1e16 on, with a signed exponent of at least two
// digits.
void TestNumberText::shortest_form_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.1") << 0.1 << "0.1";
    QTest::newRow("whole") << 100.0 << "100.0";
    QTest::newRow("1e-05") << 1e-05 << "1e-05";
    QTest::newRow("0.0001") << 0.0001 << "0.0001";
    // A third of a millionth needs all 17 significant digits to read back unchanged.
    QTest::newRow("1/3e6") << 1.0 / 3e6 << "3.3333333333333335e-07";
    QTest::newRow("1e15") << 1e15 << "1000000000000000.0";
    QTest::newRow("1e16") << 1e16 << "1e+16";
    QTest::newRow("1.5e300") << 1.5e300 << "1.5e+300";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("smallest") << 5e-324 << "5e-324";
    QTest::newRow("nan") << -std::numeric_limits<double>::quiet_NaN() << "nan";
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "inf";
}

void TestNumberText::shortest_form() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(qshortest(value), text);
}

// qgeneral keeps six significant digits, drops trailing zeros and uses exponent form when the
// decimal exponent is below -4 or at least 6.
void TestNumberText::general_form_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 100000.0 << "100000";
    QTest::newRow("million") << 1e6 << "1e+06";
    QTest::newRow("small") << 0.0001 << "0.0001";
    QTest::newRow("smaller") << 0.00001234 << "1.234e-05";
    QTest::newRow("six digits") << 3.14159265 << "3.14159";
    // 999999.5 rounds to 1000000 at six digits, which pushes it into exponent form.
    QTest::newRow("rounds up to next power") << 999999.5 << "1e+06";
    QTest::newRow("trailing zeros") << 2.5 << "2.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -0.0024 << "-0.0024";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
}

void TestNumberText::general_form() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(qgeneral(value), text);
}

void TestNumberText::rounding() {
    QCOMPARE(round_to(2.675, 2), 2.67);
    QCOMPARE(round_to(0.125, 2), 0.12);
    // Rounding 21.4999 to two places gives 21.5, since 21.50 and 21.5 are the same double.
    QCOMPARE(round_to(21.4999, 2), 21.5);
    QCOMPARE(round_half_even(2.5), 2.0);
    QCOMPARE(round_half_even(3.5), 4.0);
    QCOMPARE(round_half_even(-0.5), -0.0);
}

// floor_div rounds toward negative infinity, not toward zero as C++ division does: -99 / 2 gives
// -50, where plain division gives -49.
void TestNumberText::floor_helpers() {
    QCOMPARE(floor_div(std::int64_t(-99), std::int64_t(2)), std::int64_t(-50));
    QCOMPARE(floor_div(std::int64_t(-1), std::int64_t(2)), std::int64_t(-1));
    QCOMPARE(floor_div(std::int64_t(7), std::int64_t(-2)), std::int64_t(-4));
    QCOMPARE(floor_div(std::int64_t(-5), std::int64_t(2)), std::int64_t(-3));
    // floor_mod takes the sign of the divisor: -1 mod 60 is 59, and 7 mod -3 is -2 because 7 =
    // (-3)(-3) - 2.
    QCOMPARE(floor_mod(std::int64_t(-1), std::int64_t(60)), std::int64_t(59));
    QCOMPARE(floor_mod(std::int64_t(7), std::int64_t(-3)), std::int64_t(-2));
    QCOMPARE(floor_mod(-1.0, 60.0), 59.0);
    // Same rule for doubles: 5.5 = (-2.0)(-3) - 0.5, so the remainder is -0.5.
    QCOMPARE(floor_mod(5.5, -2.0), -0.5);
    // A zero remainder with a negative divisor comes out as -0.0, seen only through the sign bit.
    QVERIFY(std::signbit(floor_mod(4.0, -2.0)));
    QCOMPARE(floor_div(-7.5, 2.0), -4.0);
    QCOMPARE(floor_div(7.0, 2.0), 3.0);
    QCOMPARE(floor_mod(-370.0, 360.0), 350.0);
}

QTEST_APPLESS_MAIN(TestNumberText)
#include "test_number_text.moc"
