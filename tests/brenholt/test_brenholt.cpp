// brenholt: the 500 rule, the sensor table and the live window.

#include "exposure.h"
#include "main_window.h"
#include "program_info.h"
#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "widgets/title_bar.h"
#include "widgets/colours.h"
#include "widgets/palette.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QApplication>
#include <QGridLayout>
#include <QSignalSpy>
#include <QtTest>

using brenholt::MainWindow;

namespace {
// The exact line the window shows for a focal length it rejects; the cases compare against it and
// also use it to choose which style style_for expects.
const QString ERROR_TEXT = QStringLiteral("Enter a focal length greater than 0.");

// The window's controls, as a user finds them: the one list, the one text field, the accent button
// and the result line.
kit::NoScrollComboBox* sensor_list(const MainWindow& w) { return w.findChild<kit::NoScrollComboBox*>(); }
// findChild returns the first match, so these helpers rely on the window holding one
// NoScrollComboBox and one NVLineEdit; the button and the result label are found by their object
// names "accent" and "result".
kit::NVLineEdit* focal_field(const MainWindow& w) { return w.findChild<kit::NVLineEdit*>(); }
QPushButton* calc_button(const MainWindow& w) { return w.findChild<QPushButton*>(QStringLiteral("accent")); }
QLabel* result_line(const MainWindow& w) { return w.findChild<QLabel*>(QStringLiteral("result")); }

// The exact style sheet the result label is expected to carry: 12pt in the hot red for the error
// line, 16pt in the plain red for a result. The cases compare strings, so any change to the
// window's style must be made here too.
QString style_for(bool error) {
    return QStringLiteral("font-family:'Consolas','Courier New',monospace; font-size:%1; font-weight:bold; "
                          "color:%2; background:transparent;")
        .arg(error ? QStringLiteral("12pt") : QStringLiteral("16pt"),
             QLatin1String(error ? kit::C_RED_HOT : kit::C_RED));
}
}  // namespace

// Each private slot is a test that QtTest runs in declaration order; result_and_error_cases runs
// once for each row its _data slot adds. Every case from opens_with_first_result on builds its own
// MainWindow, so no state carries from one case to the next.
class TestBrenholt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void formula_and_table();
    void opens_with_first_result();
    void result_and_error_cases_data();
    void result_and_error_cases();
    void typing_updates_live();
    void sensor_change_recalculates();
    void return_and_button_agree();
    void error_style_then_recovery();
    void layout_of_the_body();
    void window_is_red_on_black();
    void long_result_keeps_window_size();
    void context_menu_look();
    void focused_buttons_show_a_frame();
    void type_a_focal_length_at_once();
    void closed_list_shows_every_sensor_whole();
};

// Registers the program before any window is built, and installs the night look with the program's
// own stylesheet so that the widgets are styled as in the running program.
void TestBrenholt::initTestCase() {
    kit::set_program(brenholt::program_info());
    testsupport::install_night_look(brenholt::program_info().stylesheet);
}

