// The calculator's identity, its style sheet text and its first-show placement rule.

#include "constants.h"
#include "placement.h"

#include "widgets/first_show.h"

#include <QtTest>

using namespace istrane;

// Qt Test runs each private slot as a test, and placement_data supplies placement with one row of
// arguments at a time.
class TestSheet : public QObject {
    Q_OBJECT
private slots:
    void identity();
    void stylesheet_text();
    void placement();
    void placement_data();
};

void TestSheet::identity() {
    // The title is read through fromUtf8 because it holds a character outside ASCII. The other
    // constants are plain ASCII and go through fromLatin1.
    QCOMPARE(QString::fromUtf8(TITLE_TEXT), QString::fromUtf8("Quorvel \xe2\x80\x94 Istrane"));
    QCOMPARE(QString::fromLatin1(TOOL_NAME), QStringLiteral("istrane"));
    QCOMPARE(QString::fromLatin1(VERSION), QStringLiteral("2.0.0"));
    QCOMPARE(QString::fromLatin1(ICON_FILE), QStringLiteral("istrane.ico"));
    // C_FADE is the same colour the style sheet gives a hovered QPushButton background.
    QCOMPARE(QString::fromLatin1(C_FADE), QStringLiteral("#1a0000"));
}

void TestSheet::stylesheet_text() {
    // The whole sheet, character for character.
    const char* expected = R"(
QWidget {
    background-color: #000000; color: #ff2b2b;
    font-family: "Segoe UI", Arial, sans-serif; font-size: 10pt;
}
QLabel { background: transparent; color: #ff2b2b; }
QLabel:disabled { color: #7a0000; }
QLabel#status { color: #7a0000; background: transparent; font-size: 9pt; }
QLabel#memtitle { color: #ff2b2b; font-weight: bold; font-size: 13pt; background: transparent; }

QToolTip {
    color: #ff2b2b; background-color: #000000;
    border: 1px solid #ff2b2b; padding: 3px 6px; font-size: 11px;
}

QFrame#rim { background: #ff2b2b; }
QFrame#inner, QFrame#titlebar { background: #000000; }
QFrame#display { background: #000000; border: 1px solid #ff2b2b; border-radius: 3px; }

QLineEdit#entry {
    color: #ff2b2b; background: #000000; border: none; selection-background-color: #551111;
    selection-color: #ff2b2b;
}

QPushButton {
    background: #000000; color: #ff2b2b; border: 1px solid #ff2b2b;
    border-radius: 2px; padding: 4px 8px; font-weight: bold;
}
QPushButton:hover { background: #1a0000; color: #ff5555; border-color: #ff5555; }
QPushButton:pressed { background: #9e1a1a; color: #000000; border-color: #ff2b2b; }

QPushButton#key { font-family: "Consolas", monospace; font-size: 14pt; min-height: 42px; }
QPushButton#toggle { font-family: "Consolas", monospace; font-size: 10pt; padding: 5px 10px; }

QPushButton#titlebtn {
    background: #000000; color: #ff2b2b; border: none; border-radius: 0px;
    font-weight: bold; font-size: 14px; min-width: 30px; padding: 0px;
}
QPushButton#titlebtn:hover { background: #330000; color: #ff5555; }

QLabel#titletext { color: #ff2b2b; font-weight: bold; font-size: 13px; background: transparent; }
QLabel#verbadge {
    background: #000000; color: #ff2b2b; font-weight: bold;
    border: 1px solid #ff2b2b; padding: 1px 8px; border-radius: 2px;
}

QListWidget#memlist {
    background: #000000; color: #ff2b2b; border: 1px solid #ff2b2b; border-radius: 3px; padding: 1px;
    font-family: "Consolas", monospace; font-size: 10pt; outline: none;
}
QListWidget#memlist:focus { border: 2px solid #ff5555; padding: 0px 0px; }
QListWidget#memlist::item { padding: 2px 4px; }
QListWidget#memlist::item:selected { background: #551111; color: #ff5555; }

QScrollBar:vertical { background: #000000; width: 10px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: #7a0000; border-radius: 4px; min-height: 24px; }
QScrollBar::handle:vertical:hover { background: #ff2b2b; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; background: none; border: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: #000000; }
QScrollBar:horizontal { background: #000000; height: 10px; margin: 0; border: none; }
QScrollBar::handle:horizontal { background: #7a0000; border-radius: 4px; min-width: 24px; }
QScrollBar::handle:horizontal:hover { background: #ff2b2b; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; background: none; border: none; }
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: #000000; }

QMenu { background: #000000; color: #ff2b2b; border: 1px solid #ff2b2b; padding: 3px; }
QMenu::item { padding: 4px 18px; background: transparent; }
QMenu::item:selected { background: #551111; color: #ff5555; }
QMenu::item:disabled { color: #7a0000; }
QMenu::separator { height: 1px; background: #7a0000; margin: 3px 6px; }
)";
    // Any change to the sheet fails here, whitespace included. The literal begins with a line
    // break right after its opening delimiter, and both sides are compared whole.
    QCOMPARE(STYLESHEET, QString::fromLatin1(expected));
    // The line-break count is a second, coarser check. The 70 includes the break that opens the
    // literal.
    QCOMPARE(STYLESHEET.count(QLatin1Char('\n')), 70);
}

// Step by step as the window does it: the first size, the fit to the available height, the origin.
void TestSheet::placement_data() {
    // The columns, in order: the window's size hint, the screen's available rectangle, a frame
    // allowance taken off the usable height, the body's minimum height, the expected geometry, and
    // whether the body must scroll.
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QRect>("avail");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("min_height");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("scrolls");
    // The rows encode these rules. The first size is the hint grown to at least 780 by 640. x is
    // avail.x plus half the spare width, rounded down. y is avail.y plus 24. The height is capped
    // at avail.height minus 36 minus the frame. Here x = (1920 - 780) / 2 = 570.
    QTest::newRow("small hint, wide screen") << QSize(500, 400) << QRect(0, 0, 1920, 1040) << 0 << 0
                                             << QRect(570, 24, 780, 640) << false;
    // A hint larger than 780 by 640 stands: (1920 - 900) / 2 = 510, and 700 fits under 1040 - 36 =
    // 1004.
    QTest::newRow("larger hint kept") << QSize(900, 700) << QRect(0, 0, 1920, 1040) << 0 << 0
                                      << QRect(510, 24, 900, 700) << false;
    // 600 - 36 = 564 is below 640, so the height is cut to 564.
    QTest::newRow("short screen") << QSize(500, 400) << QRect(0, 0, 1920, 600) << 0 << 0
                                  << QRect(570, 24, 780, 564) << false;
    // The content cannot fit: the body scrolls and the window takes the room, not its minimum.
    QTest::newRow("short screen, larger minimum") << QSize(500, 400) << QRect(0, 0, 1920, 600) << 0 << 590
                                                  << QRect(570, 24, 780, 564) << true;
    // Scrolling starts only when the minimum exceeds the room. A minimum of 564 against 564 of
    // room does not scroll; 590 does.
    QTest::newRow("minimum exactly fits") << QSize(500, 400) << QRect(0, 0, 1920, 600) << 0 << 564
                                          << QRect(570, 24, 780, 564) << false;
    // The frame comes off the room as well: 600 - 36 - 30 = 534.
    QTest::newRow("frame allowance") << QSize(500, 400) << QRect(0, 0, 1920, 600) << 30 << 0
                                     << QRect(570, 24, 780, 534) << false;
    // 676 - 36 = 640 leaves the height of 640 untouched, the boundary case of the cap.
    QTest::newRow("exactly fits") << QSize(500, 400) << QRect(0, 0, 1920, 676) << 0 << 0
                                  << QRect(570, 24, 780, 640) << false;
    // A spare width of -1 halves to -1, not 0, because the rounding goes downward. The window
    // overhangs the left edge by one pixel.
    QTest::newRow("one pixel too wide") << QSize(781, 400) << QRect(0, 0, 780, 1040) << 0 << 0
                                        << QRect(-1, 24, 781, 640) << false;
    // A spare width of -3 halves to -2, so x = 100 - 2 = 98. y = 50 + 24 = 74 shows the offset is
    // measured from the screen's own top.
    QTest::newRow("three pixels too wide") << QSize(783, 400) << QRect(100, 50, 780, 1040) << 0 << 0
                                           << QRect(98, 74, 783, 640) << false;
    // On a screen that starts at x = 1920, the centring is relative to that screen: (1280 - 780) /
    // 2 = 250.
    QTest::newRow("second screen") << QSize(500, 400) << QRect(1920, 0, 1280, 1000) << 0 << 0
                                   << QRect(1920 + 250, 24, 780, 640) << false;
}

void TestSheet::placement() {
    QFETCH(QSize, hint);
    QFETCH(QRect, avail);
    QFETCH(int, frame);
    QFETCH(int, min_height);
    QFETCH(QRect, expected);
    QFETCH(bool, scrolls);
    // The scroll decision is checked on its own, from the room and the minimum alone, apart from
    // the geometry.
    QCOMPARE(kit::body_scrolls(avail, min_height, frame), scrolls);
    // The hint passes through first_show_size first, so the 780 by 640 floor is part of what each
    // row tests.
    QCOMPARE(kit::first_show_geometry(avail, first_show_size(hint), min_height, frame), expected);
}

// This runs without a GUI application, because the tests touch only strings and rectangles.
QTEST_GUILESS_MAIN(TestSheet)
#include "test_istrane_sheet.moc"
