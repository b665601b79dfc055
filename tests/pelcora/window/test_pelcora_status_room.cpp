// The status line under the results, on the screens the planner is used on: a message of one, two
// or more lines never changes the window's size, never moves or cuts the Calculation Notes, the
// figures or any other box, and reads whole (a message too long for any room the window has reads
// whole in its tooltip, after the Session Notes have given what they can spare).

#include "main_window.h"
#include "planner_parts.h"
#include "planner_window_test.h"
#include "text_edit.h"

#include "support/fit_check.h"
#include "widgets/fitted_label.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLayout>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using pelcora::MainWindow;
using testfixture::parts;

class TestStatusRoom : public testfixture::PlannerWindowTest {
    Q_OBJECT
private slots:
    void initTestCase() {
        install_planner();
        testsupport::silence_offscreen_limits();
    }
    void init() { home = std::make_unique<testsupport::TempHome>(); }
    void messages_leave_the_layout_alone();
};

namespace {

QPushButton* button(const MainWindow& w, const QString& text) {
    for (auto* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    qFatal("no button %s", qPrintable(text));
}

// Every box, field, button and text of the window that is cut by what holds it, squeezed below the
// height it asks for, or out of reach on the screen; empty when there is none.
QString squeeze_error(const MainWindow& w) {
    auto* body_scroll = w.findChild<QScrollArea*>(QStringLiteral("bodyScroll"));
    // What the view cannot hold has a bar the user can drag to it.
    if (body_scroll) {
        const QSize body = body_scroll->widget()->size(), view = body_scroll->viewport()->size();
        if (body.width() > view.width() && !body_scroll->horizontalScrollBar()->isVisible())
            return QStringLiteral("the body is %1 px wide in a view of %2, with no bar to scroll it sideways").arg(body.width()).arg(view.width());
        if (body.height() > view.height() && !body_scroll->verticalScrollBar()->isVisible())
            return QStringLiteral("the body is %1 px high in a view of %2, with no bar to scroll it").arg(body.height()).arg(view.height());
    }
    for (QWidget* c : w.findChildren<QWidget*>()) {
        if (!c->isVisibleTo(&w)) continue;
        const bool shown_part = qobject_cast<QLabel*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
                                qobject_cast<QAbstractButton*>(c) || qobject_cast<QAbstractScrollArea*>(c) ||
                                c->objectName() == QLatin1String("group");
        if (!shown_part || c == body_scroll) continue;
        // The inner parts of a text field or a list are theirs to lay out.
        bool inner = false;
        for (QWidget* p = c->parentWidget(); p && p != &w; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p) && p != body_scroll) inner = true;
        if (inner) continue;
        const QString what = QString::fromLatin1(c->metaObject()->className()) + u' ' + c->objectName() + u' ' +
                             (qobject_cast<QLabel*>(c) ? qobject_cast<QLabel*>(c)->text().left(30) : QString());
        if (c->height() < c->minimumHeight())
            return QStringLiteral("%1: %2 px high, under its %3").arg(what).arg(c->height()).arg(c->minimumHeight());
        if (qobject_cast<QLabel*>(c) && c->hasHeightForWidth() && c->height() < c->heightForWidth(c->width()))
            return QStringLiteral("%1: %2 px high, its text needs %3").arg(what).arg(c->height()).arg(c->heightForWidth(c->width()));
        // A box holds what it holds at their least; it may be taller than the view, which scrolls.
        if (QLayout* rows = c->layout()) {
            const int least = rows->hasHeightForWidth() ? rows->minimumHeightForWidth(c->width()) : rows->minimumSize().height();
            if (c->height() < least)
                return QStringLiteral("%1: %2 px high, what it holds needs %3").arg(what).arg(c->height()).arg(least);
            continue;
        }
        // A text field taller than a small screen's view scrolls its own text.
        if (body_scroll && qobject_cast<QAbstractScrollArea*>(c) && c->height() > body_scroll->viewport()->height()) continue;
        const QString reach = testsupport::reach_error(c, what);
        if (!reach.isEmpty()) return reach;
    }
    // The status line under the results, never over them.
    QWidget* group = parts(w).calc_notes->parentWidget();
    const QWidget* status = parts(w).status;
    if (status->geometry().top() <= group->geometry().bottom())
        return QStringLiteral("the status line runs into the results by %1 px").arg(group->geometry().bottom() - status->geometry().top() + 1);
    return QString();
}

// The lines `text` takes on the status line as wide as it is now.
int lines_of(const QString& text, kit::FittedLabel* status) {
    return int(kit::fit_lines(text, status->font(), status->contentsRect().width(), 1000).size());
}

}  // namespace

