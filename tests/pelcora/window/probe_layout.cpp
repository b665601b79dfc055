/*
 * Prints layout measurements of a shown planner window to the log instead of asserting them. It
 * logs the window and screen geometry, the minimum size, the form columns, whether the body
 * scrolls, and the sizes of the status line, both note boxes and any tall or long result value.
 * The single test function takes one window through a fixed sequence of steps and dumps after each
 * one: start, Calculate, changed inputs, clicks on Save and Save Results, then a pixel size of
 * 1e300.
 */
#include "main_window.h"
#include "planner_parts.h"
#include "planner_window_test.h"
#include "widgets/fitted_label.h"
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QGridLayout>
using namespace testfixture;
class Probe : public PlannerWindowTest {
    Q_OBJECT
private slots:
    void initTestCase() { install_planner(); }
    // Each test function gets a new temporary home, so the Save clicks write only into that
    // scratch tree.
    void init() { home = std::make_unique<testsupport::TempHome>(); }
    void dump() {
        pelcora::MainWindow w;
        QVERIFY(show_active(&w));
        auto p = parts(w);
        auto pr = [&](const char* what) {
            // Pending events are handled first, so layout changes from the previous step are
            // applied before any size is read.
            QCoreApplication::processEvents();
            // Maps a widget's origin into window coordinates, so rectangles of widgets nested at
            // different depths can be compared directly.
            auto r = [&](QWidget* x) { return QRect(x->mapTo(&w, QPoint()), x->size()); };
            qInfo() << what << "screen" << w.screen()->availableGeometry() << "win" << w.geometry() << "min" << w.minimumSize()
                    << "cols" << w.form_columns() << "scroll" << bool(w.body_scroll());
            qInfo() << "  status" << r(p.status) << "hfw" << p.status->heightForWidth(p.status->width()) << p.status->text().size();
            qInfo() << "  calc" << r(p.calc_notes) << "min" << p.calc_notes->minimumHeight() << "doc" << p.calc_notes->document()->size().height() << "vp" << p.calc_notes->viewport()->height() << "max" << p.calc_notes->verticalScrollBar()->maximum();
            qInfo() << "  user" << r(p.user_notes) << "group" << r(p.user_notes->parentWidget());
            // Only cells taller than 20 px or longer than 12 characters are printed, keeping the
            // log to values that may wrap.
            for (auto& [n,l] : result_rows(w)) if (l->height() > 20 || l->text().size() > 12) qInfo() << "   tall value" << n << l->text().left(40) << l->size() << l->heightForWidth(l->width());
            qInfo() << "  lineSpacing status" << p.status->fontMetrics().lineSpacing() << "notes" << p.calc_notes->fontMetrics().lineSpacing();
        };
        pr("start");
        w.calculate();
        pr("calc");
        p.cmb_filter->setCurrentText("SII"); p.cmb_bortle->setCurrentText("1");
        w.input("Read Noise")->setText("0.1"); w.input("Barlow Multiplier")->setText("0.63");
        w.calculate();
        pr("four notes");
        // Buttons are found by their visible text, so every button labelled exactly Save is
        // clicked.
        for (auto* b : w.findChildren<QPushButton*>()) if (b->text() == "Save") b->click();
        pr("save failed");
        for (auto* b : w.findChildren<QPushButton*>()) if (b->text() == "Save Results") b->click();
        pr("save results");
        // 1e300 lies far outside the pixel size range, so this Calculate fails and the last dump
        // shows the error layout.
        w.input("Pixel Size (µm)")->setText("1e300");
        w.calculate();
        pr("1e300");
    }
};
QTEST_MAIN(Probe)
#include "probe_layout.moc"
