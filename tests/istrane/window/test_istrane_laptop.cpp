// The calculator on a laptop screen: the window stays on the screen and every key, the entry, the
// status line, the memory list and its buttons are in view and usable without any scrolling, in
// both keypads, wherever the screen offers at least 1024 by 576 px (1280x720 and 1366x768 scaled by
// 1.25, 1920x1080 by 1.5 or 1.75 among them). On a smaller screen the window still stays whole on
// the screen and its body scrolls to every control; it scrolls sideways only on a screen narrower
// than 720 px.

#include "main_window.h"
#include "program.h"
#include "window_probe.h"

#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "widgets/line_edit.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using istrane::MainWindow;
using istrane::WindowProbe;

class TestLaptopScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void every_control_is_reachable();
};


void TestLaptopScreen::initTestCase() {
    testsupport::silence_offscreen_limits();
    const kit::ProgramInfo info = istrane::program_info();
    kit::set_program(info);
    testsupport::install_night_look(info.stylesheet);
}

void TestLaptopScreen::every_control_is_reachable() {
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QRect avail = w.screen()->availableGeometry();
    QVERIFY2(avail.contains(w.frameGeometry()), "the window runs off the screen");

    // Where the screen has the room nothing scrolls: the keys and the list gave up what height the
    // screen lacks.
    auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("bodyScroll"));
    const bool scrolls = scroll != nullptr;
    const QString screen_size = QStringLiteral("%1x%2").arg(avail.width()).arg(avail.height());
    if (avail.width() >= 1024 && avail.height() >= 576)
        QVERIFY2(!scrolls, qPrintable("the window body scrolls on a screen of " + screen_size));
    // Nothing scrolls sideways on a screen at least 720 px wide: the memory list goes under the keys.
    auto no_sideways = [&] {
        if (!scroll || avail.width() < 720) return QString();
        if (scroll->horizontalScrollBar()->isVisible() || scroll->horizontalScrollBar()->maximum() > 0 ||
            scroll->widget()->width() > scroll->viewport()->width())
            return QStringLiteral("the body scrolls sideways: %1 px wide in a view of %2 on a screen of %3")
                .arg(scroll->widget()->width())
                .arg(scroll->viewport()->width())
                .arg(screen_size);
        return QString();
    };
    QVERIFY2(no_sideways().isEmpty(), qPrintable(no_sideways()));
    // Between the gaps above and below it; a window that has the room only with the gap below
    // too takes that, no more.
    QCOMPARE(w.y(), avail.y() + 24);
    if (scrolls || w.minimumHeight() <= avail.height() - 36) QVERIFY(w.height() <= avail.height() - 36);
    else QCOMPARE(w.height(), w.minimumHeight());

    auto check_all_in_view = [&](const char* keypad) {
        QCoreApplication::processEvents();
        // In a body that scrolls the memory list is as tall as the keys beside it: it scrolls with
        // them, and its own lines scroll within it.
        QWidgetList controls = {WindowProbe::entry(w), WindowProbe::status_line(w)};
        if (!scrolls) controls << WindowProbe::memory_list(w);
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->isVisibleTo(&w)) controls << b;
        for (QWidget* c : controls) {
            const QString what = QStringLiteral("%1 (%2 keypad)").arg(c->objectName() + " " + c->property("text").toString(), keypad);
            QVERIFY2(c->isVisible(), qPrintable(what));
            // Scrolled to where a body that scrolls must be, the control shows whole, inside the
            // window on the screen.
            QVERIFY_REACHABLE(c, what);
            QVERIFY2(c->visibleRegion().boundingRect() == c->rect(), qPrintable(what + " is cut off"));
            const QRect on_screen(c->mapToGlobal(QPoint(0, 0)), c->size());
            QVERIFY2(w.frameGeometry().contains(on_screen), qPrintable(what + " is outside the window"));
            QVERIFY2(avail.contains(on_screen), qPrintable(what + " is off the screen"));
        }
        QVERIFY2(no_sideways().isEmpty(), qPrintable(no_sideways() + " (" + keypad + " keypad)"));
        // The list keeps room for a few lines at least.
        QVERIFY(WindowProbe::memory_list(w)->viewport()->height() >= 3 * WindowProbe::memory_list(w)->fontMetrics().lineSpacing());
        // A key keeps a line of the keys' letters with room around it.
        const QList<QPushButton*> keys = w.findChildren<QPushButton*>(QStringLiteral("key"));
        const int letters_h = keys.front()->fontMetrics().height();
        for (QPushButton* b : keys)
            if (b->isVisible()) QVERIFY2(b->height() >= letters_h + 10, qPrintable(b->text()));
    };
    check_all_in_view("scientific");
    // On a desktop screen the keys keep the sheet's height.
    if (avail.height() >= 1080)
        for (QPushButton* b : w.findChildren<QPushButton*>(QStringLiteral("key")))
            QCOMPARE(b->minimumHeight(), b->sizeHint().height());
    const QSize size = w.size();
    w.toggle_scientific();
    QTRY_VERIFY(!WindowProbe::scientific(w) && w.centralWidget()->findChildren<QGraphicsEffect*>().isEmpty());
    check_all_in_view("regular");
    w.toggle_scientific();
    QTRY_VERIFY(WindowProbe::scientific(w) && w.centralWidget()->findChildren<QGraphicsEffect*>().isEmpty());
    check_all_in_view("scientific again");
    QCOMPARE(w.size(), size);

    // The keys work where they were scrolled to: 2 + 3 = gives 5 and a memory line.
    for (const char* label : {"2", "+", "3", "="}) {
        QPushButton* key = nullptr;
        for (QPushButton* b : w.findChildren<QPushButton*>(QStringLiteral("key")))
            if (b->text() == QLatin1String(label)) key = b;
        QVERIFY(key);
        QVERIFY_REACHABLE(key, label);
        QTest::mouseClick(key, Qt::LeftButton);
    }
    QCOMPARE(WindowProbe::entry(w)->text(), QStringLiteral("5"));
    QCOMPARE(WindowProbe::memory_list(w)->count(), 1);
}

QTEST_MAIN(TestLaptopScreen)
#include "test_istrane_laptop.moc"
