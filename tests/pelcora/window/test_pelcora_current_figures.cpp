// The planner's figures always belong to the inputs beside them: impossible inputs fail the run and
// say which field and why; figures left behind by an edit, a profile load or a failed Calculate
// show dimmed until the next Calculate; a results file holds the figures of the very inputs it
// lists; Load names a profiles folder it cannot use.

#include "main_window.h"
#include "planner_parts.h"
#include "planner_window_test.h"
#include "program.h"
#include "result_files.h"
#include "text_edit.h"

#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "widgets/combo_box.h"
#include "widgets/line_edit.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

#include <memory>

using namespace pelcora;
using testfixture::parts;
using testfixture::file_bytes;
using testfixture::result_rows;

namespace {

QStringList figures_of(const MainWindow& w) {
    QStringList out;
    for (const auto& [name, label] : result_rows(w)) out << label->text();
    return out;
}

// The brightest red in the widget as it paints (text and all). Text edges may blend a little above
// the colour drawn, so a dimmed #7a0000 text reads up to about 0x90.
int brightest_red(QWidget* widget) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) most = std::max(most, qRed(image.pixel(x, y)));
    return most;
}

const QString DIMMED = QStringLiteral(" -- figures dimmed until the next Calculate.");

}  // namespace

class TestCurrentFigures : public testfixture::PlannerWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void impossible_inputs_named_data();
    void impossible_inputs_named();
    void edits_dim_the_figures();
    void edit_then_save_results();
    void load_then_save_results();
    void out_of_range_profile_loads_then_is_named();
    void failed_calculate_saves_nothing();
    void save_before_any_calculate();
    void load_with_a_file_for_a_folder();
};

void TestCurrentFigures::initTestCase() { install_planner(); }

void TestCurrentFigures::init() { home = std::make_unique<testsupport::TempHome>(); }

void TestCurrentFigures::cleanup() { home.reset(); }

