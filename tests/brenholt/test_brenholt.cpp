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
#include <QApplication>
#include <QGridLayout>
#include <QSignalSpy>
#include <QtTest>

using brenholt::MainWindow;

namespace {
const QString ERROR_TEXT = QStringLiteral("Enter a focal length greater than 0.");

QString style_for(bool error) {
    return QStringLiteral("font-family:'Consolas','Courier New',monospace; font-size:%1; font-weight:bold; "
                          "color:%2; background:transparent;")
        .arg(error ? QStringLiteral("12pt") : QStringLiteral("16pt"),
             QLatin1String(error ? kit::C_RED_HOT : kit::C_RED));
}
}  // namespace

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
};

void TestBrenholt::initTestCase() {
    kit::set_program(brenholt::program_info());
    testsupport::install_night_look(brenholt::program_info().stylesheet);
}

void TestBrenholt::formula_and_table() {
    QCOMPARE(brenholt::max_exposure_seconds(1.6, 50.0), 6.25);
    QCOMPARE(brenholt::max_exposure_seconds(1.0, 24.0), 500.0 / 24.0);
    QCOMPARE(brenholt::max_exposure_seconds(2.0, 200.0), 1.25);
    QCOMPARE(brenholt::max_exposure_seconds(1.0, qInf()), 0.0);
    // The product first: 500 / (1.3 * 7) is not 500 / 1.3 / 7 in doubles for every pair.
    QCOMPARE(brenholt::max_exposure_seconds(1.3, 7.0), 500.0 / (1.3 * 7.0));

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
    QCOMPARE(brenholt::crop_factor(QStringLiteral("Medium Format (0.8)")), std::nullopt);
}

void TestBrenholt::opens_with_first_result() {
    MainWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Quorvel \u2014 Brenholt"));
    QCOMPARE(w.sensor_combo->currentText(), QStringLiteral("Full Frame (1.0)"));
    QCOMPARE(w.sensor_combo->count(), 8);
    QCOMPARE(w.focal_edit->text(), QStringLiteral("24"));
    QCOMPARE(w.result_label->text(), QStringLiteral("Max Exposure: 20.8 sec."));
    QCOMPARE(w.result_label->styleSheet(), style_for(false));
    QVERIFY(w.cursor().pixmap().cacheKey() == kit::red_arrow_cursor().pixmap().cacheKey());
    QVERIFY(w.btn_calc->cursor().pixmap().cacheKey() == kit::red_arrow_cursor().pixmap().cacheKey());
}