// The limit is 500 / (crop * focal): 1.6 * 50 = 80 gives 6.25, and 2.0 * 200 = 400 gives 1.25.
void TestBrenholt::formula_and_table() {
    QCOMPARE(brenholt::max_exposure_seconds(1.6, 50.0), 6.25);
    QCOMPARE(brenholt::max_exposure_seconds(1.0, 24.0), 500.0 / 24.0);
    QCOMPARE(brenholt::max_exposure_seconds(2.0, 200.0), 1.25);
    // An infinite focal length gives a limit of exactly 0 rather than a NaN or an error.
    QCOMPARE(brenholt::max_exposure_seconds(1.0, qInf()), 0.0);
    // The product first: 500 / (1.3 * 7) is not 500 / 1.3 / 7 in doubles for every pair.
    QCOMPARE(brenholt::max_exposure_seconds(1.3, 7.0), 500.0 / (1.3 * 7.0));

    // The table holds eight sensors in a fixed order, each text paired with its crop factor, and
    // crop_factor looks a text up in that table.
    const auto& options = brenholt::SENSOR_OPTIONS();
    const QStringList texts = {"Full Frame (1.0)", "APS-C (Canon 1.6)", "APS-C (Nikon/Sony/Fujifilm/Pentax 1.5)",
                               "APS-H (1.3)", "Micro Four Thirds (2.0)", "Four Thirds (2.0)", "1-inch (2.7)",
                               "Pentax Q (5.6)"};
    const QList<double> crops = {1.0, 1.6, 1.5, 1.3, 2.0, 2.0, 2.7, 5.6};
    QCOMPARE(int(options.size()), 8);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(options[i].first, texts[i]);
        QCOMPARE(options[i].second, crops[i]);
        QCOMPARE(brenholt::crop_factor(texts[i]), std::optional<double>(crops[i]));
    }
    // A well-formed text that is not in the table gives no crop factor.
    QCOMPARE(brenholt::crop_factor(QStringLiteral("Medium Format (0.8)")), std::nullopt);
}

// At start the window shows Full Frame and "24", and it already shows a result without any click:
// 500 / 24 = 20.833... is shown as 20.8.
void TestBrenholt::opens_with_first_result() {
    MainWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Quorvel \u2014 Brenholt"));
    QCOMPARE(sensor_list(w)->currentText(), QStringLiteral("Full Frame (1.0)"));
    QCOMPARE(sensor_list(w)->count(), 8);
    QCOMPARE(focal_field(w)->text(), QStringLiteral("24"));
    QCOMPARE(result_line(w)->text(), QStringLiteral("Max Exposure: 20.8 sec."));
    QCOMPARE(result_line(w)->styleSheet(), style_for(false));
    // Comparing pixmap cache keys checks that the window and the button use the very red arrow
    // pixmap, not merely a similar one.
    QVERIFY(w.cursor().pixmap().cacheKey() == kit::red_arrow_cursor().pixmap().cacheKey());
    QVERIFY(calc_button(w)->cursor().pixmap().cacheKey() == kit::red_arrow_cursor().pixmap().cacheKey());
}