void TestCurrentFigures::impossible_inputs_named_data() {
    QTest::addColumn<QStringList>("edits");  // keys and the texts typed into them
    QTest::addColumn<QString>("status");
    const QString head = QStringLiteral("Enter valid numbers to calculate. ");
    // Outside what real equipment has: named by the form's label, with its range.
    QTest::newRow("negative focal length") << QStringList{"Focal Length (mm)", "-5"}
                                           << head + "Focal Length (mm) must be from 1.0 to 100000.0.";
    QTest::newRow("focal length 1e9") << QStringList{"Focal Length (mm)", "1e9"}
                                      << head + "Focal Length (mm) must be from 1.0 to 100000.0.";
    QTest::newRow("NaN Barlow") << QStringList{"Barlow Multiplier", "nan"} << head + "Barlow Multiplier must be from 0.1 to 10.0.";
    QTest::newRow("250x Barlow") << QStringList{"Barlow Multiplier", "250"} << head + "Barlow Multiplier must be from 0.1 to 10.0.";
    QTest::newRow("zero pixel size") << QStringList{u"Pixel Size (\u00b5m)"_qs, "0"}
                                     << head + u"Pixel Size (\u00b5m) must be from 0.5 to 50.0."_qs;
    QTest::newRow("infinite sensor width") << QStringList{"Sensor Width (mm)", "1e400"}
                                           << head + "Sensor Width (mm) must be from 1.0 to 150.0.";
    QTest::newRow("F-stop 1e-300") << QStringList{"F-Stop", "1e-300"} << head + "F-Stop must be from 0.5 to 100.0.";
    QTest::newRow("zero bandwidth") << QStringList{"Filter Bandwidth", "0"} << head + "Filter Bandwidth (nm) must be from 0.1 to 300.0.";
    QTest::newRow("NaN read noise") << QStringList{"Read Noise", "nan"} << head + "Read Noise (e- RMS) must be from 0.0 to 100.0.";
    QTest::newRow("negative dark current") << QStringList{"Dark Current", "-1"}
                                           << head + "Dark Current (e-/s/pix) must be from 0.0 to 1000.0.";
    QTest::newRow("infinite throughput") << QStringList{"Throughput", "inf"} << head + "Throughput (0-1) must be a finite number.";
    QTest::newRow("SNR 0") << QStringList{"SNR Threshold", "0"} << head + "SNR Threshold (Lim Mag) must be from 0.1 to 1000.0.";
    QTest::newRow("NaN sky/read factor") << QStringList{"Sky/Read Factor", "-nan"}
                                         << head + "Sky/Read Noise Factor must be from 0.1 to 100.0.";
    // Not a number at all: named as well, by the form's label.
    QTest::newRow("not a number") << QStringList{"F-Stop", "f/4.9"} << head + "F-Stop must be a number.";
    QTest::newRow("decimal comma") << QStringList{"Focal Length (mm)", "1,2"} << head + "Focal Length (mm) must be a number.";
    QTest::newRow("letters") << QStringList{"Focal Length (mm)", "abc"} << head + "Focal Length (mm) must be a number.";
    QTest::newRow("empty") << QStringList{"Dark Current", ""} << head + "Dark Current (e-/s/pix) must be a number.";
    QTest::newRow("infinite override") << QStringList{"Sky Brightness Override", "inf"}
                                       << head + u"Sky Brightness Override (mag/arcsec\u00b2) must be from 10.0 to 25.0."_qs;
    QTest::newRow("beyond any sky") << QStringList{"Sky Brightness Override", "-800"}
                                    << head + u"Sky Brightness Override (mag/arcsec\u00b2) must be from 10.0 to 25.0."_qs;
    QTest::newRow("override 215 meant as 21.5") << QStringList{"Sky Brightness Override", "215"}
                                                << head + u"Sky Brightness Override (mag/arcsec\u00b2) must be from 10.0 to 25.0."_qs;
    QTest::newRow("denormal focal length") << QStringList{"Focal Length (mm)", "1e-320"}
                                           << head + "Focal Length (mm) must be from 1.0 to 100000.0.";
    QTest::newRow("huge pixels") << QStringList{"Throughput", "0", u"Pixel Size (\u00b5m)"_qs, "1e300"}
                                 << head + u"Pixel Size (\u00b5m) must be from 0.5 to 50.0."_qs;
}

// The status names the field by its label in the form; the figures of the last run stay.
void TestCurrentFigures::impossible_inputs_named() {
    QFETCH(QStringList, edits);
    QFETCH(QString, status);
    MainWindow w;
    w.calculate();
    const QStringList before = figures_of(w);
    const QString notes = parts(w).calc_notes->toPlainText();
    for (qsizetype i = 0; i + 1 < edits.size(); i += 2) {
        QVERIFY(w.input(edits[i]));
        w.input(edits[i])->setText(edits[i + 1]);
    }
    w.calculate();
    QCOMPARE(parts(w).status->text(), status);
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff5555;"));
    QCOMPARE(figures_of(w), before);
    QCOMPARE(parts(w).calc_notes->toPlainText(), notes);
    QVERIFY(w.figures_stale());
}

