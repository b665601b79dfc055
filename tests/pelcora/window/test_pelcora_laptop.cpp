// The planner on a laptop screen shorter than its form: the form's groups spread over two columns
// beside the results, so that at 1366x768, 1280x800 and 1280x720 every input, Calculate, Save
// Results, the fourteen figures and the status line are in view together, without scrolling. On a
// screen too small even for that, the body scrolls and every control can be scrolled into view.

#include "form_fields.h"
#include "main_window.h"
#include "planner_parts.h"
#include "program.h"
#include "text_edit.h"

#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "widgets/fitted_label.h"
#include "widgets/line_edit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QtTest>

#include <algorithm>

#include <memory>

using pelcora::MainWindow;
using testfixture::parts;
using testfixture::result_rows;

class TestLaptopScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void every_control_is_reachable();
    void in_view_together_without_scrolling();
    void tab_brings_the_focus_into_view();
    void tab_runs_down_each_column();
    void profile_names_leave_the_layout_alone_data();
    void profile_names_leave_the_layout_alone();
    void four_notes_read_without_scrolling_data();
    void four_notes_read_without_scrolling();
    void long_figures_read_whole_data();
    void long_figures_read_whole();
    void ordinary_figures_give_the_room_back();
    void held_to_the_screen_whatever_grows_it();

private:
    std::unique_ptr<testsupport::TempHome> home;
};

void TestLaptopScreen::initTestCase() {
    home = std::make_unique<testsupport::TempHome>();
    const kit::ProgramInfo info = pelcora::program_info();
    kit::set_program(info);
    testsupport::install_night_look(info.stylesheet);
}

namespace {
bool show_active(QWidget* w) {
    w->show();
    if (!QTest::qWaitForWindowExposed(w)) return false;
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}
}  // namespace

void TestLaptopScreen::every_control_is_reachable() {
    MainWindow w;
    const int content_height = w.minimumHeight();
    QVERIFY(show_active(&w));
    const QRect avail = w.screen()->availableGeometry();
    QVERIFY2(avail.contains(w.frameGeometry()), "the window runs off the screen");
    // The title bar and its buttons, ✕ among them, in view as the window opens.
    for (QWidget* bar : w.findChildren<QWidget*>(QStringLiteral("titlebar"))) {
        const QString error = testsupport::view_error(bar, "title bar");
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    for (QWidget* b : w.findChildren<QWidget*>(QStringLiteral("titlebtn"))) {
        const QString error = testsupport::view_error(b, "title bar button");
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Content taller than the room between the gaps, even with the form spread: the body scrolls
    // and the window fills the room exactly, 24 px under the top and 12 px above the bottom;
    // otherwise nothing scrolls.
    auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("bodyScroll"));
    const int room = avail.height() - 24 - 12;
    if (content_height <= room) QCOMPARE(w.form_columns(), 1);
    if (!scroll) QVERIFY(w.minimumHeight() <= room);
    if (scroll) {
        QCOMPARE(w.geometry().top(), avail.top() + 24);
        QCOMPARE(w.height(), room);
        // As wide as the window is made, or the screen where that is narrower (1280x720 at scale 1.5
        // or 2); the body scrolls sideways only where it needs more than the view.
        QVERIFY(w.width() >= std::min(900, avail.width()));
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QCOMPARE(scroll->horizontalScrollBar()->isVisible(),
                 scroll->widget()->minimumSizeHint().width() > scroll->viewport()->width());
        QVERIFY(scroll->widget()->width() >= scroll->widget()->minimumSizeHint().width());
        // On a screen at least 720 px wide nothing scrolls sideways: the form and the results take
        // the width there is, one under the other where they do not fit side by side.
        if (avail.width() >= 720)
            QVERIFY2(!scroll->horizontalScrollBar()->isVisible() && scroll->widget()->width() <= scroll->viewport()->width(),
                     qPrintable(QStringLiteral("the body scrolls sideways: %1 px wide in a view of %2 on a screen %3 px wide")
                                    .arg(scroll->widget()->width())
                                    .arg(scroll->viewport()->width())
                                    .arg(avail.width())));
        QVERIFY_NIGHT_VISION(&w, "planner window with its body scrolling");
    }

    QList<QWidget*> controls;
    for (QWidget* c : w.findChildren<QWidget*>()) {
        if (!c->isVisibleTo(&w) || c->inherits("QScrollBar")) continue;
        if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
            qobject_cast<QTextEdit*>(c))
            controls << c;
    }
    controls << parts(w).status;
    QVERIFY(controls.size() > 30);
    for (QWidget* c : controls) QVERIFY_REACHABLE(c, QString::fromLatin1(c->metaObject()->className()) + " " + c->objectName());

    // Calculate, scrolled to, works; its status line shows below it.
    auto* calc = w.findChild<QPushButton*>(QStringLiteral("accent"));
    QVERIFY_REACHABLE(calc, "Calculate");
    QTest::mouseClick(calc, Qt::LeftButton);
    QVERIFY_REACHABLE(parts(w).status, "status line");
    QCOMPARE(parts(w).status->text(), QStringLiteral("Calculated."));
}