void TestBrenholt::result_and_error_cases_data() {
    QTest::addColumn<QString>("sensor");
    QTest::addColumn<QString>("focal");
    QTest::addColumn<QString>("shown");
    const QString ff = QStringLiteral("Full Frame (1.0)");
    auto ok = [](const char* v) { return QStringLiteral("Max Exposure: %1 sec.").arg(QLatin1String(v)); };
    // 500 / 80 = 6.25 sits exactly halfway and is shown as 6.2, the even last digit; 1.25 in the
    // next row becomes 1.2 the same way.
    QTest::newRow("canon 50: tie to even") << "APS-C (Canon 1.6)" << "50" << ok("6.2");
    QTest::newRow("mft 200") << "Micro Four Thirds (2.0)" << "200" << ok("1.2");
    QTest::newRow("ff 8") << ff << "8" << ok("62.5");
    // 500 / (5.6 * 24) = 3.720... gives 3.7, and in the next row 500 / (1.5 * 35) = 9.523... gives
    // 9.5.
    QTest::newRow("pentax q 24") << "Pentax Q (5.6)" << "24" << ok("3.7");
    QTest::newRow("nikon 35") << "APS-C (Nikon/Sony/Fujifilm/Pentax 1.5)" << "35" << ok("9.5");
    QTest::newRow("spaces around") << ff << "  50 \t" << ok("10.0");
    // Ideographic and no-break spaces around the number are trimmed like ASCII white space.
    QTest::newRow("unicode spaces") << ff << QStringLiteral("\u3000" "50\u00a0") << ok("10.0");
    // U+001F is not trimmed as white space, so "50" followed by it is rejected.
    QTest::newRow("information separator is no white space") << ff << QStringLiteral("50\u001f") << ERROR_TEXT;
    // A single underscore between digits is a digit separator, so 1_000 reads as 1000 and gives
    // 0.5; "1__0" further down is rejected.
    QTest::newRow("underscore") << ff << "1_000" << ok("0.5");
    // No lens has an infinite length, nor one so short that its limit is infinite or too long for
    // the line to show whole (7 digits before the point at most).
    QTest::newRow("inf") << ff << "inf" << ERROR_TEXT;
    QTest::newRow("Infinity") << ff << "+Infinity" << ERROR_TEXT;
    QTest::newRow("beyond the double range") << ff << "1e400" << ERROR_TEXT;
    // 500 divided by a denormal exceeds the double range, so the limit is infinite and the input
    // is rejected.
    QTest::newRow("denormal") << ff << "1e-320" << ERROR_TEXT;
    QTest::newRow("smallest double") << ff << "5e-324" << ERROR_TEXT;
    QTest::newRow("303 digits") << ff << "1e-300" << ERROR_TEXT;
    // 500 / 4.99999995e-5 = 10000000.1 needs eight digits before the point and is rejected; 500 /
    // 5.0000001e-5 = 9999999.8 in the next row is the longest result accepted.
    QTest::newRow("8 digits") << ff << "4.99999995e-5" << ERROR_TEXT;
    QTest::newRow("7 digits") << ff << "5.0000001e-5" << ok("9999999.8");
    // A huge but finite focal length gives a limit so small that it rounds to 0.0, which is still
    // a result and not an error.
    QTest::newRow("a longest lens") << ff << "1e300" << ok("0.0");
    QTest::newRow("exponent") << ff << "5e1" << ok("10.0");
    QTest::newRow("leading point") << ff << ".5e2" << ok("10.0");
    // Arabic-Indic digits five and zero read as 50, giving 10.0 like ASCII "50".
    QTest::newRow("arabic-indic digits") << ff << QStringLiteral("\u0665\u0660") << ok("10.0");
    QTest::newRow("empty") << ff << "" << ERROR_TEXT;
    QTest::newRow("blank") << ff << "   " << ERROR_TEXT;
    QTest::newRow("zero") << ff << "0" << ERROR_TEXT;
    QTest::newRow("negative") << ff << "-35" << ERROR_TEXT;
    QTest::newRow("zero point zero") << ff << "0.0" << ERROR_TEXT;
    // 1e-400 underflows to 0 and is rejected as zero is, not as unparseable text.
    QTest::newRow("underflow to 0") << ff << "1e-400" << ERROR_TEXT;
    QTest::newRow("unit") << ff << "35mm" << ERROR_TEXT;
    QTest::newRow("decimal comma") << ff << "3,5" << ERROR_TEXT;
    QTest::newRow("nan") << ff << "nan" << ERROR_TEXT;
    QTest::newRow("-inf") << ff << "-inf" << ERROR_TEXT;
    QTest::newRow("thousands") << ff << "1,000" << ERROR_TEXT;
    QTest::newRow("hex") << ff << "0x32" << ERROR_TEXT;
    QTest::newRow("two points") << ff << "5.0.1" << ERROR_TEXT;
    QTest::newRow("double underscore") << ff << "1__0" << ERROR_TEXT;
    QTest::newRow("lone point") << ff << "." << ERROR_TEXT;
}

// Sets the sensor, then the focal text, and checks the shown line, its style, and that the field
// keeps the text exactly as entered.
void TestBrenholt::result_and_error_cases() {
    QFETCH(QString, sensor);
    QFETCH(QString, focal);
    QFETCH(QString, shown);
    MainWindow w;
    sensor_list(w)->setCurrentText(sensor);
    // setCurrentText does nothing for a text the list lacks, so this check keeps a misspelt row
    // from silently running with Full Frame.
    QCOMPARE(sensor_list(w)->currentText(), sensor);
    // setText alone must update the result: no Return or click follows.
    focal_field(w)->setText(focal);
    QCOMPARE(result_line(w)->text(), shown);
    QCOMPARE(result_line(w)->styleSheet(), style_for(shown == ERROR_TEXT));
    QCOMPARE(focal_field(w)->text(), focal);  // the input is left as typed
}