// An edit leaves the figures behind: they dim (a dim red, never grey) and the status line says so,
// once; Calculate brings them back to full red. Before any Calculate there is nothing to dim.
void TestCurrentFigures::edits_dim_the_figures() {
    MainWindow w;
    w.resize(w.minimumSize());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.input("Barlow Multiplier")->setText("2");
    QVERIFY(!w.figures_stale());
    QCOMPARE(parts(w).status->text(), QStringLiteral("Ready."));

    w.calculate();
    QLabel* aperture = w.result_label("Aperture (mm)");
    QVERIFY(brightest_red(aperture) > 0xe0);
    QVERIFY(brightest_red(parts(w).calc_notes->viewport()) > 0xe0);

    w.input("Focal Length (mm)")->setText("1000");
    QVERIFY(w.figures_stale());
    QCOMPARE(parts(w).status->text(), "Inputs changed" + DIMMED);
    QVERIFY(!parts(w).status->styleSheet().contains("#ff5555"));
    for (const auto& [name, label] : result_rows(w)) {
        const int red = brightest_red(label);
        QVERIFY2(red > 0x40 && red <= 0x90, qPrintable(name + ": " + QString::number(red, 16)));
    }
    QVERIFY(brightest_red(parts(w).calc_notes->viewport()) <= 0x90);
    QVERIFY_NIGHT_VISION(&w, "planner with dimmed figures");

    // A choice counts as an input too; the status line is not rewritten on every keystroke.
    w._set_status("something else");
    parts(w).cmb_bortle->setCurrentText("5");
    QCOMPARE(parts(w).status->text(), QStringLiteral("something else"));
    QVERIFY(w.figures_stale());

    w.calculate();
    QVERIFY(!w.figures_stale());
    QCOMPARE(parts(w).status->text(), QStringLiteral("Calculated."));
    QCOMPARE(w.result_label("Effective Focal Length (mm)")->text(), QStringLiteral("2000.0"));
    QVERIFY(brightest_red(aperture) > 0xe0);
    QVERIFY(brightest_red(parts(w).calc_notes->viewport()) > 0xe0);

    // Session notes are no input of the figures.
    parts(w).user_notes->setPlainText("clouds at 23:00");
    QVERIFY(!w.figures_stale());
}

// The file's figures are calculated from the inputs it lists; the window shows them too.
void TestCurrentFigures::edit_then_save_results() {
    MainWindow w;
    w.calculate();
    w.input("Focal Length (mm)")->setText("1000");
    for (const QString ext : {".txt", ".csv", ".json"}) {
        parts(w).result_fmt->setCurrentText(ext);
        parts(w).result_name->setText("night");
        w.save_results();
        QCOMPARE(parts(w).status->text(), "Results saved: " + QDir::toNativeSeparators(results() + "/night" + ext));
        Record shown;
        for (const auto& [name, label] : result_rows(w)) shown.emplace_back(name, label->text());
        QCOMPARE(file_bytes(results() + "/night" + ext), result_file_bytes(ext, shown, w._gather_inputs()));
    }
    const QByteArray txt = file_bytes(results() + "/night.txt");
    QVERIFY(txt.contains("\r\nEffective Focal Length (mm): 1000.0\r\n"));
    QVERIFY(txt.contains("\r\nFocal Length (mm): 1000\r\n"));
    QCOMPARE(w.result_label("Effective Focal Length (mm)")->text(), QStringLiteral("1000.0"));
    QVERIFY(!w.figures_stale());
}

// A hand-edited profile with values no equipment has loads as it is; Calculate then names the
// field and what it must be, and Save Results writes nothing.
void TestCurrentFigures::out_of_range_profile_loads_then_is_named() {
    QVERIFY(QDir().mkpath(profiles()));
    QFile f(profiles() + "/odd.json");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\"Focal Length (mm)\": \"350\", \"Barlow Multiplier\": \"250\", \"F-Stop\": \"1\u061c.8\"}");
    f.close();
    MainWindow w;
    w.load_profile();
    QCOMPARE(parts(w).status->text(), QStringLiteral("Profile loaded: odd"));
    QCOMPARE(w.input("Barlow Multiplier")->text(), QStringLiteral("250"));
    QCOMPARE(w.input("F-Stop")->text(), QStringLiteral("1.8"));
    w.calculate();
    QCOMPARE(parts(w).status->text(),
             QStringLiteral("Enter valid numbers to calculate. Barlow Multiplier must be from 0.1 to 10.0."));
    parts(w).result_name->setText("odd");
    w.save_results();
    QVERIFY(!QFile::exists(results() + "/odd.txt"));
    w.input("Barlow Multiplier")->setText("2.5");
    w.calculate();
    QCOMPARE(parts(w).status->text(), QStringLiteral("Calculated."));
    QCOMPARE(w.result_label("Effective Focal Ratio")->text(), QStringLiteral("f/4.50"));
}