// The laptop screens of the day, 1366x768 down to 1280x720 logical (also 2560x1440 at scale 2):
// the whole planner shows at once, the form spread over two columns; a desktop's 1920x1080 keeps
// the one column of 900 px.
void TestLaptopScreen::in_view_together_without_scrolling() {
    MainWindow w;
    const QSize one_column = w.size();
    QVERIFY(show_active(&w));
    const QRect avail = w.screen()->availableGeometry();
    if (avail.width() < 1280 || avail.height() < 720) QSKIP("smaller than a laptop screen");
    QVERIFY2(!w.findChild<QScrollArea*>(QStringLiteral("bodyScroll")), "the body scrolls");
    QVERIFY2(avail.contains(w.frameGeometry()), "the window runs off the screen");
    if (avail.height() >= 1080) {
        QCOMPARE(w.form_columns(), 1);
        QCOMPARE(w.size(), one_column);
    }

    // Every control of the form, every figure with its name, and the status line, whole and on
    // the screen as the window opens.
    QList<QWidget*> shown;
    for (QWidget* c : w.findChildren<QWidget*>()) {
        if (!c->isVisibleTo(&w) || c->inherits("QScrollBar")) continue;
        if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
            qobject_cast<QTextEdit*>(c) || qobject_cast<QLabel*>(c))
            shown << c;
    }
    QVERIFY(shown.size() > 80);
    auto all_in_view = [&] {
        for (QWidget* c : shown) {
            const QString what = QString::fromLatin1(c->metaObject()->className()) + " " + c->objectName() + " " +
                                 (qobject_cast<QLabel*>(c) ? qobject_cast<QLabel*>(c)->text() : QString());
            const QString error = testsupport::reach_error(c, what);
            if (!error.isEmpty()) return error;
        }
        return QString();
    };
    QString error = all_in_view();
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Type, Calculate, read the figures, Save Results: nothing moves out of view on the way.
    w.input("Focal Length (mm)")->setText("1000");
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("accent")), Qt::LeftButton);
    QCOMPARE(parts(w).status->text(), QStringLiteral("Calculated."));
    QCOMPARE(w.result_label("Effective Focal Length (mm)")->text(), QStringLiteral("1000.0"));
    for (const auto& [name, label] : result_rows(w)) QVERIFY2(!label->text().isEmpty() || name.startsWith("FWHM"), qPrintable(name));
    QPushButton* save = nullptr;
    for (auto* b : w.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Save Results")) save = b;
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY2(parts(w).status->text().startsWith("Results saved: "), qPrintable(parts(w).status->text()));
    error = all_in_view();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY_NIGHT_VISION(&w, "planner window with its form spread");
}