// Keys typed into the focused field update the result at once: clearing shows the error, 5 gives
// 500 / 5 = 100.0, 50 gives 10.0, and two backspaces bring the error back.
void TestBrenholt::typing_updates_live() {
    MainWindow w;
    w.show();
    focal_field(w)->setFocus();
    focal_field(w)->clear();
    QCOMPARE(result_line(w)->text(), ERROR_TEXT);
    QTest::keyClick(focal_field(w), Qt::Key_5);
    QCOMPARE(result_line(w)->text(), QStringLiteral("Max Exposure: 100.0 sec."));
    QTest::keyClick(focal_field(w), Qt::Key_0);
    QCOMPARE(result_line(w)->text(), QStringLiteral("Max Exposure: 10.0 sec."));
    QTest::keyClick(focal_field(w), Qt::Key_Backspace);
    QTest::keyClick(focal_field(w), Qt::Key_Backspace);
    QCOMPARE(result_line(w)->text(), ERROR_TEXT);
}

// At 50 mm, Micro Four Thirds gives 500 / 100 = 5.0; Four Thirds has the same crop of 2.0, so the
// line stays the same; 1-inch gives 500 / 135 = 3.70... shown as 3.7.
void TestBrenholt::sensor_change_recalculates() {
    MainWindow w;
    focal_field(w)->setText(QStringLiteral("50"));
    sensor_list(w)->setCurrentIndex(4);
    const QString mft = result_line(w)->text();
    QCOMPARE(mft, QStringLiteral("Max Exposure: 5.0 sec."));
    sensor_list(w)->setCurrentIndex(5);
    QCOMPARE(sensor_list(w)->currentText(), QStringLiteral("Four Thirds (2.0)"));
    QCOMPARE(result_line(w)->text(), mft);
    sensor_list(w)->setCurrentIndex(6);
    QCOMPARE(result_line(w)->text(), QStringLiteral("Max Exposure: 3.7 sec."));
}

// The label is blanked before Return and before the click, so equal text afterwards proves each
// action wrote it again; 500 / 14 = 35.714... is shown as 35.7.
void TestBrenholt::return_and_button_agree() {
    MainWindow w;
    focal_field(w)->setText(QStringLiteral("14"));
    const QString live = result_line(w)->text();
    result_line(w)->setText(QString());
    QTest::keyClick(focal_field(w), Qt::Key_Return);
    QCOMPARE(result_line(w)->text(), live);
    result_line(w)->setText(QString());
    calc_button(w)->click();
    QCOMPARE(result_line(w)->text(), live);
    QCOMPARE(live, QStringLiteral("Max Exposure: 35.7 sec."));
}

void TestBrenholt::error_style_then_recovery() {
    MainWindow w;
    focal_field(w)->setText(QStringLiteral("abc"));
    QCOMPARE(result_line(w)->styleSheet(), style_for(true));
    // ensurePolished applies the style sheet, so the palette then reflects the sheet's colour and
    // not the widget's default.
    result_line(w)->ensurePolished();
    QCOMPARE(result_line(w)->palette().color(QPalette::WindowText), QColor(kit::C_RED_HOT));
    focal_field(w)->setText(QStringLiteral("24"));
    QCOMPARE(result_line(w)->text(), QStringLiteral("Max Exposure: 20.8 sec."));
    QCOMPARE(result_line(w)->styleSheet(), style_for(false));
    result_line(w)->ensurePolished();
    QCOMPARE(result_line(w)->palette().color(QPalette::WindowText), QColor(kit::C_RED));
}

