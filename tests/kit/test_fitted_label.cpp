// The label that never widens its window: wrapping inside words, the line limit with its ellipsis,
// the whole text in the tooltip, and the sizes it asks of its layout.

#include "kit_test_program.h"
#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "widgets/fitted_label.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QtTest>

using kit::FittedLabel;
using kit::fit_lines;

class TestFittedLabel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lines_data();
    void lines();
    void lines_fit_the_width();
    void cut_at_the_start_keeps_the_end();
    void asks_no_width_of_its_layout();
    void shows_whole_at_its_size_hint();
    void one_line_row_elides_with_tooltip();
    void wraps_and_grows_in_whole_lines();
    void line_limit_changes_on_a_shown_label();
    void text_is_never_markup();
};

namespace {
// Width in px of `n` characters 'm' in the application font.
int width_of(int n) { return QFontMetrics(QApplication::font()).horizontalAdvance(QString(n, 'm')); }
// A line width that holds `n` characters 'm' and not one more.
int room_for(int n) { return width_of(n) + width_of(1) / 2; }
}  // namespace

void TestFittedLabel::initTestCase() {
    kit::set_program(kittest::test_program());
    testsupport::install_night_look();
}

void TestFittedLabel::lines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("chars");  // the width, in characters 'm'
    QTest::addColumn<int>("max_lines");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("elided");
    QTest::newRow("fits") << "mm mm" << 10 << 3 << QStringList{"mm mm"} << false;
    QTest::newRow("breaks at the space") << "mmmm mmmm" << 6 << 3 << QStringList{"mmmm", "mmmm"} << false;
    QTest::newRow("breaks inside a word") << QString(12, 'm') << 5 << 3
                                          << QStringList{"mmmmm", "mmmmm", "mm"} << false;
    QTest::newRow("own line breaks") << "a\nb\r\nc" << 10 << 3 << QStringList{"a", "b", "c"} << false;
    QTest::newRow("empty") << "" << 10 << 2 << QStringList{""} << false;
    QTest::newRow("one line, cut") << "mmmm mmmm" << 6 << 1 << QStringList{} << true;
    QTest::newRow("two lines, rest cut") << QString(30, 'm') << 5 << 2 << QStringList{"mmmmm"} << true;
    QTest::newRow("breaks as spaces on the last line") << "a\nb\nc" << 10 << 2 << QStringList{"a", "b c"} << false;
}

void TestFittedLabel::lines() {
    QFETCH(QString, text);
    QFETCH(int, chars);
    QFETCH(int, max_lines);
    QFETCH(QStringList, expected);
    QFETCH(bool, elided);
    bool cut = !elided;
    const QStringList got = fit_lines(text, QApplication::font(), room_for(chars), max_lines, &cut);
    QCOMPARE(cut, elided);
    if (!elided) {
        QCOMPARE(got, expected);
        return;
    }
    // The lines before the last as wrapped; the last ends in the ellipsis.
    QCOMPARE(got.size(), max_lines);
    QCOMPARE(got.mid(0, max_lines - 1), expected);
    QVERIFY2(got.back().endsWith(QChar(0x2026)), qPrintable(got.back()));
}

// A path too long for its lines, cut at the last line's start: the first lines as wrapped, the last
// one holds the path's end (the file's name) after the ellipsis, within the width.
void TestFittedLabel::cut_at_the_start_keeps_the_end() {
    const QString path = QStringLiteral("Results saved: /tmp/") + QString(80, 'm') + QStringLiteral("/vesk_20261216-2.txt");
    const int width = room_for(30);
    bool cut = false;
    const QStringList right = fit_lines(path, QApplication::font(), width, 2, &cut);
    QVERIFY(cut);
    QVERIFY(!right.back().endsWith(QStringLiteral("vesk_20261216-2.txt")));
    const QStringList start = fit_lines(path, QApplication::font(), width, 2, &cut, Qt::ElideLeft);
    QVERIFY(cut);
    QCOMPARE(start.size(), 2);
    QCOMPARE(start.front(), right.front());
    QVERIFY2(start.back().endsWith(QStringLiteral("/vesk_20261216-2.txt")), qPrintable(start.back()));
    QVERIFY(start.back().contains(QChar(0x2026)));
    QVERIFY(QFontMetrics(QApplication::font()).horizontalAdvance(start.back()) <= width);

    // The label cuts so where it is told to.
    kit::FittedLabel label(path, 2);
    label.set_elide_mode(Qt::ElideLeft);
    label.resize(width + 2 * label.margin() + label.contentsMargins().left() + label.contentsMargins().right(), 200);
    QVERIFY(label.is_elided());
    QVERIFY2(label.shown_lines().back().endsWith(QStringLiteral("vesk_20261216-2.txt")), qPrintable(label.shown_lines().join('|')));
}

void TestFittedLabel::lines_fit_the_width() {
    const QFontMetrics fm(QApplication::font());
    const QString text = "Invalid expression: Unknown name: " + QString(500, 'q') + " and then some words";
    for (int width : {1, 20, 77, 300}) {
        for (const QString& line : fit_lines(text, QApplication::font(), width, 1000))
            QVERIFY2(fm.horizontalAdvance(line) <= std::max(width, fm.horizontalAdvance(line.left(1))), qPrintable(line));
    }
}