void TestLaptopScreen::tab_brings_the_focus_into_view() {
    MainWindow w;
    QVERIFY(show_active(&w));
    auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("bodyScroll"));
    if (!scroll) QSKIP("this screen holds the whole form");
    w.input("Focal Length (mm)")->setFocus(Qt::TabFocusReason);
    const QRect viewport(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
    // Twice round the form, the title bar included: wherever the focus goes, it comes into view.
    for (int i = 0; i < 90; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        if (!scroll->widget()->isAncestorOf(f)) continue;
        const QRect at(f->mapToGlobal(QPoint(0, 0)), f->size());
        QVERIFY2(viewport.intersects(at), qPrintable(QString("Tab %1 went to a %2 out of view").arg(i).arg(f->metaObject()->className())));
    }
}

namespace {

// The column a control stands in, counted from the left: by the left edge of its group frame (or
// of the control itself outside any group), among the edges `columns` holds.
int column_of(QWidget* control, const QList<int>& columns) {
    QWidget* group = control;
    for (QWidget* p = control; p && !p->isWindow(); p = p->parentWidget())
        if (p->objectName() == QStringLiteral("group")) group = p;
    return int(columns.indexOf(group->mapTo(group->window(), QPoint(0, 0)).x()));
}

QRect in_window(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

QString name_of(QWidget* w) {
    QString name = QString::fromLatin1(w->metaObject()->className()) + " " + w->objectName();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) name += " " + b->text();
    return name;
}

// The inputs within their ranges that give the longest figures: no sky and no dark current make a
// sky-limited sub of 21 digits.
void set_longest_figures(MainWindow& w) {
    const std::pair<const char*, const char*> longest[] = {
        {"Throughput", "0"}, {"Dark Current", "0"}, {"Read Noise", "100"}, {"Sky/Read Factor", "100"}};
    for (const auto& [key, text] : longest) w.input(key)->setText(text);
}

}  // namespace

// Wherever the form's groups stand (one column, or spread over two beside the results), Tab goes
// down one column, row by row and left to right in a row, before it goes on to the next column;
// Calculate comes right after the last field above it.
void TestLaptopScreen::tab_runs_down_each_column() {
    MainWindow w;
    QVERIFY(show_active(&w));
    QList<int> columns;
    for (QWidget* c : w.findChildren<QWidget*>())
        if (c->objectName() == QStringLiteral("group") || c->objectName() == QStringLiteral("accent")) {
            const int x = in_window(c).x();
            if (!columns.contains(x)) columns << x;
        }
    std::sort(columns.begin(), columns.end());
    // The form's columns and the results, or the results under the form on a narrow screen.
    QCOMPARE(columns.size(), w.form_columns() + (w.results_beside_form() ? 1 : 0));

    QWidget* first = w.input("Focal Length (mm)");
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget*> order{first};
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        if (f == first) break;
        // The controls of the form and the results, not a scrolling body's own frame.
        if (f->objectName() != QStringLiteral("bodyScroll")) order << f;
    }
    QVERIFY2(order.size() > 30, "Tab does not go round the window");
    auto* calc = w.findChild<QPushButton*>(QStringLiteral("accent"));
    const auto calc_at = order.indexOf(calc);
    QVERIFY(calc_at > 0);
    // Spread, Calculate stands under the sky group; in one column, under the files group.
    if (w.form_columns() == 2) {
        const pelcora::FormField* last = nullptr;
        for (const pelcora::FormField& f : pelcora::FORM_FIELDS)
            if (f.group == pelcora::FormGroup::Sky) last = &f;
        QVERIFY(last);
        const QString key = last->key.toString();
        QCOMPARE(order[calc_at - 1], last->is_choice() ? static_cast<QWidget*>(w.choice(key)) : w.input(key));
    } else {
        auto* before = qobject_cast<QPushButton*>(order[calc_at - 1]);
        QVERIFY(before);
        QCOMPARE(before->text(), QStringLiteral("Save Results"));
    }
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget* a = order[i];
        QWidget* b = order[i + 1];
        const QString step = name_of(a) + " -> " + name_of(b);
        const int ca = column_of(a, columns), cb = column_of(b, columns);
        QVERIFY2(ca >= 0 && cb >= 0, qPrintable(step));
        QVERIFY2(cb >= ca, qPrintable("Tab goes back a column: " + step));
        if (cb > ca) continue;
        const QRect ra = in_window(a), rb = in_window(b);
        const bool same_row = std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top()) >
                              std::min(ra.height(), rb.height()) / 2;
        if (same_row)
            QVERIFY2(rb.left() > ra.left(), qPrintable("Tab goes left in a row: " + step));
        else
            QVERIFY2(rb.center().y() > ra.center().y(), qPrintable("Tab goes up a column: " + step));
    }
}