void TestBrenholt::result_and_error_cases_data() {
    QTest::addColumn<QString>("sensor");
    QTest::addColumn<QString>("focal");
    QTest::addColumn<QString>("shown");
    const QString ff = QStringLiteral("Full Frame (1.0)");
    auto ok = [](const char* v) { return QStringLiteral("Max Exposure: %1 sec.").arg(QLatin1String(v)); };
    QTest::newRow("canon 50: tie to even") << "APS-C (Canon 1.6)" << "50" << ok("6.2");
    QTest::newRow("mft 200") << "Micro Four Thirds (2.0)" << "200" << ok("1.2");
    QTest::newRow("ff 8") << ff << "8" << ok("62.5");
    QTest::newRow("pentax q 24") << "Pentax Q (5.6)" << "24" << ok("3.7");
    QTest::newRow("nikon 35") << "APS-C (Nikon/Sony/Fujifilm/Pentax 1.5)" << "35" << ok("9.5");
    QTest::newRow("spaces around") << ff << "  50 \t" << ok("10.0");
    QTest::newRow("unicode spaces") << ff << QStringLiteral("\u3000" "50\u00a0") << ok("10.0");
    QTest::newRow("information separator is no white space") << ff << QStringLiteral("50\u001f") << ERROR_TEXT;
    QTest::newRow("underscore") << ff << "1_000" << ok("0.5");
    QTest::newRow("inf") << ff << "inf" << ok("0.0");
    QTest::newRow("Infinity") << ff << "+Infinity" << ok("0.0");
    QTest::newRow("exponent") << ff << "5e1" << ok("10.0");
    QTest::newRow("leading point") << ff << ".5e2" << ok("10.0");
    QTest::newRow("arabic-indic digits") << ff << QStringLiteral("\u0665\u0660") << ok("10.0");
    QTest::newRow("empty") << ff << "" << ERROR_TEXT;
    QTest::newRow("blank") << ff << "   " << ERROR_TEXT;
    QTest::newRow("zero") << ff << "0" << ERROR_TEXT;
    QTest::newRow("negative") << ff << "-35" << ERROR_TEXT;
    QTest::newRow("zero point zero") << ff << "0.0" << ERROR_TEXT;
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

void TestBrenholt::result_and_error_cases() {
    QFETCH(QString, sensor);
    QFETCH(QString, focal);
    QFETCH(QString, shown);
    MainWindow w;
    w.sensor_combo->setCurrentText(sensor);
    QCOMPARE(w.sensor_combo->currentText(), sensor);
    w.focal_edit->setText(focal);
    QCOMPARE(w.result_label->text(), shown);
    QCOMPARE(w.result_label->styleSheet(), style_for(shown == ERROR_TEXT));
    QCOMPARE(w.focal_edit->text(), focal);  // the input is left as typed
}

void TestBrenholt::typing_updates_live() {
    MainWindow w;
    w.show();
    w.focal_edit->setFocus();
    w.focal_edit->clear();
    QCOMPARE(w.result_label->text(), ERROR_TEXT);
    QTest::keyClick(w.focal_edit, Qt::Key_5);
    QCOMPARE(w.result_label->text(), QStringLiteral("Max Exposure: 100.0 sec."));
    QTest::keyClick(w.focal_edit, Qt::Key_0);
    QCOMPARE(w.result_label->text(), QStringLiteral("Max Exposure: 10.0 sec."));
    QTest::keyClick(w.focal_edit, Qt::Key_Backspace);
    QTest::keyClick(w.focal_edit, Qt::Key_Backspace);
    QCOMPARE(w.result_label->text(), ERROR_TEXT);
}

void TestBrenholt::sensor_change_recalculates() {
    MainWindow w;
    w.focal_edit->setText(QStringLiteral("50"));
    w.sensor_combo->setCurrentIndex(4);
    const QString mft = w.result_label->text();
    QCOMPARE(mft, QStringLiteral("Max Exposure: 5.0 sec."));
    w.sensor_combo->setCurrentIndex(5);
    QCOMPARE(w.sensor_combo->currentText(), QStringLiteral("Four Thirds (2.0)"));
    QCOMPARE(w.result_label->text(), mft);
    w.sensor_combo->setCurrentIndex(6);
    QCOMPARE(w.result_label->text(), QStringLiteral("Max Exposure: 3.7 sec."));
}

void TestBrenholt::return_and_button_agree() {
    MainWindow w;
    w.focal_edit->setText(QStringLiteral("14"));
    const QString live = w.result_label->text();
    w.result_label->setText(QString());
    QTest::keyClick(w.focal_edit, Qt::Key_Return);
    QCOMPARE(w.result_label->text(), live);
    w.result_label->setText(QString());
    w.btn_calc->click();
    QCOMPARE(w.result_label->text(), live);
    QCOMPARE(live, QStringLiteral("Max Exposure: 35.7 sec."));
}

void TestBrenholt::error_style_then_recovery() {
    MainWindow w;
    w.focal_edit->setText(QStringLiteral("abc"));
    QCOMPARE(w.result_label->styleSheet(), style_for(true));
    w.result_label->ensurePolished();
    QCOMPARE(w.result_label->palette().color(QPalette::WindowText), QColor(kit::C_RED_HOT));
    w.focal_edit->setText(QStringLiteral("24"));
    QCOMPARE(w.result_label->text(), QStringLiteral("Max Exposure: 20.8 sec."));
    QCOMPARE(w.result_label->styleSheet(), style_for(false));
    w.result_label->ensurePolished();
    QCOMPARE(w.result_label->palette().color(QPalette::WindowText), QColor(kit::C_RED));
}

void TestBrenholt::layout_of_the_body() {
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.width(), std::max(w.minimumSizeHint().width(), 460));
    QCOMPARE(w.btn_calc->objectName(), QStringLiteral("accent"));
    QCOMPARE(w.btn_calc->text(), QStringLiteral("Calculate"));
    QCOMPARE(w.result_label->objectName(), QStringLiteral("result"));
    QCOMPARE(w.result_label->alignment(), Qt::AlignHCenter);
    QVERIFY(w.sensor_combo->width() >= 280);
    QVERIFY(w.focal_edit->width() <= 110);
    // Top to bottom: inputs, the centred button, the result line.
    QVERIFY(w.sensor_combo->y() < w.focal_edit->y());
    const auto mid_x = [&w](QWidget* c) { return c->mapTo(&w, c->rect().center()).x(); };
    const auto top = [&w](QWidget* c) { return c->mapTo(&w, QPoint(0, 0)).y(); };
    QVERIFY(top(w.focal_edit) < top(w.btn_calc));
    QVERIFY(top(w.btn_calc) < top(w.result_label));
    QVERIFY(qAbs(mid_x(w.btn_calc) - w.width() / 2) <= 2);
    // The focal field sits at the left of its cell, below the combo's left edge.
    QCOMPARE(w.focal_edit->mapTo(&w, QPoint(0, 0)).x(), w.sensor_combo->mapTo(&w, QPoint(0, 0)).x());
}

