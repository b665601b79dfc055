// The memory list with a night's work in it: long results and short ones, every row as tall as its
// wrapped text, the newest line at the bottom, after adding, Clear, a resize and a keypad switch.

#include "main_window.h"
#include "memory_list.h"
#include "program.h"
#include "window_probe.h"

#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "widgets/line_edit.h"

#include <QGraphicsEffect>
#include <QListWidget>
#include <QScrollBar>
#include <QtTest>

using istrane::MainWindow;
using istrane::WindowProbe;

namespace {

void show_active(MainWindow& w) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// Evaluates `expr` as the user would, with the entry and the = key.
void evaluate(MainWindow& w, const QString& expr) {
    WindowProbe::entry(w)->setText(expr);
    w.equals();
}

// Every row holds its whole text as Qt's own text drawing wraps it (at word boundaries, anywhere
// inside a longer word) within the row's width less the item padding; rows follow one another
// without gap or overlap; no row is wider than the list.
QString rows_error(QListWidget* mem) {
    mem->viewport()->update();
    QCoreApplication::processEvents();
    const QFontMetrics fm(mem->font());
    const int vw = mem->viewport()->width();
    const int text_w = vw - 2 * istrane::MemoryList::PAD_X;
    int expected_top = mem->visualItemRect(mem->item(0)).top();
    for (int i = 0; i < mem->count(); ++i) {
        const QString text = mem->item(i)->text();
        const QRect row = mem->visualItemRect(mem->item(i));
        const QRect need = fm.boundingRect(QRect(0, 0, text_w, 1 << 24), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
        // Fonts with fractional advances may break a long text a line or two differently from
        // Qt's text drawing; a row cut off is lines short, never a few per cent.
        if (row.height() < (need.height() * 97) / 100 + 2 * istrane::MemoryList::PAD_Y)
            return QStringLiteral("row %1 (%2 characters) is %3 px tall, its text needs %4")
                .arg(i).arg(text.size()).arg(row.height()).arg(need.height());
        if (need.width() > text_w) return QStringLiteral("row %1 is cut at the right").arg(i);
        if (row.top() != expected_top) return QStringLiteral("row %1 does not follow the row above it").arg(i);
        if (row.width() > vw) return QStringLiteral("row %1 is wider than the list").arg(i);
        expected_top = row.bottom() + 1;
    }
    return {};
}

// Scrolled to its end, the list is full: the newest row's bottom meets the viewport's bottom and the
// rows above fill it to the top.
QString bottom_error(QListWidget* mem) {
    QCoreApplication::processEvents();
    const QRect last = mem->visualItemRect(mem->item(mem->count() - 1));
    const int vh = mem->viewport()->height();
    if (last.bottom() != vh - 1)
        return QStringLiteral("the newest row ends at %1, the list at %2").arg(last.bottom()).arg(vh - 1);
    if (mem->visualItemRect(mem->item(0)).top() > 0) return QStringLiteral("the list is not full at the top");
    const QModelIndex top = mem->indexAt(QPoint(1, 0));
    if (!top.isValid()) return QStringLiteral("no row at the top of the list");
    if (mem->horizontalScrollBar()->isVisible()) return QStringLiteral("a sideways scroll bar is shown");
    return {};
}

}  // namespace

#define QVERIFY_EMPTY(expr)                            \
    do {                                               \
        const QString e_ = (expr);                     \
        QVERIFY2(e_.isEmpty(), qPrintable(e_));        \
    } while (false)

class TestMemoryList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void a_night_of_results();
    void few_lines_stay_at_the_top();
    void keyboard_and_mouse_pick_lines();
};

void TestMemoryList::initTestCase() {
    testsupport::silence_offscreen_limits();
    const kit::ProgramInfo info = istrane::program_info();
    kit::set_program(info);
    testsupport::install_night_look(info.stylesheet);
}

