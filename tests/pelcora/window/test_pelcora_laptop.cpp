// The planner on a laptop screen shorter than its form: the form's groups spread over two columns
// beside the results, so that at 1366x768, 1280x800 and 1280x720 every input, Calculate, Save
// Results, the fourteen figures and the status line are in view together, without scrolling. On a
// screen too small even for that, the body scrolls and every control can be scrolled into view.

#include "main_window.h"
#include "planner_parts.h"
#include "program.h"
#include "text_edit.h"

#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "widgets/line_edit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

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
        QVERIFY(w.width() >= 900);
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(scroll->widget()->width() >= scroll->widget()->minimumSizeHint().width());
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

QTEST_MAIN(TestLaptopScreen)
#include "test_pelcora_laptop.moc"