void TestLaptopScreen::profile_names_leave_the_layout_alone_data() {
    QTest::addColumn<int>("length");
    for (int n : {45, 120, 200}) QTest::addRow("%d characters", n) << n;
}

// Profiles with long names: the window opens at the same size, with every control where it is
// with no profiles at all. The box cuts the name; its tooltip and the open list's item show it whole.
void TestLaptopScreen::profile_names_leave_the_layout_alone() {
    QFETCH(int, length);
    const QString folder = home->documents() + "/Quorvel/profiles";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const auto tidy = qScopeGuard([&] { QDir(folder).removeRecursively(); });  // for the tests after this one
    auto layout_of = [](MainWindow& w) {
        QStringList out{QStringLiteral("window %1x%2, %3 form columns").arg(w.width()).arg(w.height()).arg(w.form_columns())};
        for (QWidget* c : w.findChildren<QWidget*>())
            if (c->isVisibleTo(&w))
                out << QStringLiteral("%1 %2,%3 %4x%5").arg(name_of(c)).arg(in_window(c).x()).arg(in_window(c).y())
                           .arg(c->width()).arg(c->height());
        return out;
    };
    QStringList bare;
    {
        MainWindow w;
        QVERIFY(show_active(&w));
        bare = layout_of(w);
    }
    QString name = QStringLiteral("Dark site, 80 mm refractor and the cooled mono camera ");
    while (name.size() < length) name += QChar(char16_t(u'a' + name.size() % 26));
    name.truncate(length);
    QFile file(folder + "/" + name + ".json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();

    MainWindow w;
    QVERIFY(show_active(&w));
    auto* box = parts(w).profile_combo;
    QCOMPARE(box->currentText(), name);
    const QStringList now = layout_of(w);
    QCOMPARE(now.size(), bare.size());
    for (qsizetype i = 0; i < now.size(); ++i) QCOMPARE(now[i], bare[i]);
    // A box as wide as a narrow screen's one column may hold the shorter names whole.
    if (!w.results_beside_form() && box->fontMetrics().horizontalAdvance(name) <= box->width()) return;
    QVERIFY2(box->fontMetrics().horizontalAdvance(name) > box->width(), "the name fits the box: nothing to cut");
    const QString tip = testsupport::shown_tooltip(box);
    QVERIFY2(testsupport::without_spaces(tip).startsWith(testsupport::without_spaces(name)), qPrintable(tip));
    QCOMPARE(testsupport::without_spaces(QTextDocumentFragment::fromHtml(box->itemData(0, Qt::ToolTipRole).toString())
                                             .toPlainText()
                                             .remove(QChar(0x200b))),
             testsupport::without_spaces(name));
}

void TestLaptopScreen::four_notes_read_without_scrolling_data() {
    QTest::addColumn<QStringList>("edits");  // keys and texts
    // The most notes a run gives: red-band airglow at a dark site, a short sky-limited time (or one
    // over the cap), a Barlow or reducer, and the weak line of SII.
    QTest::newRow("dark site, short subs, reducer") << QStringList{"Read Noise", "0.1", "Barlow Multiplier", "0.63"};
    QTest::newRow("wide figures in the notes") << QStringList{"Read Noise", "0.2", "Barlow Multiplier", "0.789",
                                                              "Focal Length (mm)", "2350"};
    QTest::newRow("over the cap, Barlow") << QStringList{"Read Noise", "9", "Barlow Multiplier", "2.5"};
}

// On a laptop screen, the most notes a run gives read without scrolling; on a shorter one the
// box takes what the screen has left.
void TestLaptopScreen::four_notes_read_without_scrolling() {
    QFETCH(QStringList, edits);
    MainWindow w;
    QVERIFY(show_active(&w));
    if (w.findChild<QScrollArea*>(QStringLiteral("bodyScroll"))) QSKIP("this screen scrolls the window's body");
    parts(w).cmb_filter->setCurrentText("SII");
    parts(w).cmb_bortle->setCurrentText("1");
    for (qsizetype i = 0; i + 1 < edits.size(); i += 2) w.input(edits[i])->setText(edits[i + 1]);
    w.calculate();
    QCOMPARE(parts(w).status->text(), QStringLiteral("Calculated."));
    auto* notes = parts(w).calc_notes;
    QCOMPARE(notes->toPlainText().count(QChar(0x2022)), 4);
    // The box takes its height from what the screen has: never more than that.
    const QRect avail = w.screen()->availableGeometry();
    QVERIFY2(avail.contains(w.frameGeometry()), "the window runs off the screen");
    QVERIFY_REACHABLE(parts(w).user_notes, "Session Notes");
    QVERIFY_REACHABLE(parts(w).status, "status line");
    if (avail.width() < 1280 || avail.height() < 720) return;
    QTRY_COMPARE(notes->verticalScrollBar()->maximum(), 0);
    QVERIFY2(notes->document()->size().height() <= notes->viewport()->height(),
             qPrintable(QStringLiteral("%1 px of notes in a %2 px box").arg(notes->document()->size().height())
                            .arg(notes->viewport()->height())));
}

void TestLaptopScreen::long_figures_read_whole_data() {
    QTest::addColumn<QStringList>("edits");  // keys and texts
    // The longest figures inputs within their ranges give: a sky-limited sub of 21 digits with no sky
    // and no dark current, and the widest field and scale beside it.
    QTest::newRow("sky-limited sub of 21 digits")
        << QStringList{"Throughput", "0", "Dark Current", "0", "Read Noise", "100", "Sky/Read Factor", "100"};
    QTest::newRow("long figures at once")
        << QStringList{"Throughput", "0", "Dark Current", "0", "Read Noise", "100", "Sky/Read Factor", "100",
                       u"Pixel Size (\u00b5m)"_qs, "50", "Focal Length (mm)", "1", "Barlow Multiplier", "0.1",
                       "F-Stop", "100"};
}

// A figure wider than its cell wraps within it and shows whole, however long: no part of it is cut
// off at either side, no row runs into the next, and each can be brought into view.
void TestLaptopScreen::long_figures_read_whole() {
    QFETCH(QStringList, edits);
    MainWindow w;
    QVERIFY(show_active(&w));
    std::vector<std::pair<QLineEdit*, int>> field_widths;
    for (auto* edit : w.findChildren<QLineEdit*>()) field_widths.emplace_back(edit, edit->width());
    for (qsizetype i = 0; i + 1 < edits.size(); i += 2) w.input(edits[i])->setText(edits[i + 1]);
    w.calculate();
    QCOMPARE(parts(w).status->text(), QStringLiteral("Calculated."));
    QCoreApplication::processEvents();
    // The form keeps its widths: the figures take only what their column has (less the width of a
    // scroll bar, when the body must scroll to hold them).
    auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("bodyScroll"));
    const int bar = scroll ? scroll->verticalScrollBar()->width() : 0;
    for (const auto& [edit, before] : field_widths)
        QVERIFY2(edit->width() >= before - bar, qPrintable(QStringLiteral("a field went from %1 to %2 px").arg(before).arg(edit->width())));
    int longest = 0;
    QLabel* above = nullptr;
    for (const auto& [name, label] : result_rows(w)) {
        const QString text = label->text();
        longest = std::max(longest, int(text.size()));
        auto* fitted = qobject_cast<kit::FittedLabel*>(label);
        const QStringList lines = fitted ? fitted->shown_lines() : QStringList{text};
        QCOMPARE(lines.join(QString()), text);
        const int room = label->contentsRect().width();
        for (const QString& line : lines)
            QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= room,
                     qPrintable(QStringLiteral("%1: a line of %2 px in %3 px").arg(name).arg(label->fontMetrics().horizontalAdvance(line)).arg(room)));
        const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        QVERIFY2(label->height() >= needed, qPrintable(name + ": squeezed"));
        if (above) QVERIFY2(in_window(above).bottom() < in_window(label).top(), qPrintable(name + " runs into the row above"));
        above = label;
        QVERIFY_REACHABLE(label, name);
    }
    QVERIFY(longest > 20);
    QVERIFY2(w.screen()->availableGeometry().contains(w.frameGeometry()), "the window runs off the screen");
    QVERIFY_REACHABLE(parts(w).calc_notes, "Calculation Notes");
    QVERIFY_REACHABLE(parts(w).status, "status line");
    QVERIFY_NIGHT_VISION(&w, "planner window with figures hundreds of digits long");
}

