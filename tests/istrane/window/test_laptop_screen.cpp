// The calculator on a laptop screen shorter than the window's content: the window stays on the
// screen and every key and button can be scrolled into view and used.

#include "main_window.h"
#include "program.h"

#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "widgets/line_edit.h"

#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using istrane::MainWindow;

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

    // Where the content is taller than the room under the top gap, the body scrolls and the window
    // takes exactly that room; on a screen tall enough nothing scrolls.
    auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("bodyScroll"));
    const int room = avail.height() - 36;
    if (scroll) {
        QCOMPARE(w.height(), room);
        QCOMPARE(w.y(), avail.y() + 24);
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY_NIGHT_VISION(&w, "window with its body scrolling");
    } else {
        QVERIFY(w.height() <= room);
    }

    for (QPushButton* b : w.findChildren<QPushButton*>()) QVERIFY_REACHABLE(b, "button " + b->text());
    QVERIFY_REACHABLE(w.display, "entry");
    QVERIFY_REACHABLE(w.mem, "memory list");

    // The keys work where they were scrolled to: 2 + 3 = gives 5 and a memory line.
    for (const char* label : {"2", "+", "3", "="}) {
        QPushButton* key = nullptr;
        for (QPushButton* b : w.findChildren<QPushButton*>(QStringLiteral("key")))
            if (b->text() == QLatin1String(label)) key = b;
        QVERIFY(key);
        QVERIFY_REACHABLE(key, label);
        QTest::mouseClick(key, Qt::LeftButton);
    }
    QCOMPARE(w.display->text(), QStringLiteral("5"));
    QCOMPARE(w.mem->count(), 1);
}

QTEST_MAIN(TestLaptopScreen)
#include "test_laptop_screen.moc"