void TestBrenholt::window_is_red_on_black() {
    MainWindow w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(w.windowOpacity(), 1.0);
    QVERIFY_NIGHT_VISION(&w, "brenholt window");
    w.focal_edit->setText(QStringLiteral("35mm"));
    QVERIFY_NIGHT_VISION(&w, "brenholt window with the error line");
    w.sensor_combo->showPopup();
    QWidget* popup = w.sensor_combo->view()->window();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY_NIGHT_VISION(popup, "open sensor list");
    QVERIFY_NIGHT_VISION_SCREEN("brenholt with its list open");
    w.sensor_combo->hidePopup();
}

void TestBrenholt::long_result_keeps_window_size() {
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize size = w.size();
    // 500 / 1e-300 has 303 digits before the point: cut with an ellipsis, whole in the tooltip.
    for (const char* focal : {"1e-300", "1e-100"}) {
        w.focal_edit->setText(QString::fromLatin1(focal));
        const QString result = w.result_label->text();
        QVERIFY(result.startsWith(QStringLiteral("Max Exposure: ")));
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), size);
        QVERIFY(w.result_label->minimumSizeHint().width() <= w.result_label->width());
        QVERIFY(w.result_label->parentWidget()->rect().contains(w.result_label->geometry()));
        QCOMPARE(testsupport::without_spaces(testsupport::shown_tooltip(w.result_label)),
                 testsupport::without_spaces(result));
        QVERIFY_NIGHT_VISION(w.result_label, focal);
    }
    // A result that fits needs no tooltip.
    for (const char* focal : {"24", "5e-324"}) {
        w.focal_edit->setText(QString::fromLatin1(focal));
        QCOMPARE(testsupport::shown_tooltip(w.result_label), QString());
    }
    QCOMPARE(w.result_label->text(), QStringLiteral("Max Exposure: inf sec."));
}

void TestBrenholt::context_menu_look() {
    MainWindow w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // "24" not edited yet: Undo is unavailable.
    const QString error = testsupport::context_menu_error(w.focal_edit, QPoint(5, 5), "focal field context menu");
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestBrenholt::focused_buttons_show_a_frame() {
    MainWindow w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QString error = testsupport::focus_frame_error(w.btn_calc, "button " + w.btn_calc->text());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Each control the keyboard reaches shows a mark that stands out from its resting look.
    for (QWidget* control : {static_cast<QWidget*>(w.btn_calc), static_cast<QWidget*>(w.focal_edit),
                             static_cast<QWidget*>(w.sensor_combo)}) {
        const QString mark = testsupport::focus_mark_error(control, control->metaObject()->className());
        QVERIFY2(mark.isEmpty(), qPrintable(mark));
    }
}

void TestBrenholt::type_a_focal_length_at_once() {
    MainWindow w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* bar = w.findChild<kit::TitleBar*>();
    QCOMPARE(bar->btn_min->focusPolicy(), Qt::NoFocus);
    QCOMPARE(bar->btn_close->focusPolicy(), Qt::NoFocus);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.focal_edit));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50"));
    QCOMPARE(w.focal_edit->text(), QStringLiteral("50"));
    QCOMPARE(w.result_label->text(), QStringLiteral("Max Exposure: 10.0 sec."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // a space in the field, nothing minimised
    QVERIFY(!w.isMinimized());
    // Tab to the button and Return presses it.
    QSignalSpy clicks(w.btn_calc, &QPushButton::clicked);
    w.btn_calc->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.btn_calc, Qt::Key_Return);
    QCOMPARE(clicks.count(), 1);
}

QTEST_MAIN(TestBrenholt)
#include "test_brenholt.moc"