// The room a run of long figures took goes back at the next run of ordinary ones: the window has
// the size it opened with, and the status line is in view again without scrolling.
void TestLaptopScreen::ordinary_figures_give_the_room_back() {
    MainWindow w;
    QVERIFY(show_active(&w));
    w.calculate();
    const QSize opened = w.size();
    const bool scrolled = w.findChild<QScrollArea*>(QStringLiteral("bodyScroll"));
    if (!scrolled) QCOMPARE(testsupport::view_error(parts(w).status, "status line"), QString());
    set_longest_figures(w);
    w.calculate();
    QCOMPARE(parts(w).status->text(), QStringLiteral("Calculated."));
    QVERIFY(w.result_label("Sky-Limited Sub (sec)")->text().size() > 20);
    const std::pair<const char*, const char*> ordinary[] = {
        {"Throughput", "0.50"}, {"Dark Current", "0.0024"}, {"Read Noise", "1.2"}, {"Sky/Read Factor", "3.0"}};
    for (const auto& [key, text] : ordinary) w.input(key)->setText(text);
    w.calculate();
    QCOMPARE(parts(w).status->text(), QStringLiteral("Calculated."));
    QCoreApplication::processEvents();
    QCOMPARE(w.size(), opened);
    QCOMPARE(bool(w.findChild<QScrollArea*>(QStringLiteral("bodyScroll"))), scrolled);
    if (!scrolled) QCOMPARE(testsupport::view_error(parts(w).status, "status line"), QString());
}