// The window is at least 460 px wide, wider only when its content needs more, and its controls
// stand in order from top to bottom with the button centred.
void TestBrenholt::layout_of_the_body() {
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.width(), std::max(w.minimumSizeHint().width(), 460));
    QCOMPARE(calc_button(w)->objectName(), QStringLiteral("accent"));
    QCOMPARE(calc_button(w)->text(), QStringLiteral("Calculate"));
    QCOMPARE(result_line(w)->objectName(), QStringLiteral("result"));
    QCOMPARE(result_line(w)->alignment(), Qt::AlignHCenter);
    QVERIFY(sensor_list(w)->width() >= 280);
    QVERIFY(focal_field(w)->width() <= 110);
    // Top to bottom: inputs, the centred button, the result line.
    QVERIFY(sensor_list(w)->y() < focal_field(w)->y());
    const auto mid_x = [&w](QWidget* c) { return c->mapTo(&w, c->rect().center()).x(); };
    const auto top = [&w](QWidget* c) { return c->mapTo(&w, QPoint(0, 0)).y(); };
    QVERIFY(top(focal_field(w)) < top(calc_button(w)));
    QVERIFY(top(calc_button(w)) < top(result_line(w)));
    // Two pixels of slack allow for rounding when the widths are odd.
    QVERIFY(qAbs(mid_x(calc_button(w)) - w.width() / 2) <= 2);
    // The focal field sits at the left of its cell, below the combo's left edge.
    QCOMPARE(focal_field(w)->mapTo(&w, QPoint(0, 0)).x(), sensor_list(w)->mapTo(&w, QPoint(0, 0)).x());
}

// Samples the window's pixels in three states: with a result, with the error line, and with the
// sensor list open.
void TestBrenholt::window_is_red_on_black() {
    MainWindow w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Waits until the window is fully opaque so that no partly faded pixels are judged.
    QTRY_COMPARE(w.windowOpacity(), 1.0);
    QVERIFY_NIGHT_VISION(&w, "brenholt window");
    focal_field(w)->setText(QStringLiteral("35mm"));
    QVERIFY_NIGHT_VISION(&w, "brenholt window with the error line");
    sensor_list(w)->showPopup();
    // The open list is a separate top-level window, so it is checked on its own and then once more
    // on the whole screen.
    QWidget* popup = sensor_list(w)->view()->window();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY_NIGHT_VISION(popup, "open sensor list");
    QVERIFY_NIGHT_VISION_SCREEN("brenholt with its list open");
    sensor_list(w)->hidePopup();
}

// The widest valid result must fit the result line without eliding, without a tooltip and without
// resizing the window.
void TestBrenholt::long_result_keeps_window_size() {
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize size = w.size();
    // The longest result the line shows, 7 digits before the point, shows whole: no ellipsis, no
    // tooltip, the window as it was.
    focal_field(w)->setText(QStringLiteral("5.0000001e-5"));
    QCOMPARE(result_line(w)->text(), QStringLiteral("Max Exposure: 9999999.8 sec."));
    QCoreApplication::processEvents();
    QCOMPARE(w.size(), size);
    // A minimum size hint no wider than the label means the text fits whole.
    QVERIFY(result_line(w)->minimumSizeHint().width() <= result_line(w)->width());
    QVERIFY(result_line(w)->parentWidget()->rect().contains(result_line(w)->geometry()));
    QCOMPARE(testsupport::shown_tooltip(result_line(w)), QString());
    QVERIFY_NIGHT_VISION(result_line(w), "7 digits");
    // An ordinary result and the error line show no tooltip either; the loop ends on "1e-300",
    // whose error line is checked after it.
    for (const char* focal : {"24", "1e-300"}) {
        focal_field(w)->setText(QString::fromLatin1(focal));
        QCOMPARE(testsupport::shown_tooltip(result_line(w)), QString());
    }
    QCOMPARE(result_line(w)->text(), ERROR_TEXT);
}