void TestMemoryList::a_night_of_results() {
    MainWindow w;
    show_active(w);
    QListWidget* mem = WindowProbe::memory_list(w);
    // fact(200) (375 digits), a 9,999-character sum, ten more results.
    evaluate(w, QStringLiteral("fact(200)"));
    QString sum = QStringLiteral("1");
    while (sum.size() < 9997) sum += QStringLiteral("+1");
    evaluate(w, sum);
    for (int i = 1; i <= 10; ++i) evaluate(w, QStringLiteral("%1*7").arg(i));
    QCOMPARE(mem->count(), 12);
    QVERIFY_EMPTY(rows_error(mem));
    QVERIFY_EMPTY(bottom_error(mem));

    // Some 400 results, every tenth thousands of digits long.
    for (int i = 0; i < 390; ++i)
        evaluate(w, i % 10 == 0 ? QStringLiteral("7**%1").arg(3000 + i) : QStringLiteral("%1+%1").arg(i));
    QCOMPARE(mem->count(), 402);
    QVERIFY_EMPTY(rows_error(mem));
    QVERIFY_EMPTY(bottom_error(mem));
    QVERIFY_NIGHT_VISION(mem, "memory list full of long and short lines");

    // The first line can be scrolled into view and read whole.
    mem->scrollToTop();
    QCOMPARE(mem->visualItemRect(mem->item(0)).top(), 0);

    // A narrower and a wider list, and the keypad switch: heights follow the new width.
    mem->scrollToBottom();
    w.resize(w.width() + 160, w.height());
    QVERIFY_EMPTY(rows_error(mem));
    QVERIFY_EMPTY(bottom_error(mem));
    w.resize(w.minimumSizeHint().width(), w.height());
    QVERIFY_EMPTY(rows_error(mem));
    QVERIFY_EMPTY(bottom_error(mem));
    w.toggle_scientific();
    QTRY_VERIFY(w.centralWidget()->findChildren<QGraphicsEffect*>().isEmpty());
    QVERIFY_EMPTY(rows_error(mem));
    QVERIFY_EMPTY(bottom_error(mem));

    // Clear, then a short line and a long one.
    w.clear_memory();
    QCOMPARE(mem->count(), 0);
    QCOMPARE(mem->verticalScrollBar()->maximum(), 0);
    evaluate(w, QStringLiteral("2+2"));
    evaluate(w, QStringLiteral("fact(300)"));
    QVERIFY_EMPTY(rows_error(mem));
    QCOMPARE(mem->visualItemRect(mem->item(0)).top(), 0);
}

void TestMemoryList::few_lines_stay_at_the_top() {
    MainWindow w;
    show_active(w);
    QListWidget* mem = WindowProbe::memory_list(w);
    for (int i = 0; i < 3; ++i) evaluate(w, QStringLiteral("%1+1").arg(i));
    QCoreApplication::processEvents();
    QVERIFY_EMPTY(rows_error(mem));
    QCOMPARE(mem->visualItemRect(mem->item(0)).top(), 0);
    QVERIFY(!mem->verticalScrollBar()->isVisible());
    QCOMPARE(mem->currentRow(), 2);
}

void TestMemoryList::keyboard_and_mouse_pick_lines() {
    MainWindow w;
    show_active(w);
    QListWidget* mem = WindowProbe::memory_list(w);
    for (int i = 0; i < 60; ++i) evaluate(w, i % 7 == 0 ? QStringLiteral("9**%1").arg(400 + i) : QStringLiteral("%1*2").arg(i));
    QCoreApplication::processEvents();
    mem->setFocus();
    QTest::keyClick(mem, Qt::Key_Home);
    QCOMPARE(mem->currentRow(), 0);
    QCOMPARE(mem->visualItemRect(mem->item(0)).top(), 0);
    QTest::keyClick(mem, Qt::Key_Down);
    QCOMPARE(mem->currentRow(), 1);
    QTest::keyClick(mem, Qt::Key_End);
    QCOMPARE(mem->currentRow(), 59);
    QVERIFY_EMPTY(bottom_error(mem));
    QTest::keyClick(mem, Qt::Key_PageUp);
    QVERIFY(mem->currentRow() < 59);
    QVERIFY(mem->viewport()->rect().intersects(mem->visualItemRect(mem->currentItem())));

    // A click picks the line under the pointer, a double-click uses it.
    mem->scrollToBottom();
    QCoreApplication::processEvents();
    QListWidgetItem* older = mem->item(57);
    const QPoint at = mem->visualItemRect(older).center();
    QVERIFY(mem->viewport()->rect().contains(at));
    QTest::mouseClick(mem->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(mem->currentRow(), 57);
    QVERIFY(older->isSelected());
    QTest::mouseDClick(mem->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(WindowProbe::entry(w)->text(), QStringLiteral("114"));
}

QTEST_MAIN(TestMemoryList)
#include "test_istrane_memory_list.moc"