// Whatever makes the window taller than the screen has room for (here a resize past it, as a
// content that grows would make), it comes back within the screen with its body scrolling, the
// status line in reach.
void TestLaptopScreen::held_to_the_screen_whatever_grows_it() {
    MainWindow w;
    QVERIFY(show_active(&w));
    const QRect avail = w.screen()->availableGeometry();
    w.resize(w.width(), avail.height() + 98);
    QTRY_VERIFY2(avail.contains(w.frameGeometry()),
                 qPrintable(QStringLiteral("the window stands at %1,%2 %3x%4").arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height())));
    QVERIFY(w.height() <= avail.height() - 24 - 12);
    QVERIFY(w.findChild<QScrollArea*>(QStringLiteral("bodyScroll")));
    QVERIFY_REACHABLE(parts(w).status, "status line");
    QVERIFY_REACHABLE(w.findChild<QPushButton*>("accent"), "Calculate");
    set_longest_figures(w);
    w.calculate();
    QCOMPARE(parts(w).status->text(), QStringLiteral("Calculated."));
    QCoreApplication::processEvents();
    QVERIFY(avail.contains(w.frameGeometry()));
    QVERIFY_REACHABLE(parts(w).status, "status line");
}

QTEST_MAIN(TestLaptopScreen)
#include "test_pelcora_laptop.moc"