// context_menu_error returns an empty string when the menu opened at (5, 5) in the field looks
// right, or else a description of what is wrong.
void TestBrenholt::context_menu_look() {
    MainWindow w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // "24" not edited yet: Undo is unavailable.
    const QString error = testsupport::context_menu_error(focal_field(w), QPoint(5, 5), "focal field context menu");
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The accent button must draw a focus frame, and each of the three controls the keyboard reaches
// must show a focus mark that differs from its look at rest.
void TestBrenholt::focused_buttons_show_a_frame() {
    MainWindow w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QString error = testsupport::focus_frame_error(calc_button(w), "button " + calc_button(w)->text());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Each control the keyboard reaches shows a mark that stands out from its resting look.
    for (QWidget* control : {static_cast<QWidget*>(calc_button(w)), static_cast<QWidget*>(focal_field(w)),
                             static_cast<QWidget*>(sensor_list(w))}) {
        const QString mark = testsupport::focus_mark_error(control, control->metaObject()->className());
        QVERIFY2(mark.isEmpty(), qPrintable(mark));
    }
}

// On opening, typing goes straight into the focal field, and keyboard use never reaches the title
// bar.
void TestBrenholt::type_a_focal_length_at_once() {
    MainWindow w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* bar = w.findChild<kit::TitleBar*>();
    // With no focus on the minimise and close buttons, the start-up focus lands on the field and
    // Space cannot press them.
    QCOMPARE(bar->min_button()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(bar->close_button()->focusPolicy(), Qt::NoFocus);
    // Focus arrives only after activation, so the check is retried until it holds.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(focal_field(w)));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50"));
    QCOMPARE(focal_field(w)->text(), QStringLiteral("50"));
    QCOMPARE(result_line(w)->text(), QStringLiteral("Max Exposure: 10.0 sec."));
    // The space follows "50" in the field; the window must stay unminimised.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // a space in the field, nothing minimised
    QVERIFY(!w.isMinimized());
    // Tab to the button and Return presses it.
    QSignalSpy clicks(calc_button(w), &QPushButton::clicked);
    // TabFocusReason stands in for a Tab press, and Return on a focused QPushButton clicks it
    // once.
    calc_button(w)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(calc_button(w), Qt::Key_Return);
    QCOMPARE(clicks.count(), 1);
}

// The closed list shows the chosen sensor whole, at rest and with the keyboard focus: a cut
// "Pentax 1.5)" could read as a crop factor of 1.
void TestBrenholt::closed_list_shows_every_sensor_whole() {
    MainWindow w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(w.windowOpacity(), 1.0);
    kit::NoScrollComboBox* combo = sensor_list(w);
    // Two passes, one with the focus on the field and one on the combo, since the style may give
    // the text a narrower area when a focus frame is drawn.
    for (const bool focused : {false, true}) {
        if (focused) combo->setFocus(Qt::TabFocusReason);
        else focal_field(w)->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(combo->hasFocus(), focused);
        for (int i = 0; i < combo->count(); ++i) {
            combo->setCurrentIndex(i);
            // The option describes the closed, non-editable combo as the style paints it, so
            // SC_ComboBoxEditField gives the width left for the text.
            QStyleOptionComboBox opt;
            opt.initFrom(combo);
            opt.editable = false;
            opt.currentText = combo->currentText();
            opt.subControls = QStyle::SC_All;
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
            // The advance of the current text in the combo's own font is the width the text needs,
            // measured against that area for every sensor in the list.
            const int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
            QVERIFY2(needed <= field.width(), qPrintable(QStringLiteral("%1%2: %3 px of text in a %4 px field")
                                                              .arg(combo->currentText(), focused ? " (focused)" : "")
                                                              .arg(needed)
                                                              .arg(field.width())));
        }
    }
    // The same minimum width of 280 px that layout_of_the_body checks.
    QVERIFY(combo->width() >= 280);
}

// QTEST_MAIN supplies main: it creates the application object and runs every slot of TestBrenholt,
// initTestCase first.
QTEST_MAIN(TestBrenholt)
#include "test_brenholt.moc"