void TestFittedLabel::asks_no_width_of_its_layout() {
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    auto* label = new FittedLabel(QString(400, 'w'));
    row->addWidget(label);
    host.resize(200, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(host.width(), 200);
    QVERIFY(host.minimumSizeHint().width() < 100);
    QVERIFY(label->sizeHint().width() > 200);  // what it would like, not what it needs
    QCOMPARE(label->minimumSizeHint().height(), label->heightForWidth(label->width()));
}

// Laid out beside a stretch, as a key/value row is, the label gets exactly the width it asks for:
// a text that fits there must show whole, whatever fractions of a pixel its letters take.
void TestFittedLabel::shows_whole_at_its_size_hint() {
    const QStringList texts{"Locating\u2026 (location service; IP fallback optional)", "52.520000, 13.405000",
                            "Clear 12.5\u00b0C, cloud 0%", "1 ilj", "W", "Fetch failed", "189 km/h @ 358\u00b0",
                            "Rise 05:37 | Set 14:22"};
    // One line, and several lines that wrap: at its size hint the text is whole on one line.
    for (int pixels = 9; pixels <= 19; ++pixels) {
        for (int lines : {1, 3})
        for (QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::Bold}) {
            // In points, as the widget sets it.
            QFont font(QStringLiteral("Calibri"), pixels - 4);
            font.setWeight(weight);
            for (const QString& text : texts) {
                QWidget host;
                auto* row = new QHBoxLayout(&host);
                row->setContentsMargins(0, 0, 0, 0);
                row->addStretch(1);
                auto* label = new FittedLabel(text, lines);
                label->setFont(font);
                row->addWidget(label);
                host.resize(label->sizeHint().width() + 300, 80);
                host.show();
                QVERIFY(QTest::qWaitForWindowExposed(&host));
                const QString where =
                    QStringLiteral("%1 pt weight %2, %3 lines: %4").arg(pixels - 4).arg(int(weight)).arg(lines).arg(text);
                QVERIFY2(label->width() == label->sizeHint().width(), qPrintable(where));
                QVERIFY2(!label->is_elided(), qPrintable(where));
                QVERIFY2(label->shown_lines() == QStringList{text}, qPrintable(where));
            }
        }
    }
}

void TestFittedLabel::one_line_row_elides_with_tooltip() {
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    auto* label = new FittedLabel;
    row->addWidget(label);
    host.resize(width_of(20) + 30, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const int height = label->height();
    label->setText(QString(10, 'm'));
    QVERIFY(!label->is_elided());
    QCOMPARE(testsupport::shown_tooltip(label), QString());
    const QString long_text = "Fetch failed: " + QString(80, 'm');
    label->setText(long_text);
    QCoreApplication::processEvents();
    QVERIFY(label->is_elided());
    QCOMPARE(label->shown_lines().size(), 1);
    QVERIFY(label->shown_lines().front().endsWith(QChar(0x2026)));
    QCOMPARE(label->height(), height);
    QCOMPARE(testsupport::without_spaces(testsupport::shown_tooltip(label)), testsupport::without_spaces(long_text));
    // A tooltip of the label's own wins.
    label->setToolTip("own tip");
    QCOMPARE(testsupport::shown_tooltip(label), QString("own tip"));
    QVERIFY_NIGHT_VISION(label, "elided row");
}

void TestFittedLabel::wraps_and_grows_in_whole_lines() {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* label = new FittedLabel(QString(), 3);
    label->setStyleSheet("QLabel { border: 1px solid #ff2b2b; padding: 5px 8px; }");
    auto* filler = new QWidget;
    filler->setMinimumHeight(20);
    column->addWidget(label);
    column->addWidget(filler, 1);
    host.resize(width_of(20) + 60, 200);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const int one = label->height();
    // A word of two lines and a bit, measured against the label's own width.
    int n = 1;
    while (label->fontMetrics().horizontalAdvance(QString(n, 'm')) < label->contentsRect().width() * 5 / 2) ++n;
    label->setText(QString(n, 'm'));
    QCoreApplication::processEvents();
    QCOMPARE(label->shown_lines().size(), 3);
    QVERIFY(!label->is_elided());
    QVERIFY(label->height() > one);
    QCOMPARE(label->height(), label->heightForWidth(label->width()));
    QCOMPARE(host.size(), QSize(width_of(20) + 60, 200));
    const int three = label->height();
    label->setText(QString(5000, 'm'));
    QCoreApplication::processEvents();
    QCOMPARE(label->shown_lines().size(), 3);
    QVERIFY(label->is_elided());
    QCOMPARE(label->height(), three);
    QVERIFY(testsupport::shown_tooltip(label).startsWith("mmm"));
    QVERIFY_NIGHT_VISION(label, "three wrapped lines");
}

// A label given more lines, or fewer, with its text and width unchanged, shows that many at once
// and asks its layout for their height.
void TestFittedLabel::line_limit_changes_on_a_shown_label() {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* label = new FittedLabel(QString(), 2);
    column->addWidget(label);
    column->addStretch(1);
    host.resize(width_of(20) + 60, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // A word of four lines, measured against the label's own width.
    int n = 1;
    while (label->fontMetrics().horizontalAdvance(QString(n, 'm')) < label->contentsRect().width() * 7 / 2) ++n;
    label->setText(QString(n, 'm'));
    QCoreApplication::processEvents();
    QCOMPARE(label->shown_lines().size(), 2);
    QVERIFY(label->is_elided());
    const int two = label->height();
    for (int lines : {5, 2}) {
        label->set_max_lines(lines);
        QCOMPARE(label->is_elided(), lines == 2);
        QCoreApplication::processEvents();
        QCOMPARE(label->shown_lines().size(), std::min(lines, 4));
        QCOMPARE(label->height(), label->heightForWidth(label->width()));
    }
    QCOMPARE(label->height(), two);
}

void TestFittedLabel::text_is_never_markup() {
    FittedLabel label("<b>bold</b> & <i>more</i>");
    QCOMPARE(label.textFormat(), Qt::PlainText);
    label.resize(20, 30);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(testsupport::shown_tooltip(&label), QString("<b>bold</b> & <i>more</i>"));
}

QTEST_MAIN(TestFittedLabel)
#include "test_fitted_label.moc"
