// The label that never widens its window: wrapping inside words, the line limit with its ellipsis,
// the whole text in the tooltip, and the sizes it asks of its layout.

#include "kit_test_program.h"
#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "support/time_bounds.h"
#include "widgets/fitted_label.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QTextLayout>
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
    void long_text_cut_as_when_laid_out_whole_data();
    void long_text_cut_as_when_laid_out_whole();
    void long_text_costs_what_its_lines_show_data();
    void long_text_costs_what_its_lines_show();
    void size_hint_shows_every_paragraph();
};

namespace {
// Width in px of `n` characters 'm' in the application font.
int width_of(int n) { return QFontMetrics(QApplication::font()).horizontalAdvance(QString(n, 'm')); }
// A line width that holds `n` characters 'm' and not one more.
int room_for(int n) { return width_of(n) + width_of(1) / 2; }

// The lines of a text without line breaks as they come from laying all of it out.
QStringList whole_layout_lines(const QString& text, int width, int max_lines, Qt::TextElideMode elide) {
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == max_lines - 1) {
            lines << QFontMetrics(QApplication::font()).elidedText(text.mid(line.textStart()), elide, width);
            break;
        }
        QString shown = text.mid(line.textStart(), line.textLength());
        while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);
        lines << shown;
    }
    layout.endLayout();
    return lines;
}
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

void TestFittedLabel::long_text_cut_as_when_laid_out_whole_data() {
    QTest::addColumn<QString>("text");
    const QString words = QStringLiteral("Fetch failed: no answer from the forecast service. ");
    QTest::newRow("words") << words.repeated(1000);
    // Letters far narrower than the font's average: more of them than a first guess holds.
    QTest::newRow("narrow letters") << QStringLiteral("il1.,;:|! ").repeated(5000);
    QTest::newRow("one word") << QString(50000, u'w');
    QTest::newRow("narrow word") << QString(50000, u'i');
    QTest::newRow("words then one word") << words.repeated(2) + QString(50000, u'q');
    QTest::newRow("spaces between words") << QStringLiteral("a   b          c ").repeated(3000);
    QTest::newRow("wide letters") << QString(20000, QChar(0x6c34));
}

// A text far longer than its lines show is cut exactly as when all of it is laid out: the lines
// before the last as wrapped, the last one elided at either end.
void TestFittedLabel::long_text_cut_as_when_laid_out_whole() {
    QFETCH(QString, text);
    for (int chars : {1, 7, 40}) {
        for (int max_lines : {1, 3}) {
            for (Qt::TextElideMode elide : {Qt::ElideRight, Qt::ElideLeft}) {
                const int width = room_for(chars);
                bool cut = false;
                const QStringList got = fit_lines(text, QApplication::font(), width, max_lines, &cut, elide);
                const QString where = QStringLiteral("%1 px, %2 lines, elided at %3").arg(width).arg(max_lines).arg(int(elide));
                QVERIFY2(cut, qPrintable(where));
                QCOMPARE(got, whole_layout_lines(text, width, max_lines, elide));
            }
        }
    }
}

void TestFittedLabel::long_text_costs_what_its_lines_show_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("whole");  // the lines of a text that shows whole
    const qsizetype n = 1000000;
    QString words = QStringLiteral("Fetch failed: no answer from the forecast service. ").repeated(n / 50);
    QTest::newRow("words") << words << QStringList();
    QTest::newRow("one word") << QString(n, u'w') << QStringList();
    QTest::newRow("short lines") << QStringLiteral("ab\n").repeated(n / 3) << QStringList();
    QTest::newRow("CR LF lines") << QStringLiteral("a\r\n").repeated(n / 3) << QStringList();
    QTest::newRow("zero-width spaces") << QString(n, QChar(0x200b)) << QStringList();
    // The spaces hang at the end of the first line, as in a short text.
    QTest::newRow("spaces") << QStringLiteral("a") + QString(n, u' ') + QStringLiteral("b") << QStringList{"a", "b"};
}

// A text of a million characters (as a settings file or a reply may hold) costs the label what its
// lines show: set, laid out, painted, asked for its sizes and its tooltip, clicked. Laid out whole,
// each took seconds.
void TestFittedLabel::long_text_costs_what_its_lines_show() {
    QFETCH(QString, text);
    QFETCH(QStringList, whole);
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    row->addStretch(1);
    auto* label = new FittedLabel(QString(), 3);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(label);
    host.resize(width_of(30), 120);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const testsupport::CpuTimer timer;
    for (Qt::TextElideMode elide : {Qt::ElideRight, Qt::ElideLeft}) {
        label->set_elide_mode(elide);
        label->setText(text);
        host.layout()->activate();
        label->repaint();
        QCOMPARE(label->is_elided(), whole.isEmpty());
        QVERIFY(label->sizeHint().width() >= 0);
        QVERIFY(!label->full_text_tip().isEmpty());
        QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(5, 5));
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(label, &menu);
        label->setText(QString());
    }
    const qint64 took = timer.elapsed();
    QVERIFY2(took < testsupport::wait_bound_ms(300), qPrintable(QStringLiteral("%1 ms").arg(took)));
    label->set_elide_mode(Qt::ElideRight);
    label->setText(text);
    QCoreApplication::processEvents();
    const QStringList lines = label->shown_lines();
    if (!whole.isEmpty()) QCOMPARE(lines, whole);
    QVERIFY(lines.size() <= 3);
    if (whole.isEmpty()) QVERIFY2(lines.back().endsWith(QChar(0x2026)), qPrintable(lines.back()));
    for (const QString& line : lines)
        QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
}

// At its size hint a label shows all of its text when its lines hold it, the breaks beyond its
// last line as spaces; a text that a single-line row shows as "a b" is not cut to "a…".
void TestFittedLabel::size_hint_shows_every_paragraph() {
    for (int lines : {1, 2, 3}) {
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        auto* label = new FittedLabel(QStringLiteral("Fetch failed\nHTTP 500\nno reply"), lines);
        row->addWidget(label);
        host.resize(label->sizeHint().width() + 300, 80);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(label->width(), label->sizeHint().width());
        QVERIFY2(!label->is_elided(), qPrintable(label->shown_lines().join(u'|')));
    }
}

QTEST_MAIN(TestFittedLabel)
#include "test_fitted_label.moc"
