// What a typed profile or results name becomes on disk: the cleaner, and the names that make no file.

#include "file_names.h"

#include <QtTest>

using namespace pelcora;

class TestFileNames : public QObject {
    Q_OBJECT
private slots:
    void safe_name_data();
    void safe_name();
    void dots_alone_make_no_file_data();
    void dots_alone_make_no_file();
};

// Each row pairs a typed name with the exact text _safe_name must return for it.
void TestFileNames::safe_name_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("slash and colon dropped") << u"M31/H\u03b1:OIII"_qs << u"M31H\u03b1OIII"_qs;
    // When nothing is left after cleaning, the name becomes "profile", the same result as for
    // empty input.
    QTest::newRow("only separators") << "///" << "profile";
    QTest::newRow("empty") << "" << "profile";
    QTest::newRow("outer spaces trimmed, inner kept") << "  a   b  " << "a   b";
    QTest::newRow("six kept punctuation marks") << "-_.() x" << "-_.() x";
    QTest::newRow("other scripts and numbers") << u"\u00b5\u00e9\u00b2 \u4e2d\u0661"_qs << u"\u00b5\u00e9\u00b2 \u4e2d\u0661"_qs;
    // Tabs, quotes, the backslash and the shell wildcard marks are dropped, and the combining
    // acute accent is dropped while its base e is kept.
    QTest::newRow("tabs, quotes, backslash, combining") << u"a\tb\"c\\d<e>*?|e\u0301"_qs << "abcdee";
    // Dropping the slashes leaves the dots inside one name, "....etcpasswd", so no folder step
    // remains.
    QTest::newRow("parent folder stays one name") << "../../etc/passwd" << "....etcpasswd";
    QTest::newRow("leading dot kept") << ".hidden" << ".hidden";
    QTest::newRow("no-break space dropped") << u"a\u00a0b"_qs << "ab";
    // U+1D400 is a letter outside the BMP and is kept whole as a surrogate pair; the emoji after
    // it is dropped.
    QTest::newRow("letter beyond BMP kept, emoji dropped") << u"\U0001D400\U0001F52D"_qs << u"\U0001D400"_qs;
    QTest::newRow("direction and control characters dropped") << u"\u202eM42\u0000\u200f"_qs << "M42";
}

void TestFileNames::safe_name() {
    QFETCH(QString, typed);
    QFETCH(QString, cleaned);
    QCOMPARE(_safe_name(typed), cleaned);
}

// Refusal is judged on the cleaned name, so typed slashes are gone before the dots are counted.
void TestFileNames::dots_alone_make_no_file_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("one dot") << "." << true;
    QTest::newRow("two dots") << ".." << true;
    QTest::newRow("many dots") << "....." << true;
    // "/../." cleans to "...", so it is refused like any name made only of dots.
    QTest::newRow("dots left of a path") << "/../." << true;
    QTest::newRow("dots and spaces inside") << ". ." << false;
    QTest::newRow("a leading dot") << ".hidden" << false;
    QTest::newRow("a trailing dot") << "m31." << false;
    // "///" cleans to "profile", which is not all dots, so it is accepted.
    QTest::newRow("nothing left") << "///" << false;
}

void TestFileNames::dots_alone_make_no_file() {
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    const QString refusal = file_name_refusal(_safe_name(typed));
    // An empty refusal text means the name is accepted.
    QCOMPARE(!refusal.isEmpty(), refused);
    if (refused) QCOMPARE(refusal, QString("Dots alone make no file name: add a letter or a number."));
}

QTEST_MAIN(TestFileNames)
#include "test_file_names.moc"