// After a run with the most notes a run gives, the messages the user meets one after another, as
// on a laptop at the telescope: a refused Save, then Save Results whose path takes two lines, then
// longer ones, then a short one again.
void TestStatusRoom::messages_leave_the_layout_alone() {
    MainWindow w;
    QVERIFY(testfixture::show_active(&w));
    auto p = parts(w);
    auto* status = qobject_cast<kit::FittedLabel*>(p.status);
    QVERIFY(status);
    const bool scrolls = w.findChild<QScrollArea*>(QStringLiteral("bodyScroll"));
    p.cmb_filter->setCurrentText("SII");
    p.cmb_bortle->setCurrentText("1");
    w.input("Read Noise")->setText("0.1");
    w.input("Barlow Multiplier")->setText("0.63");
    w.calculate();
    QCOMPARE(p.calc_notes->toPlainText().count(QChar(0x2022)), 4);
    QCoreApplication::processEvents();
    QVERIFY2(squeeze_error(w).isEmpty(), qPrintable(squeeze_error(w)));
    const QSize size = w.size();
    const int status_room = status->height();
    const int notes_h = p.calc_notes->height();
    const int notes_scroll = p.calc_notes->verticalScrollBar()->maximum();
    const int session_h = p.user_notes->height();
    const int line = status->fontMetrics().lineSpacing();

    // Results names that make the saved message take two, four and a great many lines.
    auto results_name_for = [&](int lines) {
        QString name = "night";
        while (lines_of("Results saved: " + QDir(results()).filePath(name + ".txt"), status) < lines) name += "-m31";
        return name;
    };
    struct Step {
        const char* what;
        QString result_name;  // empty: a Save with no profile name
    };
    const Step steps[] = {
        {"a refused Save", QString()},
        {"a results path of two lines", results_name_for(2)},
        {"a results path of four lines", results_name_for(4)},
        {"a results name as long as a file name may be", QString(200, u'n')},
        {"a refused Save again", QString()},
    };
    for (const Step& step : steps) {
        if (step.result_name.isEmpty()) {
            p.profile_name->clear();
            button(w, "Save")->click();
            QCOMPARE(status->text(), QStringLiteral("Enter a profile name first."));
        } else {
            p.result_name->setText(step.result_name);
            button(w, "Save Results")->click();
            QVERIFY2(status->text().startsWith("Results saved: "), qPrintable(status->text()));
        }
        QCoreApplication::processEvents();
        const QString error = squeeze_error(w);
        QVERIFY2(error.isEmpty(), qPrintable(QString::fromLatin1(step.what) + ": " + error));
        QVERIFY2(w.size() == size, step.what);
        QVERIFY2(p.calc_notes->height() == notes_h, step.what);
        QVERIFY2(p.calc_notes->verticalScrollBar()->maximum() == notes_scroll, step.what);
        const int lines = lines_of(status->text(), status);
        if (lines <= 2) {
            // Within its own room: nothing else moves.
            QVERIFY2(status->height() == status_room, step.what);
            QVERIFY2(p.user_notes->height() == session_h, step.what);
        }
        if (status->is_elided()) {
            // Cut only when the window has nothing left to give it, and then whole in its tooltip.
            QVERIFY2(lines > 2, step.what);
            if (!scrolls) QVERIFY2(p.user_notes->height() - p.user_notes->minimumHeight() < line, step.what);
            QCOMPARE(testsupport::without_spaces(testsupport::shown_tooltip(status)).left(150),
                     testsupport::without_spaces(status->text()).left(150));
            // The cut takes letters from the middle of the message: its last line shows the end,
            // which names the file written, whole where the name fits a line.
            const QString last = status->shown_lines().back();
            const QString tail = last.mid(last.indexOf(QChar(0x2026)) + 1);
            QVERIFY2(!tail.isEmpty() && status->text().endsWith(tail), qPrintable(QString::fromLatin1(step.what) + ": " + last));
            const QString file = QFileInfo(status->text().mid(int(qstrlen("Results saved: ")))).fileName();
            if (status->fontMetrics().horizontalAdvance(QChar(0x2026) + file) < status->contentsRect().width() / 2)
                QVERIFY2(last.endsWith(file), qPrintable(QString::fromLatin1(step.what) + ": " + last));
        }
    }

    // A short message again gives the Session Notes back what they lent.
    w.calculate();
    QCoreApplication::processEvents();
    QCOMPARE(status->text(), QStringLiteral("Calculated."));
    QCOMPARE(status->height(), status_room);
    QCOMPARE(p.user_notes->height(), session_h);
    QCOMPARE(w.size(), size);
}

QTEST_MAIN(TestStatusRoom)
#include "test_pelcora_status_room.moc"