void TestCurrentFigures::load_then_save_results() {
    QVERIFY(QDir().mkpath(profiles()));
    QFile f(profiles() + "/C8.json");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\"Focal Length (mm)\": \"2032\", \"F-Stop\": \"10\", \"Bortle\": \"5\"}");
    f.close();
    MainWindow w;
    w.calculate();
    w.load_profile();
    QCOMPARE(parts(w).status->text(), "Profile loaded: C8" + DIMMED);
    QVERIFY(w.figures_stale());
    QCOMPARE(w.result_label("Effective Focal Length (mm)")->text(), QStringLiteral("350.0"));

    parts(w).result_name->setText("c8");
    w.save_results();
    const QByteArray txt = file_bytes(results() + "/c8.txt");
    QVERIFY(txt.contains("\r\nAperture (mm): 203.20\r\n"));
    QVERIFY(txt.contains("\r\nEffective Focal Length (mm): 2032.0\r\n"));
    QVERIFY(txt.contains("\r\nFocal Length (mm): 2032\r\n"));
    QVERIFY(txt.contains("\r\nBortle: 5\r\n"));
    QVERIFY(!w.figures_stale());

    // Loading the same inputs again leaves the figures as current as they were.
    w.load_profile();
    QCOMPARE(parts(w).status->text(), QStringLiteral("Profile loaded: C8"));
    QVERIFY(!w.figures_stale());
}

// Inputs that cannot be calculated give no file: the old one stays, and the status says why.
void TestCurrentFigures::failed_calculate_saves_nothing() {
    MainWindow w;
    parts(w).result_name->setText("keep");
    w.save_results();
    const QByteArray kept = file_bytes(results() + "/keep.txt");
    QVERIFY(kept.contains("Aperture (mm): 71.43\r\n"));

    w.input("Focal Length (mm)")->setText("-5");
    w.calculate();
    QVERIFY(w.figures_stale());
    w.save_results();
    QCOMPARE(parts(w).status->text(),
             QStringLiteral("Save error: Enter valid numbers to calculate. Focal Length (mm) must be from 1.0 to 100000.0."));
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff5555;"));
    QCOMPARE(file_bytes(results() + "/keep.txt"), kept);
    QCOMPARE(QDir(results()).entryList(QDir::Files), QStringList{"keep.txt"});
    QVERIFY(w.figures_stale());
}

void TestCurrentFigures::save_before_any_calculate() {
    MainWindow w;
    parts(w).result_name->setText("first");
    w.save_results();
    QVERIFY(parts(w).status->text().startsWith("Results saved: "));
    QCOMPARE(w.result_label("Recommended Sub Exposure (mm:ss)")->text(), QStringLiteral("9:56"));
    const QByteArray txt = file_bytes(results() + "/first.txt");
    QVERIFY(txt.contains("\r\nRecommended Sub Exposure (mm:ss): 9:56\r\n"));
    QVERIFY(txt.contains("\r\nFocal Length (mm): 350\r\n"));
}

void TestCurrentFigures::load_with_a_file_for_a_folder() {
    QVERIFY(QDir().mkpath(home->documents() + "/Quorvel"));
    QFile f(profiles());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    MainWindow w;
    w.load_profile();
    QCOMPARE(parts(w).status->text(), "Load error: not a folder: " + QDir::toNativeSeparators(profiles()));
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff5555;"));
    parts(w).profile_name->setText("p");
    w.save_profile();
    QCOMPARE(parts(w).status->text(), "Save error: not a folder: " + QDir::toNativeSeparators(profiles()));
}

QTEST_MAIN(TestCurrentFigures)
#include "test_pelcora_current_figures.moc"
