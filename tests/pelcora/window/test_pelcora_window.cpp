// The planner window as a user meets it: the form, Calculate and the status line, profiles, result
// files, the note fields, the combo boxes and the first show.

#include "data_folders.h"
#include "main_window.h"
#include "planner_parts.h"
#include "planner_window_test.h"
#include "profile_combo.h"
#include "profiles.h"
#include "program.h"
#include "result_files.h"
#include "text_edit.h"
#include "io/atomic_file.h"

#include "support/pelcora/initial_form.h"
#include "support/file_limits.h"
#include "support/fit_check.h"
#include "support/pixel_check.h"
#include "support/temp_home.h"

#include "text/number_text.h"
#include "widgets/combo_box.h"
#include "widgets/first_show.h"
#include "widgets/line_edit.h"
#include "widgets/palette.h"
#include "widgets/title_bar.h"

#include <QAbstractScrollArea>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolTip>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using namespace pelcora;
using testfixture::parts;
using testfixture::file_bytes;
using testfixture::show_active;
using testfixture::write_bytes;
using testfixture::result_rows;

namespace {

// The label texts of one grid column, by row.
QStringList grid_labels(QWidget* field) {
    // Finds the grid as the second item of the layout of the field's parent; when that item holds
    // no QGridLayout the list comes back empty, so a comparison with the expected labels fails
    // instead of passing on nothing.
    QStringList out;
    auto* grid = qobject_cast<QGridLayout*>(field->parentWidget()->layout()->itemAt(1)->layout());
    if (!grid) return out;
    // Rows whose first column holds no QLabel are skipped, so the list has one entry per labelled
    // row rather than one per row of the grid.
    for (int r = 0; r < grid->rowCount(); ++r) {
        QLayoutItem* item = grid->itemAtPosition(r, 0);
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        if (label) out << label->text();
    }
    return out;
}

QStringList items_of(QComboBox* combo) {
    // Every item's text in list order, whichever item is current.
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

QWidget* visible_tooltip() {
    // Qt shows a tooltip in a top-level widget of class QTipLabel, which is matched here by its
    // class name; the first visible one is returned, and nullptr when none is up yet, which lets
    // QTRY_VERIFY keep polling.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->inherits("QTipLabel") && t->isVisible()) return t;
    return nullptr;
}

QString texts_of(const MainWindow& w) {
    // A snapshot of the whole form as one string, every gathered input as key=value joined by "|",
    // then the session notes, for example "Focal Length (mm)=350|...|notes=keep me". Two snapshots
    // that compare equal show that a refused load or save left every field and the notes as they
    // were.
    QStringList out;
    for (const auto& [k, v] : w._gather_inputs()) out << k + "=" + v;
    return out.join("|") + "|notes=" + parts(w).user_notes->toPlainText();
}

}  // namespace

// QtTest runs each private slot in turn; initTestCase once before all of them, init before and
// cleanup after each test, and a slot named X_data gives X the rows it runs once each.
class TestPelcoraWindow : public testfixture::PlannerWindowTest {
    Q_OBJECT
private slots:
    // Runs once, before the first test.
    void initTestCase();
    void init();
    void cleanup();

    void form_fields_and_defaults();
    void form_makes_profiles_folder();
    void enable_rules();
    void combo_default_not_among_items();
    void calculate_defaults_and_errors();
    void calculate_notes_lines();
    // Feeds profile_save_names one row per typed name and the file name it should give.
    void profile_save_names_data();
    void profile_save_names();
    void profile_round_trip();
    void profile_save_failures();
    void saves_out_of_room_keep_the_old_file();
    void long_names_save_again_data();
    void long_names_save_again();
    void profile_list_refresh_keeps_selection();
    void profile_load_lists_what_it_loads();
    void profile_load_partial_and_typed_values();
    void profile_load_shows_values_plain();
    void profile_load_failures_data();
    void profile_load_failures();
    void a_fifo_in_a_profiles_place_never_hangs_the_window();
    void saves_keep_the_users_files_beside_them_data();
    void saves_keep_the_users_files_beside_them();
    void result_files_three_formats();
    void result_file_names();
    void dot_names_make_no_file_data();
    void dot_names_make_no_file();
    void saved_files_byte_for_byte_data();
    void saved_files_byte_for_byte();
    void caret_bar_geometry_data();
    void caret_bar_geometry();
    void caret_follows_focus();
    void notes_take_plain_text_only();
    void wheel_only_with_focus();
    void profile_combo_refreshes_on_open();
    void first_show_placement();
    void line_edit_menu_and_cursor();
    void night_vision_pixels();
    void long_status_wraps_within_its_box();
    void context_menus_look();
    void tab_leaves_the_notes();
    void focused_buttons_show_a_frame();
    void keyboard_alone_return_included();
    void tooltips_name_the_real_folders();
};

void TestPelcoraWindow::initTestCase() { install_planner(); }

// Every test gets a fresh temporary home, so files one test writes never reach the next.
void TestPelcoraWindow::init() {
    home = std::make_unique<testsupport::TempHome>();
    // The profiles folder is made up front because several tests write profile files before any
    // window exists to make it.
    QVERIFY(QDir().mkpath(profiles()));
}

// Dropping the TempHome after each test removes what the test wrote before the next init makes a
// new one.
void TestPelcoraWindow::cleanup() { home.reset(); }

void TestPelcoraWindow::form_fields_and_defaults() {
    // Checks the form against the field table: typed fields, their first texts, both label
    // columns, the group headings, every list's items and the window's first size.
    MainWindow w;
    // The typed fields of the input table in its order, each with its first text; each group's
    // labels in the table's order, with their colon.
    QStringList keys, defaults, expected_keys, expected_defaults;
    // The typed fields in the window's own order, each with the text it starts with.
    for (const auto& [k, edit] : w.inputs) {
        keys << k;
        defaults << edit->text();
    }
    QStringList expected_labels[2];
    // Choice fields are skipped for keys and defaults, since they are lists and not typed fields,
    // but still give a label in their column.
    for (const pelcora::FormField& f : pelcora::FORM_FIELDS) {
        // The bool picks the column: a Sky field goes to index 1, any other to index 0; so index 0
        // is the column that holds F-Stop and index 1 the one that holds the camera list.
        expected_labels[f.group == pelcora::FormGroup::Sky] << f.shown_label().toString() + u':';
        if (f.is_choice()) continue;
        expected_keys << f.key.toString();
        expected_defaults << f.def.toString();
    }
    QCOMPARE(keys, expected_keys);
    QCOMPARE(defaults, expected_defaults);
    // What the form gathers before any edit equals the fixture's first form, which later tests use
    // as the expected inputs.
    QCOMPARE(w._gather_inputs(), testfixture::initial_form());
    QCOMPARE(grid_labels(w.input("F-Stop")), expected_labels[0]);
    QCOMPARE(grid_labels(parts(w).cmb_camera), expected_labels[1]);
    QStringList headings;
    // Headings are the labels named groupTitle, in the order findChildren walks the window.
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->objectName() == "groupTitle") headings << l->text();
    QCOMPARE(headings, (QStringList{"Telescope & Sensor", "Camera & Sky Parameters", "Profiles & Export",
                                    "Results & Estimates", "Calculation Notes", "Session Notes"}));

    QCOMPARE(items_of(parts(w).cmb_camera), (QStringList{"Color (Bayer)", "Monochrome"}));
    QCOMPARE(items_of(parts(w).cmb_bortle), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    QCOMPARE(items_of(parts(w).cmb_binning), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(items_of(parts(w).cmb_filter), (QStringList{"None", u"H\u03b1"_qs, "OIII", "SII"}));
    const QStringList seeing = items_of(parts(w).cmb_seeing);
    // Twenty-one items: Unknown, then twenty steps of 0.5 from 0.5 to 10.0.
    QCOMPARE(seeing.size(), 21);
    QCOMPARE(seeing.first(), QString("Unknown"));
    QCOMPARE(seeing.mid(1, 3), (QStringList{"0.5", "1.0", "1.5"}));
    QCOMPARE(seeing.last(), QString("10.0"));
    // Item i is i/2 in its shortest text, which keeps one decimal for whole numbers: i = 2 gives
    // "1.0", i = 20 gives "10.0".
    for (int i = 1; i <= 20; ++i) QCOMPARE(seeing[i], kit::text::qshortest(i / 2.0));
    QCOMPARE(items_of(parts(w).result_fmt), (QStringList{".txt", ".csv", ".json"}));
    QCOMPARE(parts(w).result_fmt->currentText(), QString(".txt"));
    QCOMPARE(parts(w).cmb_seeing->currentText(), QString("2.0"));

    QStringList rows;
    // Before any run each result row is empty, and each value label carries the object name the
    // style sheet picks it by.
    for (const auto& [name, label] : result_rows(w)) {
        rows << name;
        QVERIFY(label->text().isEmpty());
        QCOMPARE(label->objectName(), QString("value"));
    }
    // A row for every figure of the model, in its order, with the two note headings below them.
    QStringList figures, labels;
    // The expected rows come from the model run on the first form, so a figure added to the model
    // must also get a row in the window.
    for (const auto& [name, text] : compute_results(testfixture::initial_form()).values) {
        figures << name;
        labels << name + ":";
    }
    QCOMPARE(rows, figures);
    // The appended headings make the expected column end with the two note rows below the figures.
    QCOMPARE(grid_labels(result_rows(w).front().second), labels << "Calculation Notes" << "Session Notes");
    // The twelfth row carries the superscript two of its unit.
    QCOMPARE(rows[11], u"Sky Brightness Used (mag/arcsec\u00b2)"_qs);
    QCOMPARE(parts(w).status->text(), QString("Ready."));
    QVERIFY(parts(w).calc_notes->isReadOnly());
    QVERIFY(!parts(w).user_notes->isReadOnly());
    QVERIFY(!parts(w).profile_combo->isEditable());
    QCOMPARE(parts(w).profile_name->placeholderText(), QString("profile name"));
    // The result name starts as today's dated name.
    QCOMPARE(parts(w).result_name->text(), dated_result_name(QDate::currentDate()));
    QCOMPARE(w.windowTitle(), u"Quorvel \u2014 Pelcora"_qs);
    QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));

    // The window opens at its minimum width and 40 px above its minimum height.
    QCOMPARE(w.minimumWidth(), 900);
    QCOMPARE(w.width(), 900);
    QCOMPARE(w.height(), w.minimumHeight() + 40);
}

void TestPelcoraWindow::form_makes_profiles_folder() {
    // With the whole data tree removed, the constructor alone must make the profiles folder again.
    QVERIFY(QDir(home->documents() + "/Quorvel").removeRecursively());
    MainWindow w;
    QVERIFY(QFileInfo(profiles()).isDir());
}

void TestPelcoraWindow::enable_rules() {
    MainWindow w;
    // The first form is a monochrome camera behind a filter: ISO is off, Gain, Offset and the
    // bandwidth are on.
    QVERIFY(!w.input("ISO")->isEnabled());
    QVERIFY(w.input("Gain")->isEnabled());
    QVERIFY(w.input("Offset")->isEnabled());
    QVERIFY(w.input("Filter Bandwidth")->isEnabled());

    parts(w).cmb_camera->setCurrentText("Color (Bayer)");
    QVERIFY(w.input("ISO")->isEnabled());
    QVERIFY(!w.input("Gain")->isEnabled());
    QVERIFY(!w.input("Offset")->isEnabled());
    parts(w).cmb_camera->setCurrentText("Monochrome");
    QVERIFY(!w.input("ISO")->isEnabled());
    QVERIFY(w.input("Gain")->isEnabled());

    parts(w).cmb_filter->setCurrentText("None");
    QVERIFY(!w.input("Filter Bandwidth")->isEnabled());
    // Each filter is reached from None so that setting it is a real change of the list; setting
    // the text it already shows would change nothing and test nothing.
    for (const QString& f : {u"H\u03b1"_qs, u"OIII"_qs, u"SII"_qs}) {
        parts(w).cmb_filter->setCurrentText("None");
        parts(w).cmb_filter->setCurrentText(f);
        QVERIFY2(w.input("Filter Bandwidth")->isEnabled(), qPrintable(f));
    }
    // Disabled fields keep their text and are still gathered.
    parts(w).cmb_filter->setCurrentText("None");
    // A disabled field still takes text and hands it to the gathered inputs unchanged.
    w.input("Filter Bandwidth")->setText("abc");
    QCOMPARE(lookup(w._gather_inputs(), u"Filter Bandwidth"), QString("abc"));
}

void TestPelcoraWindow::combo_default_not_among_items() {
    MainWindow w;
    QGridLayout grid;
    // A default that is not among the items leaves the first item current, and an empty tip gives
    // no tooltip.
    auto* combo = w._add_combo(&grid, 0, "Pick", {"a", "b"}, "c", "");
    QCOMPARE(combo->currentText(), QString("a"));
    QVERIFY(combo->toolTip().isEmpty());
    auto* combo2 = w._add_combo(&grid, 1, "Pick", {"a", "b"}, "b", "tip");
    QCOMPARE(combo2->currentText(), QString("b"));
    QCOMPARE(combo2->toolTip(), QString("tip"));
    // The grid lives on the stack, so the combos and whatever else it still holds are deleted here
    // by hand, each layout item with its widget.
    delete combo;
    delete combo2;
    while (QLayoutItem* item = grid.takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void TestPelcoraWindow::calculate_defaults_and_errors() {
    // A run on the first form: these are all fourteen figures as shown, in row order.
    MainWindow w;
    w.calculate();
    QStringList shown;
    for (const auto& [name, label] : result_rows(w)) shown << label->text();
    QCOMPARE(shown, (QStringList{"71.43", "350.0", "f/4.90", "2.897", "2.193", "2.24", "2.00", "0.9", "596", "596",
                                 "9:56", "21.50", "10.7", "17.7"}));
    QCOMPARE(parts(w).calc_notes->toPlainText(),
             u"\u2022 OIII signal is typically weaker than H\u03b1 -- plan MORE total integration (more subs), not "
             "necessarily longer subs."_qs);
    QCOMPARE(parts(w).status->text(), QString("Calculated."));
    // Success draws the status line in #ff2b2b; a failure below uses #ff5555 with its own full
    // style sheet.
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff2b2b; border:1px solid #ff2b2b;"));

    parts(w).user_notes->setPlainText("my notes");
    // With Focal Length empty the run is refused and names the first field that is not a number.
    w.input("Focal Length (mm)")->clear();
    w.calculate();
    QCOMPARE(parts(w).status->text(), QString("Enter valid numbers to calculate. Focal Length (mm) must be a number."));
    QCOMPARE(parts(w).status->styleSheet(), QString("QLabel#status { background:#000000; color:#ff5555; border:1px solid "
                                             "#ff5555; border-radius:2px; padding:5px 8px; }"));
    // A refused run keeps the figures and the notes of the last good run.
    QStringList kept;
    for (const auto& [name, label] : result_rows(w)) kept << label->text();
    QCOMPARE(kept, shown);
    QVERIFY(parts(w).calc_notes->toPlainText().startsWith(u"\u2022 OIII"_qs));

    // Text in fields the model does not read does not stop a run.
    w.input("Focal Length (mm)")->setText("350");
    // These five fields are not read by the model, so "n/a" in all of them still gives a run, and
    // Calculate leaves the session notes alone.
    for (const char* key : {"ISO", "Gain", "Offset", "Resolution Width (px)", "Resolution Height (px)"})
        w.input(key)->setText("n/a");
    w.calculate();
    QCOMPARE(parts(w).status->text(), QString("Calculated."));
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff2b2b;"));
    QCOMPARE(parts(w).user_notes->toPlainText(), QString("my notes"));
}

void TestPelcoraWindow::calculate_notes_lines() {
    // No filter, the brightest sky, unknown seeing and a 0.8x reducer give three notes, one per
    // line, each beginning with a bullet.
    MainWindow w;
    parts(w).cmb_filter->setCurrentText("None");
    parts(w).cmb_bortle->setCurrentText("9");
    parts(w).cmb_seeing->setCurrentText("Unknown");
    w.input("Barlow Multiplier")->setText("0.8");
    w.calculate();
    const QStringList lines = parts(w).calc_notes->toPlainText().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(u"\u2022 Sky-limited time is only "_qs));
    QVERIFY(lines[1].startsWith(u"\u2022 Barlow/reducer 0.8x"_qs));
    QCOMPARE(lines[2], u"\u2022 Broadband sky passband assumed: ~300nm luminance (mono sensor)."_qs);
    // Unknown seeing leaves both FWHM figures empty rather than showing a number.
    QVERIFY(w.result_label("FWHM (arcsec)")->text().isEmpty());
    QVERIFY(w.result_label("FWHM (px)")->text().isEmpty());

    // Hα at Bortle 1 with the native optics: only the airglow note.
    w.input("Barlow Multiplier")->setText("1.0");
    parts(w).cmb_bortle->setCurrentText("1");
    parts(w).cmb_filter->setCurrentText(u"H\u03b1"_qs);
    w.calculate();
    QCOMPARE(parts(w).calc_notes->toPlainText().count(u"\u2022"_qs), 1);
    // Hα under a bright measured sky yields no note at all: the field is emptied.
    w.input("Sky Brightness Override")->setText("18.0");
    w.calculate();
    QCOMPARE(parts(w).calc_notes->toPlainText(), QString());
}

void TestPelcoraWindow::profile_save_names_data() {
    // Each row pairs what is typed with the file name it gives: separators are dropped, a name of
    // separators alone becomes "profile", spaces around are trimmed and inner ones kept, and a
    // leading dot stays.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::newRow("separators dropped") << u"M31/H\u03b1:OIII"_qs << u"M31H\u03b1OIII"_qs;
    QTest::newRow("three slashes") << "///" << "profile";
    QTest::newRow("outer spaces") << "  deep  sky  " << "deep  sky";
    QTest::newRow("leading dot") << ".dot" << ".dot";
}

void TestPelcoraWindow::profile_save_names() {
    QFETCH(QString, typed);
    QFETCH(QString, name);
    MainWindow w;
    parts(w).profile_name->setText(typed);
    // The notes are saved trimmed, so "  seeing poor\n" is stored as "seeing poor".
    parts(w).user_notes->setPlainText("  seeing poor\n");
    w.save_profile();
    QCOMPARE(parts(w).status->text(), "Profile saved: " + name);
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff2b2b;"));
    QCOMPARE(file_bytes(profiles() + "/" + name + ".json"),
             profile_bytes(testfixture::initial_form(), "seeing poor"));
    // The list now selects the saved name, while the name field keeps what was typed.
    QCOMPARE(parts(w).profile_combo->currentText(), name);
    QCOMPARE(parts(w).profile_name->text(), typed);
    // A hidden file lists too, so the saved name is always listed and loadable.
    MainWindow next;
    // A second window lists the file, hidden ones included, and loads it back.
    parts(next).profile_combo->setCurrentText(name);
    next.load_profile();
    QCOMPARE(parts(next).status->text(), "Profile loaded: " + name.trimmed());
    QCOMPARE(parts(next).user_notes->toPlainText(), QString("seeing poor"));
}

void TestPelcoraWindow::profile_round_trip() {
    // Sets every kind of value away from its default, saves, and loads into a new window to
    // compare whole snapshots.
    MainWindow w;
    w.input("Focal Length (mm)")->setText(" 800 ");
    w.input("Sky Brightness Override")->setText("20.1");
    parts(w).cmb_camera->setCurrentText("Color (Bayer)");
    parts(w).cmb_bortle->setCurrentText("6");
    parts(w).cmb_binning->setCurrentText("2");
    parts(w).cmb_filter->setCurrentText(u"H\u03b1"_qs);
    parts(w).cmb_seeing->setCurrentText("Unknown");
    parts(w).user_notes->setPlainText(u"line one\nline \"two\" \u00b5"_qs);
    parts(w).profile_name->setText("session");
    w.save_profile();
    const QString saved = texts_of(w);
    const QByteArray bytes = file_bytes(profiles() + "/session.json");
    QVERIFY(bytes.contains("\"Focal Length (mm)\": \" 800 \",\r\n"));
    QVERIFY(bytes.contains("\"Filter Type\": \"H\\u03b1\",\r\n"));
    QVERIFY(bytes.endsWith("\"Notes\": \"line one\\nline \\\"two\\\" \\u00b5\"\r\n}"));

    MainWindow fresh;
    // The only profile in the folder is selected in a new window.
    QCOMPARE(parts(fresh).profile_combo->currentText(), QString("session"));
    // Before the load the camera is still monochrome, so ISO is off; the loaded colour camera
    // turns it on and Gain off.
    QVERIFY(!fresh.input("ISO")->isEnabled());
    fresh.load_profile();
    QCOMPARE(texts_of(fresh), saved);
    QVERIFY(fresh.input("ISO")->isEnabled());
    QVERIFY(!fresh.input("Gain")->isEnabled());
    QCOMPARE(parts(fresh).status->text(), QString("Profile loaded: session"));
    // Loading recalculates nothing.
    QVERIFY(fresh.result_label("Aperture (mm)")->text().isEmpty());

    // Saving again under the same name replaces the file without a question.
    parts(fresh).profile_name->setText("session");
    // A second save under the same name rewrites the file in place; exactly one file remains, so
    // no temporary is left beside it.
    fresh.input("F-Stop")->setText("7");
    fresh.save_profile();
    QVERIFY(file_bytes(profiles() + "/session.json").contains("\"F-Stop\": \"7\""));
    QCOMPARE(QDir(profiles()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestPelcoraWindow::profile_save_failures() {
    MainWindow w;
    // A name of spaces only is refused and writes nothing.
    parts(w).profile_name->setText("   ");
    w.save_profile();
    QCOMPARE(parts(w).status->text(), QString("Enter a profile name first."));
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff5555;"));
    QVERIFY(QDir(profiles()).isEmpty());

    parts(w).profile_name->setText("keep");
    w.save_profile();
    // A good profile whose bytes every later failure must leave untouched.
    const QByteArray kept = file_bytes(profiles() + "/keep.json");

    // A name too long for the file system.
    parts(w).profile_name->setText(QString(300, 'x'));
    w.save_profile();
    QVERIFY(parts(w).status->text().startsWith("Save error: "));
    QVERIFY(parts(w).status->text().size() > QString("Save error: ").size());
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff5555;"));
    QCOMPARE(QDir(profiles()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.json"});
    QCOMPARE(parts(w).profile_combo->currentText(), QString("keep"));

    // Something that is not a file stands in the way: the save fails, nothing is lost.
    QVERIFY(QDir(profiles()).mkdir("blocked.json"));
    write_bytes(profiles() + "/blocked.json/inside", "x");
    parts(w).profile_name->setText("blocked");
    w.save_profile();
    QVERIFY(parts(w).status->text().startsWith("Save error: "));
    QCOMPARE(file_bytes(profiles() + "/blocked.json/inside"), QByteArray("x"));
    QCOMPARE(file_bytes(profiles() + "/keep.json"), kept);

    // The profiles folder cannot be made.
    QVERIFY(QDir(home->documents() + "/Quorvel").removeRecursively());
    write_bytes(home->documents() + "/Quorvel", "a file");
    parts(w).profile_name->setText("another");
    w.save_profile();
    QVERIFY(parts(w).status->text().startsWith("Save error: "));
    QCOMPARE(file_bytes(home->documents() + "/Quorvel"), QByteArray("a file"));
}

void TestPelcoraWindow::saves_out_of_room_keep_the_old_file() {
    // Saves a profile and a results file of more than 256 bytes first, so that the limit below
    // truly cuts both rewrites.
    MainWindow w;
    parts(w).profile_name->setText("night");
    parts(w).result_name->setText("night");
    parts(w).result_fmt->setCurrentText(".csv");
    w.save_profile();
    w.save_results();
    const QByteArray profile = file_bytes(profiles() + "/night.json");
    const QByteArray result = file_bytes(results() + "/night.csv");
    QVERIFY(profile.size() > 256 && result.size() > 256);
    parts(w).user_notes->setPlainText("a longer note than before");
    // Saves of a few KiB, far less than a write buffer holds, that the file system refuses past 256 bytes.
    const auto status_of = [&](void (MainWindow::*save)()) {
        // Where the limit cannot be set the lambda returns a text no comparison expects, so the
        // test fails instead of passing without a limit.
        testsupport::FileSizeLimit limit(256);
        if (!limit.isActive()) return QStringLiteral("no file size limit");
        (w.*save)();
        return parts(w).status->text();
    };
    QCOMPARE(status_of(&MainWindow::save_profile), QStringLiteral("Save error: File too large"));
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff5555;"));
    QCOMPARE(status_of(&MainWindow::save_results), QStringLiteral("Save error: File too large"));
    // After both refused rewrites the old files keep every byte and no temporary stays in either
    // folder.
    QCOMPARE(file_bytes(profiles() + "/night.json"), profile);
    QCOMPARE(file_bytes(results() + "/night.csv"), result);
    QCOMPARE(QDir(profiles()).entryList(QDir::Files | QDir::Hidden), QStringList{"night.json"});
    QCOMPARE(QDir(results()).entryList(QDir::Files | QDir::Hidden), QStringList{"night.csv"});
}

void TestPelcoraWindow::long_names_save_again_data() {
    // A file is replaced through a temporary file named after it plus sixteen bytes (".", then
    // ".quorvel-" and six letters or digits), and a file name has at most 255 bytes: a profile name
    // may have 234 bytes (".json" makes 239), a result file name with ".txt" 235. Bytes count, not
    // characters.
    QTest::addColumn<bool>("result_file");
    // Worked from the rule above: 234 + 5 = 239 bytes, and 239 + 16 = 255 fits; 235 gives 256. In
    // UTF-8 each é takes two bytes, so 117 make 234 and fit while 118 make 236 and do not. A
    // result name of 235 with ".txt" is 239 again.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fits");
    QTest::newRow("profile of 234") << false << QString(234, 'x') << true;
    QTest::newRow("profile of 235") << false << QString(235, 'x') << false;
    QTest::newRow("profile of 250") << false << QString(250, 'x') << false;
    QTest::newRow("profile of 117 two-byte letters") << false << QString(117, u'\u00e9') << true;
    QTest::newRow("profile of 118 two-byte letters") << false << QString(118, u'\u00e9') << false;
    QTest::newRow("result file of 235") << true << QString(235, 'r') << true;
    QTest::newRow("result file of 236") << true << QString(236, 'r') << false;
}

void TestPelcoraWindow::long_names_save_again() {
    // Each row saves twice with different notes, so the second save must also go through the long
    // temporary name.
    QFETCH(bool, result_file);
    QFETCH(QString, name);
    QFETCH(bool, fits);
    MainWindow w;
    kit::NVLineEdit* field = result_file ? parts(w).result_name : parts(w).profile_name;
    const auto save = result_file ? &MainWindow::save_results : &MainWindow::save_profile;
    const QString folder = result_file ? results() : profiles();
    parts(w).result_fmt->setCurrentText(".txt");
    field->setText(name);
    for (const QString& notes : {QStringLiteral("first"), QStringLiteral("second")}) {
        parts(w).user_notes->setPlainText(notes);
        (w.*save)();
        // A refused name leaves its folder empty on both tries, not only on the first.
        if (!fits) {
            QCOMPARE(parts(w).status->text(), QStringLiteral("Save error: name too long"));
            QVERIFY(parts(w).status->styleSheet().contains("color:#ff5555;"));
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
            continue;
        }
        // The status path starts after the fifteen characters of "Results saved: ".
        QVERIFY2(!parts(w).status->text().startsWith("Save error"), qPrintable(parts(w).status->text()));
        // A result file is never replaced: the second save goes to a numbered name, which the
        // status names.
        const QString file = result_file ? QDir::fromNativeSeparators(parts(w).status->text().mid(15))
                                         : folder + '/' + name + ".json";
        // The file must hold this round's notes, proving the second save wrote new bytes and did
        // not stop at the first file.
        QVERIFY(file_bytes(file).contains(notes.toUtf8()));
    }
}

void TestPelcoraWindow::profile_list_refresh_keeps_selection() {
    // Profiles sort by code point, case first and not by number: "Zeta" before "a10", and "a10"
    // before "a9". The first item is selected.
    for (const char* n : {"b", "Zeta", "a9", "a10", "alpha"})
        write_bytes(profiles() + "/" + n + ".json", "{}");
    MainWindow w;
    QCOMPARE(items_of(parts(w).profile_combo), (QStringList{"Zeta", "a10", "a9", "alpha", "b"}));
    QCOMPARE(parts(w).profile_combo->currentText(), QString("Zeta"));

    parts(w).profile_combo->setCurrentText("alpha");
    // A refresh that keeps the selected profile emits no index change, although Beta's arrival
    // moves alpha one place down.
    QSignalSpy changed(parts(w).profile_combo, &QComboBox::currentIndexChanged);
    write_bytes(profiles() + "/Beta.json", "{}");
    w._refresh_profiles();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(items_of(parts(w).profile_combo), (QStringList{"Beta", "Zeta", "a10", "a9", "alpha", "b"}));
    QCOMPARE(parts(w).profile_combo->currentText(), QString("alpha"));

    // When the selected file goes, the refresh falls back to the first item.
    QVERIFY(QFile::remove(profiles() + "/alpha.json"));
    w._refresh_profiles();
    QCOMPARE(parts(w).profile_combo->currentText(), QString("Beta"));

    // The folder removed meanwhile is made again; an empty list loads nothing.
    QVERIFY(QDir(home->documents() + "/Quorvel").removeRecursively());
    w._refresh_profiles();
    QCOMPARE(parts(w).profile_combo->count(), 0);
    QVERIFY(QFileInfo(profiles()).isDir());
    const QString before = texts_of(w);
    w.load_profile();
    QCOMPARE(parts(w).status->text(), QString("No profiles yet -- save one first."));
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff5555;"));
    QCOMPARE(texts_of(w), before);
}

void TestPelcoraWindow::profile_load_lists_what_it_loads() {
    // Files are listed whatever the case of ".json", with spaces in their names and when hidden; a
    // folder named folder.json is not.
    write_bytes(profiles() + "/Upper.JSON", "{\"Bortle\": \"7\"}");
    write_bytes(profiles() + "/ spaced .json", "{\"Bortle\": \"8\"}");
    write_bytes(profiles() + "/.hidden.json", "{\"Bortle\": \"9\"}");
    QVERIFY(QDir(profiles()).mkdir("folder.json"));
    MainWindow w;
    // Space sorts before the dot and the dot before capitals, which gives this order.
    QCOMPARE(items_of(parts(w).profile_combo), (QStringList{" spaced ", ".hidden", "Upper"}));
    const std::pair<QString, QString> cases[] = {{"Upper", "7"}, {" spaced ", "8"}, {".hidden", "9"}};
    for (const auto& [name, bortle] : cases) {
        parts(w).profile_combo->setCurrentText(name);
        w.load_profile();
        // The status names the profile trimmed, while the list keeps its spaces.
        QCOMPARE(parts(w).status->text(), "Profile loaded: " + name.trimmed());
        QCOMPARE(parts(w).cmb_bortle->currentText(), bortle);
    }
}

void TestPelcoraWindow::profile_load_partial_and_typed_values() {
    MainWindow w;
    parts(w).user_notes->setPlainText("old notes");
    write_bytes(profiles() + "/only.json", "{\"Bortle\": \"5\"}");
    w._refresh_profiles();
    parts(w).profile_combo->setCurrentText("only");
    // Notes set by hand count as unsaved, so the first Load asks over them.
    const Record before = w._gather_inputs();
    // The first press asks, over the unsaved notes; the second loads.
    w.load_profile();
    w.load_profile();
    Record expected = before;
    // Only Bortle changes; every other field keeps its text, and the notes are emptied because the
    // file has no Notes.
    for (auto& [key, text] : expected)
        if (key == "Bortle") text = "5";
    QCOMPARE(w._gather_inputs(), expected);
    QCOMPARE(parts(w).user_notes->toPlainText(), QString());

    // Values of every JSON type: a number for Seeing matches the list item "2.0", a choice matches
    // case aside ("oiii" gives OIII), null for the camera leaves Monochrome, a text field shows
    // null as "None", true as "True" and an array compactly, and an unknown key is ignored.
    write_bytes(profiles() + "/typed.json",
                "{\"Seeing\": 2, \"Filter Type\": \"oiii\", \"Camera Type\": null, \"Focal Length (mm)\": 350,"
                " \"F-Stop\": 4.0, \"Barlow Multiplier\": null, \"Gain\": true, \"Offset\": [1, 2],"
                " \"Read Noise\": 1e-05, \"Binning\": 2, \"Notes\": 3, \"Unknown key\": \"x\"}");
    w._refresh_profiles();
    parts(w).profile_combo->setCurrentText("typed");
    // The notes are empty after the last load, so a single press loads at once.
    w.load_profile();
    QCOMPARE(parts(w).status->text(), QString("Profile loaded: typed"));
    QCOMPARE(parts(w).cmb_seeing->currentText(), QString("2.0"));
    QCOMPARE(parts(w).cmb_filter->currentText(), QString("OIII"));
    QCOMPARE(parts(w).cmb_camera->currentText(), QString("Monochrome"));
    QCOMPARE(parts(w).cmb_binning->currentText(), QString("2"));
    QCOMPARE(w.input("Focal Length (mm)")->text(), QString("350"));
    QCOMPARE(w.input("F-Stop")->text(), QString("4.0"));
    QCOMPARE(w.input("Barlow Multiplier")->text(), QString("None"));
    QCOMPARE(w.input("Gain")->text(), QString("True"));
    QCOMPARE(w.input("Offset")->text(), QString("[1,2]"));
    QCOMPARE(w.input("Read Noise")->text(), QString("1e-05"));
    QCOMPARE(parts(w).user_notes->toPlainText(), QString("3"));
}

// A hand-written profile's values show as they read: direction and control characters are gone,
// so a number written with them is a number again; the notes keep their line breaks and tabs.
void TestPelcoraWindow::profile_load_shows_values_plain() {
    // Direction marks and control characters are dropped from every value; in a field a line
    // break, NEL included, turns into a space; the notes keep CRLF and a lone CR each as one line
    // break and keep tabs.
    write_bytes(profiles() + "/hand.json",
                "{\"Focal Length (mm)\": \"\\u202e800\", \"F-Stop\": \"4\\u0000.9\","
                " \"Read Noise\": \"\\u20661.5\\u2069\\u200f\", \"Gain\": \"12\\u00070\\u0085\","
                " \"Offset\": \"6\\n0\", \"Filter Type\": \"\\u202bSII\", \"Bortle\": \"\\u001b6\","
                " \"Notes\": \"23:10\\r\\nguiding\\u202e lost\\tat\\u0000 RA\\rback\\u200e\"}");
    MainWindow w;
    // The only profile is selected in a new window and the notes are empty, so one press loads.
    w.load_profile();
    QCOMPARE(parts(w).status->text(), QString("Profile loaded: hand"));
    QCOMPARE(w.input("Focal Length (mm)")->text(), QString("800"));
    QCOMPARE(w.input("F-Stop")->text(), QString("4.9"));
    QCOMPARE(w.input("Read Noise")->text(), QString("1.5"));
    // A field is one line: a line break in it (NEL too) is a space.
    QCOMPARE(w.input("Gain")->text(), QString("120 "));
    QCOMPARE(w.input("Offset")->text(), QString("6 0"));
    QCOMPARE(parts(w).cmb_filter->currentText(), QString("SII"));
    QCOMPARE(parts(w).cmb_bortle->currentText(), QString("6"));
    QCOMPARE(parts(w).user_notes->toPlainText(), QString("23:10\nguiding lost\tat RA\nback"));
    // The cleaned numbers read as numbers again, so a run goes through.
    w.calculate();
    QCOMPARE(parts(w).status->text(), QString("Calculated."));
}

void TestPelcoraWindow::profile_load_failures_data() {
    // Each row is a file that holds no usable profile: JSON that is not an object, a byte-order
    // mark, bytes that are not UTF-8, broken JSON, nothing at all, or a valid object over the size
    // limit.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("array") << QByteArray("[{\"Bortle\": \"5\"}]");
    QTest::newRow("string") << QByteArray("\"Bortle\"");
    QTest::newRow("number") << QByteArray("5");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"Bortle\": \"5\"}");
    QTest::newRow("not UTF-8") << QByteArray("{\"Bortle\": \"5\", \"Notes\": \"\xC3\x28\"}");
    QTest::newRow("not JSON") << QByteArray("{\"Bortle\": \"5\",}");
    QTest::newRow("empty") << QByteArray("");
    // Notes of 1 << 20 = 1,048,576 bytes put the whole file just over 1 MiB.
    QTest::newRow("larger than 1 MiB")
        << QByteArray("{\"Bortle\": \"5\", \"Notes\": \"" + QByteArray(1 << 20, 'n') + "\"}");
}

void TestPelcoraWindow::profile_load_failures() {
    QFETCH(QByteArray, bytes);
    write_bytes(profiles() + "/bad.json", bytes);
    MainWindow w;
    // With notes set, the very first press already reports the error, so the file is checked
    // before any question about unsaved notes.
    parts(w).user_notes->setPlainText("keep me");
    const QString before = texts_of(w);
    w.load_profile();
    QVERIFY2(parts(w).status->text().startsWith("Load error: "), qPrintable(parts(w).status->text()));
    QVERIFY(parts(w).status->text().size() > QString("Load error: ").size());
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff5555;"));
    QCOMPARE(texts_of(w), before);

    // The file vanishes between listing and loading.
    QVERIFY(QFile::remove(profiles() + "/bad.json"));
    w.load_profile();
    QVERIFY(parts(w).status->text().startsWith("Load error: "));
    QCOMPARE(texts_of(w), before);
}

// The steps: pelcora lists profile A, A.json is replaced by a FIFO, Load. The window does not wait
// for a writer: it says at once that A is not a profile file, and the form stays as it was.
void TestPelcoraWindow::a_fifo_in_a_profiles_place_never_hangs_the_window() {
    write_bytes(profiles() + "/A.json", R"({"Bortle": "5"})");
    MainWindow w;
    QCOMPARE(parts(w).profile_combo->currentText(), QStringLiteral("A"));
    parts(w).user_notes->setPlainText("keep me");
    const QString before = texts_of(w);
    QVERIFY(QFile::remove(profiles() + "/A.json"));
    // A FIFO opened for reading waits for a writer, so a load that opened it plainly would block.
    QVERIFY(::mkfifo(QFile::encodeName(profiles() + "/A.json").constData(), 0600) == 0);
    // Should the load wait after all, a writer comes after five seconds, and the test fails.
    testsupport::LateFifoWriter writer(profiles() + "/A.json", 5000);
    // The limit of 4000 ms sits below the writer's 5000 ms, so a load that waited for the writer
    // cannot pass.
    QElapsedTimer clock;
    clock.start();
    w.load_profile();
    const qint64 took = clock.elapsed();
    // The writer is stopped at once so that it never outlives the test.
    writer.stop();
    QVERIFY2(took < 4000, qPrintable(QString::number(took)));
    QCOMPARE(parts(w).status->text(), QStringLiteral("Load error: A is not a profile file"));
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff5555;"));
    QCOMPARE(texts_of(w), before);
}

void TestPelcoraWindow::saves_keep_the_users_files_beside_them_data() {
    // Rows run the same saves with unnamed temporary files allowed and with named ones forced.
    QTest::addColumn<bool>("named");
    QTest::newRow("unnamed temporary files") << false;
    QTest::newRow("named temporary files") << true;
}

// Save of profile P2 and Save Results keep every other file in their folders byte for byte, those
// whose names look like a temporary file's too.
void TestPelcoraWindow::saves_keep_the_users_files_beside_them() {
    QFETCH(bool, named);
    // The scope guard allows unnamed temporaries again when the test ends, a failed comparison
    // included, so no later test inherits the named mode.
    kit::io::allow_unnamed_temporaries(!named);
    const auto unnamed_again = qScopeGuard([] { kit::io::allow_unnamed_temporaries(true); });
    // User files whose names look like a temporary file's or a backup's, such as "P2.json.cebJBd"
    // and ".P1.json.quorvel-", must survive two rounds of saves beside them.
    const QStringList in_profiles = {"P1.json.Backup", "P1.json.AbC123", "Night.Backup", "M31.Draft1", "taxes.Report",
                                     "vacation.Photos", "unrelated.json.Copy22", "P2.json.cebJBd", ".P1.json.quorvel-"};
    const QStringList in_results = {"run.Final2", "thesis.Chapt1", "run.csv.x7Yq2Z"};
    QVERIFY(QDir().mkpath(profiles()) && QDir().mkpath(results()));
    for (const QString& name : in_profiles) write_bytes(profiles() + '/' + name, name.toUtf8());
    for (const QString& name : in_results) write_bytes(results() + '/' + name, name.toUtf8());
    MainWindow w;
    for (const char* notes : {"first", "second"}) {
        parts(w).user_notes->setPlainText(notes);
        parts(w).profile_name->setText("P2");
        w.save_profile();
        QCOMPARE(parts(w).status->text(), QStringLiteral("Profile saved: P2"));
        parts(w).result_name->setText("run");
        parts(w).result_fmt->setCurrentText(".csv");
        w.save_results();
        QVERIFY2(parts(w).status->text().startsWith("Results saved: "), qPrintable(parts(w).status->text()));
    }
    // Every user file keeps its own bytes.
    for (const QString& name : in_profiles) QCOMPARE(file_bytes(profiles() + '/' + name), name.toUtf8());
    for (const QString& name : in_results) QCOMPARE(file_bytes(results() + '/' + name), name.toUtf8());
    // The profiles folder holds the user files and P2.json and nothing more, so no temporary is
    // left.
    QStringList profiles_now = QDir(profiles()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QStringList expected = in_profiles + QStringList{"P2.json"};
    profiles_now.sort();
    expected.sort();
    QCOMPARE(profiles_now, expected);
    // The results folder gains two files: run.csv, and the numbered name the second Save Results
    // goes to.
    QCOMPARE(QDir(results()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), in_results.size() + 2);
}

void TestPelcoraWindow::result_files_three_formats() {
    MainWindow w;
    // Save Results calculates first; a figure the model leaves empty gives a line ending in ": ".
    parts(w).cmb_seeing->setCurrentText("Unknown");
    parts(w).result_name->setText("empty");
    w.save_results();
    const QByteArray empty = file_bytes(results() + "/empty.txt");
    // With unknown seeing both FWHM lines end in ": ", and empty notes add no Notes line.
    QVERIFY(empty.contains("\r\nFWHM (arcsec): \r\nFWHM (px): \r\n"));
    QVERIFY(!empty.contains("Notes"));
    parts(w).cmb_seeing->setCurrentText("2.0");

    w.calculate();
    parts(w).user_notes->setPlainText("  a, b\nsecond line  ");
    Record shown;
    // The expected record is the shown figures and the trimmed notes, turned into bytes by
    // result_file_bytes for each format.
    for (const auto& [name, label] : result_rows(w)) shown.emplace_back(name, label->text());
    shown.emplace_back("Notes", "a, b\nsecond line");
    const Record inputs = testfixture::initial_form();

    // The same name "night1" serves all three formats, since each extension makes a different
    // file.
    for (const QString ext : {".txt", ".csv", ".json"}) {
        parts(w).result_name->setText("night1");
        parts(w).result_fmt->setCurrentText(ext);
        w.save_results();
        const QString path = results() + "/night1" + ext;
        QCOMPARE(parts(w).status->text(), "Results saved: " + QDir::toNativeSeparators(path));
        QCOMPARE(file_bytes(path), result_file_bytes(ext, shown, inputs));
    }
    const QByteArray txt = file_bytes(results() + "/night1.txt");
    QVERIFY(txt.startsWith("Pelcora Results\r\n===================================\r\nAperture (mm): 71.43\r\n"));
    QVERIFY(txt.contains("Sky Brightness Used (mag/arcsec\xc2\xb2): 21.50\r\n"));
    QVERIFY(txt.contains("\r\nNotes: a, b\r\nsecond line\r\n\r\nInputs:\r\nFocal Length (mm): 350\r\n"));
    QVERIFY(txt.endsWith("Seeing: 2.0\r\n"));
    const QByteArray csv = file_bytes(results() + "/night1.csv");
    QVERIFY(csv.startsWith("Parameter,Value\r\nAperture (mm),71.43\r\n"));
    QVERIFY(csv.contains("Sky Brightness Used (mag/arcsec\xc2\xb2),21.50\r\n"));
    // In CSV the notes go in quotes because they hold a comma and a line break; an empty override
    // stays an empty cell.
    QVERIFY(csv.contains("\r\nNotes,\"a, b\nsecond line\"\r\n\r\nInput,Value\r\n"));
    QVERIFY(csv.contains("\r\nSky Brightness Override,\r\n"));
    const QByteArray json = file_bytes(results() + "/night1.json");
    // JSON indents by four and eight spaces and escapes the superscript two.
    QVERIFY(json.contains("        \"Sky Brightness Used (mag/arcsec\\u00b2)\": \"21.50\",\r\n"));
    QVERIFY(json.contains("        \"Notes\": \"a, b\\nsecond line\"\r\n    },\r\n    \"inputs\": {\r\n"));
    QVERIFY(json.endsWith("        \"Seeing\": \"2.0\"\r\n    }\r\n}"));

    // Notes of white space only add no pair; the window is otherwise unchanged.
    parts(w).user_notes->setPlainText(" \n\t ");
    parts(w).result_fmt->setCurrentText(".csv");
    w.save_results();
    // night1.csv already exists, so this save goes to night1-2.csv; its notes are white space and
    // give no pair, while the first file keeps its notes.
    QVERIFY(!file_bytes(results() + "/night1-2.csv").contains("Notes"));
    QVERIFY(file_bytes(results() + "/night1.csv").contains("Notes"));
    QCOMPARE(parts(w).result_name->text(), QString("night1"));
    QCOMPARE(parts(w).result_fmt->currentText(), QString(".csv"));
}

void TestPelcoraWindow::result_file_names() {
    MainWindow w;
    struct Case {
        QString typed, ext, file;
    };
    const QString today = dated_result_name(QDate::currentDate());
    // An empty or blank name gives today's dated name; a name of separators gives "profile"; a dot
    // inside a name stays and the extension is added after it; "../up" loses its slash and stays
    // in the results folder as "..up.txt".
    const Case cases[] = {{"", ".csv", today + ".csv"},
                          {"   ", ".json", today + ".json"},
                          {"///", ".txt", "profile.txt"},
                          {"night1.txt", ".csv", "night1.txt.csv"},
                          {"../up", ".txt", "..up.txt"}};
    for (const Case& c : cases) {
        parts(w).result_name->setText(c.typed);
        parts(w).result_fmt->setCurrentText(c.ext);
        w.save_results();
        QCOMPARE(parts(w).status->text(), "Results saved: " + QDir::toNativeSeparators(results() + "/" + c.file));
        QVERIFY2(QFileInfo(results() + "/" + c.file).isFile(), qPrintable(c.file));
    }
    // Nothing is written one level above the results folder.
    QVERIFY(!QFileInfo::exists(home->documents() + "/Quorvel/up.txt"));

    // Three hundred letters exceed a file name and the save is refused.
    parts(w).result_name->setText(QString(300, 'r'));
    w.save_results();
    QVERIFY(parts(w).status->text().startsWith("Save error: "));
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff5555;"));
}

// A name of dots alone would be a hidden file of dots (..json, ...txt): refused, nothing written.
void TestPelcoraWindow::dot_names_make_no_file_data() {
    // The last row keeps only dots once its slashes and tab are dropped.
    QTest::addColumn<QString>("typed");
    QTest::newRow("one dot") << ".";
    QTest::newRow("two dots") << "..";
    QTest::newRow("three dots, spaces around") << "  ...  ";
    QTest::newRow("dots left when the rest is dropped") << "/./\t.";
}

void TestPelcoraWindow::dot_names_make_no_file() {
    // Both saves refuse a dots-only name with the same words.
    QFETCH(QString, typed);
    const QString refusal = "Dots alone make no file name: add a letter or a number.";
    MainWindow w;
    parts(w).profile_name->setText(typed);
    w.save_profile();
    QCOMPARE(parts(w).status->text(), refusal);
    QVERIFY(parts(w).status->styleSheet().contains("color:#ff5555;"));
    parts(w).result_name->setText(typed);
    w.save_results();
    QCOMPARE(parts(w).status->text(), refusal);
    // Not even a hidden or system entry is left in either folder, and the list stays empty.
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(profiles()).entryList(all), QStringList());
    QCOMPARE(QDir(results()).entryList(all), QStringList());
    QCOMPARE(parts(w).profile_combo->count(), 0);
    // A dot among other characters is a name like any other.
    parts(w).profile_name->setText(typed + "a");
    w.save_profile();
    QVERIFY(parts(w).status->text().startsWith("Profile saved: "));
}

// The files a night's work leaves, in every byte as earlier builds wrote them (tests/pelcora/
// window/saved/): the first form, and one that sets every choice and field away from its default.
void TestPelcoraWindow::saved_files_byte_for_byte_data() {
    // Each row writes a profile and the three result files under one name.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("changed");
    QTest::newRow("first form") << "first" << false;
    QTest::newRow("every input changed") << "changed" << true;
}

void TestPelcoraWindow::saved_files_byte_for_byte() {
    QFETCH(QString, name);
    QFETCH(bool, changed);
    MainWindow w;
    // Every typed field, every list and the notes leave their defaults, with spaces around two
    // values and notes of quotes, a degree sign, a dash and a character outside the basic plane.
    if (changed) {
        const std::pair<const char*, const char*> texts[] = {
            {"Focal Length (mm)", " 800 "}, {"Barlow Multiplier", "0.8"}, {"Sensor Width (mm)", "23.5"},
            {"Sensor Height (mm)", "15.6"}, {"Resolution Width (px)", "6024"}, {"Resolution Height (px)", "4024"},
            {"Pixel Size (\u00b5m)", "3.9"}, {"F-Stop", "5.6"}, {"ISO", "800"}, {"Gain", "0"}, {"Offset", "10"},
            {"Filter Bandwidth", "12"}, {"Read Noise", "2.5"}, {"Throughput", "0.35"}, {"Dark Current", "0.01"},
            {"Sky Brightness Override", " 19.5 "}, {"SNR Threshold", "3"}, {"Sky/Read Factor", "4"}};
        for (const auto& [key, text] : texts) {
            kit::NVLineEdit* edit = w.input(QString::fromUtf8(key));
            QVERIFY2(edit, key);
            edit->setText(QString::fromUtf8(text));
        }
        parts(w).cmb_camera->setCurrentText("Color (Bayer)");
        parts(w).cmb_bortle->setCurrentText("7");
        parts(w).cmb_binning->setCurrentText("2");
        parts(w).cmb_filter->setCurrentText(u"H\u03b1"_qs);
        parts(w).cmb_seeing->setCurrentText("Unknown");
        parts(w).user_notes->setPlainText(u"  guiding, \"poor\"\nM42 at 40\u00b0 \u2014 dew \U0001F52D  "_qs);
    }
    parts(w).profile_name->setText(name);
    w.save_profile();
    QCOMPARE(parts(w).status->text(), "Profile saved: " + name);
    // The kept copies sit beside the tests, named "profile-" or "results-" plus the file name:
    // profile-first.json, results-first.txt and so on.
    const QString saved = QStringLiteral(QUORVEL_SOURCE_DIR "/tests/pelcora/window/saved/");
    QStringList written{profiles() + "/" + name + ".json"};
    for (const QString ext : {".txt", ".csv", ".json"}) {
        parts(w).result_name->setText(name);
        parts(w).result_fmt->setCurrentText(ext);
        w.save_results();
        written << results() + "/" + name + ext;
        QCOMPARE(parts(w).status->text(), "Results saved: " + QDir::toNativeSeparators(written.last()));
    }
    for (const QString& path : written) {
        const QString kept = saved + (path.startsWith(profiles()) ? "profile-" : "results-") + QFileInfo(path).fileName();
        // A missing kept copy fails here by name instead of comparing against empty bytes.
        QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
        QCOMPARE(file_bytes(path), file_bytes(kept));
    }
}

void TestPelcoraWindow::caret_bar_geometry_data() {
    // The rows give the bar two pixels wide at the caret's x, one pixel below its top and two
    // shorter, but never under 8: a 10 px caret gives 8, a 6 px caret still 8, an 18 px caret 16.
    QTest::addColumn<QRect>("caret");
    QTest::addColumn<QRect>("bar");
    QTest::newRow("10 px") << QRect(5, 20, 1, 10) << QRect(5, 21, 2, 8);
    QTest::newRow("6 px") << QRect(5, 20, 1, 6) << QRect(5, 21, 2, 8);
    QTest::newRow("18 px") << QRect(7, 3, 1, 18) << QRect(7, 4, 2, 16);
}

void TestPelcoraWindow::caret_bar_geometry() {
    QFETCH(QRect, caret);
    QFETCH(QRect, bar);
    QCOMPARE(RedCaret::bar_rect(caret), bar);
}

void TestPelcoraWindow::caret_follows_focus() {
    MainWindow w;
    QVERIFY(show_active(&w));
    // The red bar belongs to the notes field; it lets clicks through and never takes the focus.
    RedCaret* bar = parts(w).user_notes->_caret;
    QVERIFY(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(bar->focusPolicy(), Qt::NoFocus);
    QVERIFY(!bar->isVisible());

    parts(w).user_notes->setFocus(Qt::TabFocusReason);
    QVERIFY(bar->isVisible());
    // The bar sits where bar_rect puts it for the field's own cursor rectangle, after focus and
    // after each line typed.
    QCOMPARE(bar->geometry(), RedCaret::bar_rect(parts(w).user_notes->cursorRect()));
    for (int i = 0; i < 3; ++i) {
        QTest::keyClicks(parts(w).user_notes, "line");
        QTest::keyClick(parts(w).user_notes, Qt::Key_Return);
    }
    QCOMPARE(bar->geometry(), RedCaret::bar_rect(parts(w).user_notes->cursorRect()));

    // Typing past the last visible line scrolls; the bar ends over the new caret. Enough lines to
    // fill the field's viewport in its own font, and two more.
    const int visible_lines = parts(w).user_notes->viewport()->height() / parts(w).user_notes->fontMetrics().lineSpacing();
    // Lines past those the viewport holds make the field scroll, and the bar must follow the caret
    // into the scrolled view.
    for (int i = 0; i < visible_lines + 2; ++i) QTest::keyClick(parts(w).user_notes, Qt::Key_Return);
    QVERIFY(parts(w).user_notes->verticalScrollBar()->value() > 0);
    QCOMPARE(bar->geometry(), RedCaret::bar_rect(parts(w).user_notes->cursorRect()));

    // The bar hides when the focus leaves the field.
    parts(w).profile_name->setFocus(Qt::TabFocusReason);
    QVERIFY(!bar->isVisible());

    // The read-only field never shows its bar.
    parts(w).calc_notes->setPlainText("selectable text");
    // The read-only notes take the focus and a selection but never show a bar; their pointer is
    // the drawn bitmap cursor.
    parts(w).calc_notes->setFocus(Qt::MouseFocusReason);
    parts(w).calc_notes->selectAll();
    QVERIFY(!parts(w).calc_notes->_caret->isVisible());
    QCOMPARE(parts(w).calc_notes->viewport()->cursor().shape(), Qt::BitmapCursor);

    // A field made read-only while focused hides the bar at its next event.
    parts(w).user_notes->setFocus();
    QVERIFY(bar->isVisible());
    // Turning read-only alone does not hide the bar; the next event, here a cursor move, does.
    parts(w).user_notes->setReadOnly(true);
    QVERIFY(bar->isVisible());
    parts(w).user_notes->moveCursor(QTextCursor::Start);
    QVERIFY(!bar->isVisible());
}

void TestPelcoraWindow::notes_take_plain_text_only() {
    MainWindow w;
    // The clipboard takes ownership of the mime data.
    auto* mime = new QMimeData;
    mime->setHtml("<p style=\"color:#ffffff;background:#0000ff\"><font color=\"blue\">blue</font> white</p>");
    mime->setText("blue white");
    QApplication::clipboard()->setMimeData(mime);
    parts(w).user_notes->setFocus();
    // Pasting rich text gives its plain words and no colour, since the field refuses rich text.
    parts(w).user_notes->paste();
    QCOMPARE(parts(w).user_notes->toPlainText(), QString("blue white"));
    for (QTextBlock b = parts(w).user_notes->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QVERIFY(!f.hasProperty(QTextFormat::ForegroundBrush));
            QVERIFY(!f.hasProperty(QTextFormat::BackgroundBrush));
        }
    }
    QVERIFY(!parts(w).user_notes->acceptRichText());
    QVERIFY(!parts(w).calc_notes->acceptRichText());
    // Both text roles are red in every group.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(parts(w).user_notes->palette().color(group, QPalette::Text), QColor("#ff2b2b"));
        QCOMPARE(parts(w).calc_notes->palette().color(group, QPalette::WindowText), QColor("#ff2b2b"));
    }
}

void TestPelcoraWindow::wheel_only_with_focus() {
    MainWindow w;
    QVERIFY(show_active(&w));
    QCOMPARE(parts(w).cmb_bortle->focusPolicy(), Qt::StrongFocus);
    // One wheel step down, sent straight to the combo; the return value tells whether the combo
    // took it.
    auto turn = [](QComboBox* combo) {
        const QPoint pos = combo->rect().center();
        QWheelEvent ev(pos, combo->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &ev);
        return ev.isAccepted();
    };
    parts(w).profile_name->setFocus();
    // Without the focus the combo lets the wheel pass, leaving its value at the default 3 and not
    // taking the focus.
    QVERIFY(!turn(parts(w).cmb_bortle));
    QCOMPARE(parts(w).cmb_bortle->currentText(), QString("3"));
    QVERIFY(!parts(w).cmb_bortle->hasFocus());

    parts(w).cmb_bortle->setFocus(Qt::TabFocusReason);
    // With the focus one step down moves Bortle from 3 to 4.
    turn(parts(w).cmb_bortle);
    QCOMPARE(parts(w).cmb_bortle->currentText(), QString("4"));
}

void TestPelcoraWindow::profile_combo_refreshes_on_open() {
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The list is read again when it opens: a file added after the window appeared shows up, and a
    // removed one goes.
    QCOMPARE(parts(w).profile_combo->count(), 0);
    write_bytes(profiles() + "/added.json", "{}");
    parts(w).profile_combo->showPopup();
    QCOMPARE(items_of(parts(w).profile_combo), QStringList{"added"});
    QWidget* popup = parts(w).profile_combo->view()->window();
    QVERIFY(popup->isVisible());
    // The open list uses the bitmap pointer too.
    QCOMPARE(popup->cursor().shape(), Qt::BitmapCursor);
    parts(w).profile_combo->hidePopup();
    QVERIFY(QFile::remove(profiles() + "/added.json"));
    parts(w).profile_combo->showPopup();
    QCOMPARE(parts(w).profile_combo->count(), 0);
    parts(w).profile_combo->hidePopup();

    // A ProfileCombo made with nullptr keeps the items given to it when it opens.
    ProfileCombo plain(nullptr);
    plain.addItems({"x", "y"});
    plain.show();
    plain.showPopup();
    QCOMPARE(plain.count(), 2);
    plain.hidePopup();
}

void TestPelcoraWindow::first_show_placement() {
    MainWindow w;
    const QSize before = w.size();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // The expected place is worked out before the show, from the primary screen's free area, the
    // window's size and its minimum height.
    const QRect expected = kit::first_show_geometry(avail, before, w.minimumHeight());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.positioned_once());
    QVERIFY(w.faded_once());
    QCOMPARE(w.geometry(), expected);
    // The fade ends at full opacity.
    QTRY_VERIFY(w.windowOpacity() > 0.99);

    // A second show keeps the position the window was moved to and is opaque at once, with no
    // second placement or fade.
    w.hide();
    w.move(5, 5);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.pos(), QPoint(5, 5));
    QVERIFY(w.windowOpacity() > 0.99);
}

void TestPelcoraWindow::line_edit_menu_and_cursor() {
    MainWindow w;
    QVERIFY(show_active(&w));
    kit::NVLineEdit* edit = w.input("Focal Length (mm)");
    // After a press and a drag selection the pointer is the red I-beam.
    QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(6, 8));
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 8), edit->mapToGlobal(QPointF(30, 8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &move);
    QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(30, 8));
    QCOMPARE(edit->cursor().shape(), Qt::BitmapCursor);
    // The same hot spot as red_ibeam_cursor shows the pointer is that cursor, not just any bitmap.
    QCOMPARE(edit->cursor().hotSpot(), kit::red_ibeam_cursor().hotSpot());

    // A right-click opens Qt's own line-edit menu, in red on black.
    const QPoint local(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, edit->mapToGlobal(local));
    QApplication::sendEvent(edit, &event);
    // A QPointer, because the closed menu deletes itself; QTRY_VERIFY waits until it has.
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QVERIFY(!menu->actions().isEmpty());
    QVERIFY_NIGHT_VISION(menu.data(), "line-edit context menu");
    menu->close();
    QTRY_VERIFY(menu.isNull());

    // The note field's menu too.
    parts(w).user_notes->setPlainText("notes");
    // The note field's menu event goes to its viewport, where the text field receives mouse
    // events.
    QContextMenuEvent notes_event(QContextMenuEvent::Mouse, local, parts(w).user_notes->viewport()->mapToGlobal(local));
    QApplication::sendEvent(parts(w).user_notes->viewport(), &notes_event);
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    QVERIFY_NIGHT_VISION(menu.data(), "note field context menu");
    menu->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestPelcoraWindow::night_vision_pixels() {
    // A profile file gives the profile list an item to show when its popup opens.
    write_bytes(profiles() + "/M31.json", "{}");
    MainWindow w;
    QVERIFY(show_active(&w));
    // The pixels are checked only after the fade, when the window is fully opaque.
    QTRY_VERIFY(w.windowOpacity() > 0.99);
    QVERIFY_NIGHT_VISION(&w, "planner window");

    w.calculate();
    parts(w).user_notes->setPlainText("some notes\nsecond line");
    parts(w).user_notes->setFocus();
    // Results, focused notes and disabled fields (a colour camera turns Gain and Offset off, no
    // filter turns the bandwidth off) must all keep to the night colours.
    parts(w).cmb_camera->setCurrentText("Color (Bayer)");
    parts(w).cmb_filter->setCurrentText("None");
    QVERIFY_NIGHT_VISION(&w, "planner window with results, notes and disabled fields");
    // A refused run puts the status line in its error colours for its own check.
    w.input("Focal Length (mm)")->clear();
    w.calculate();
    QVERIFY_NIGHT_VISION(parts(w).status, "error status line");

    for (QComboBox* combo : std::initializer_list<QComboBox*>{parts(w).cmb_seeing, parts(w).cmb_filter, parts(w).result_fmt,
                                                             parts(w).profile_combo}) {
        combo->showPopup();
        QWidget* popup = combo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QVERIFY_NIGHT_VISION(popup, "open list of " + combo->currentText());
        combo->hidePopup();
    }

    QWidget* tipped = w.input("Barlow Multiplier");
    // The tooltip is shown directly instead of waiting for a hover.
    QToolTip::showText(tipped->mapToGlobal(QPoint(4, 4)), tipped->toolTip(), tipped);
    QWidget* tip = nullptr;
    QTRY_VERIFY((tip = visible_tooltip()));
    QVERIFY_NIGHT_VISION(tip, "tooltip");
    QToolTip::hideText();

    // A check of the window as drawn on the screen, beyond the widget grabs above.
    const QString on_screen = testsupport::expect_night_vision_on_screen(&w, "planner window on screen");
    QVERIFY2(on_screen.isEmpty(), qPrintable(on_screen));
}

void TestPelcoraWindow::long_status_wraps_within_its_box() {
    MainWindow w;
    QVERIFY(show_active(&w));
    const QSize size = w.size();
    // Room for two lines from the start, so that a message of one or two lines moves nothing.
    const int two_lines = parts(w).status->height();
    const int session_notes = parts(w).user_notes->height();
    QWidget* column = parts(w).status->parentWidget();
    // Texts measured against the status line's own width: about two lines of words, a word half as
    // long again as the line, about four lines of words, and one far beyond what any number of lines
    // would hold.
    const int line_width = parts(w).status->contentsRect().width();
    // The smallest run of x's at least one and a half lines wide: a word that must break inside
    // itself.
    int word = 1;
    while (parts(w).status->fontMetrics().horizontalAdvance(QString(word, 'x')) < line_width * 3 / 2) ++word;
    // Words repeated until the text reaches one and a half lines, then, for more_words, three and
    // a half.
    QString words = "Save error:";
    while (parts(w).status->fontMetrics().horizontalAdvance(words) < line_width * 3 / 2) words += " could not write";
    QString more_words = words;
    while (parts(w).status->fontMetrics().horizontalAdvance(more_words) < line_width * 7 / 2) more_words += " could not write";
    struct Case {
        const char* name;
        QString text;
        bool whole;     // all of it on the status line
        bool in_room;   // within the two lines it always has
    };
    const Case cases[] = {
        {"words", words, true, true},
        {"one unbreakable word", QString(word, 'x'), true, true},
        {"four lines of words", more_words, true, false},
        {"far too long", "Save error: " + QString(5000, 'y'), false, false},
    };
    for (const Case& c : cases) {
        // The second argument marks each text as an error.
        w._set_status(c.text, true);
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), size);
        // Inside the column and never asking it for more width; taller only by what the Session
        // Notes can spare.
        QVERIFY2(parts(w).status->minimumSizeHint().width() <= parts(w).status->width(), c.name);
        QVERIFY2(column->rect().contains(parts(w).status->geometry()), c.name);
        if (c.in_room) QVERIFY2(parts(w).status->height() == two_lines, c.name);
        else QVERIFY2(parts(w).status->height() > two_lines, c.name);
        // The Session Notes lend height to a long message but are never squeezed below their
        // minimum.
        QVERIFY2(parts(w).user_notes->height() >= parts(w).user_notes->minimumHeight(), c.name);
        QVERIFY2(parts(w).status->height() >= parts(w).status->heightForWidth(parts(w).status->width()), c.name);
        // A tooltip shows only when the text is cut; then it holds the whole message, compared
        // without spaces where the lines broke.
        const QString tip = testsupport::shown_tooltip(parts(w).status);
        if (c.whole) {
            QVERIFY2(tip.isEmpty(), c.name);
        } else {
            QCOMPARE(testsupport::without_spaces(tip).left(200), testsupport::without_spaces(c.text).left(200));
        }
        QVERIFY_NIGHT_VISION(parts(w).status, c.name);
    }
    // A short message gives the two-line room back and the Session Notes their height.
    w._set_status("Calculated.");
    QCoreApplication::processEvents();
    QCOMPARE(parts(w).status->height(), two_lines);
    QCOMPARE(parts(w).user_notes->height(), session_notes);
}

void TestPelcoraWindow::context_menus_look() {
    MainWindow w;
    QVERIFY(show_active(&w));
    // Nothing edited yet: Undo is there and unavailable.
    kit::NVLineEdit* edit = w.input("Focal Length (mm)");
    QString error = testsupport::context_menu_error(edit, QPoint(5, 5), "line-edit context menu");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    parts(w).user_notes->setPlainText("notes");
    error = testsupport::context_menu_error(parts(w).user_notes->viewport(), QPoint(5, 5), "note field context menu");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    parts(w).calc_notes->setPlainText("\u2022 a note");
    error = testsupport::context_menu_error(parts(w).calc_notes->viewport(), QPoint(5, 5), "calculation notes context menu");
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestPelcoraWindow::tab_leaves_the_notes() {
    MainWindow w;
    QVERIFY(show_active(&w));
    parts(w).user_notes->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(parts(w).user_notes, "clear sky");
    // Tab leaves the notes instead of writing a tab into them, and Shift+Tab leaves backwards; the
    // text is unchanged both times.
    QTest::keyClick(parts(w).user_notes, Qt::Key_Tab);
    QVERIFY(!parts(w).user_notes->hasFocus());
    QCOMPARE(parts(w).user_notes->toPlainText(), QString("clear sky"));
    parts(w).user_notes->setFocus(Qt::TabFocusReason);
    QTest::keyClick(parts(w).user_notes, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(!parts(w).user_notes->hasFocus());
    QCOMPARE(parts(w).user_notes->toPlainText(), QString("clear sky"));

    // Round the whole form by Tab: the session notes are a stop, the read-only notes are not.
    w.input("Focal Length (mm)")->setFocus(Qt::TabFocusReason);
    QList<QWidget*> stops;
    // Tab moves on until the focus comes back to a widget already met, which closes the round; 200
    // presses bound the loop should the round never close.
    for (int i = 0; i < 200 && !stops.contains(QApplication::focusWidget()); ++i) {
        stops << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QVERIFY(stops.contains(parts(w).user_notes));
    QVERIFY(!stops.contains(parts(w).calc_notes));
    // The button named accent is a stop in the round.
    QVERIFY(stops.contains(w.findChild<QPushButton*>("accent")));
    // A click still gives the read-only notes the focus, to select and copy.
    QVERIFY(parts(w).calc_notes->focusPolicy() & Qt::ClickFocus);
}

void TestPelcoraWindow::focused_buttons_show_a_frame() {
    MainWindow w;
    QVERIFY(show_active(&w));
    QList<QPushButton*> buttons = w.findChildren<QPushButton*>();
    // At least six buttons; each that Tab can reach must draw a focus frame.
    QVERIFY(buttons.size() >= 6);
    for (QPushButton* b : buttons) {
        if (!(b->focusPolicy() & Qt::TabFocus)) continue;
        const QString error = testsupport::focus_frame_error(b, "button " + b->text());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Every control that takes the focus, by Tab or by a click (buttons, fields, drop-down lists, the
    // notes), shows a mark that stands out from its resting look.
    QList<QWidget*> controls;
    for (QWidget* c : w.findChildren<QWidget*>())
        if (c->focusPolicy() != Qt::NoFocus && c->isVisible() && c->isEnabled() && !c->focusProxy() &&
            !c->inherits("QScrollBar") && !qobject_cast<QAbstractScrollArea*>(c->parentWidget()))
            controls << c;
    QVERIFY(controls.contains(parts(w).user_notes) && controls.contains(parts(w).calc_notes));
    for (QWidget* control : controls) {
        const QString error = testsupport::focus_mark_error(control, control->metaObject()->className() +
                                                                         QStringLiteral(" ") + control->toolTip());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

void TestPelcoraWindow::keyboard_alone_return_included() {
    MainWindow w;
    QVERIFY(show_active(&w));
    auto* bar = w.findChild<kit::TitleBar*>();
    // The title bar's buttons take no focus, so Tab never stops on them.
    QCOMPARE(bar->min_button()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(bar->close_button()->focusPolicy(), Qt::NoFocus);
    // The first field has the focus, its value selected: typing replaces it.
    kit::NVLineEdit* focal = w.input("Focal Length (mm)");
    // On showing, the first field has the focus with its value selected, so "500" replaces "350"
    // rather than adding to it.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(focal));
    QTest::keyClicks(focal, "500");
    QCOMPARE(focal->text(), QString("500"));
    QCOMPARE(parts(w).status->text(), QString("Ready."));
    // Return in the field calculates; the Aperture and other figures follow the typed focal
    // length, which shows as "500.0".
    QTest::keyClick(focal, Qt::Key_Return);
    QCOMPARE(parts(w).status->text(), QString("Calculated."));
    QStringList shown;
    for (const auto& [name, label] : result_rows(w)) shown << label->text();
    QVERIFY2(shown.contains("500.0"), qPrintable(shown.join(", ")));  // the typed focal length

    // Return or Enter in any field or drop-down list runs Calculate; a bad value says so.
    kit::NVLineEdit* pixel = w.input(u"Pixel Size (\u00b5m)"_qs);
    QVERIFY(pixel);
    pixel->setFocus(Qt::TabFocusReason);
    pixel->setText("abc");
    // The keypad's Enter works like Return and names the bad field.
    QTest::keyClick(pixel, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(parts(w).status->text(), u"Enter valid numbers to calculate. Pixel Size (\u00b5m) must be a number."_qs);
    pixel->setText("3.8");
    for (QWidget* field : {static_cast<QWidget*>(parts(w).cmb_bortle), static_cast<QWidget*>(parts(w).result_name)}) {
        // The status is reset first so that each "Calculated." comes from this key alone.
        w._set_status("Ready.");
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(parts(w).status->text(), QString("Calculated."));
    }

    // Return on a focused button clicks it.
    QPushButton* load = nullptr;
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == "Load") load = b;
    QVERIFY(load);
    // Return on the focused Load button gives exactly one click.
    QSignalSpy clicks(load, &QPushButton::clicked);
    load->setFocus(Qt::TabFocusReason);
    QTest::keyClick(load, Qt::Key_Return);
    QCOMPARE(clicks.count(), 1);
}

void TestPelcoraWindow::tooltips_name_the_real_folders() {
    MainWindow w;
    // The folders as the user knows them, from the real ones, with ~ for the home folder.
    const QString profiles = "~/" + QDir::home().relativeFilePath(QDir(_data_dir()).filePath("profiles"));
    const QString results = "~/" + QDir::home().relativeFilePath(QDir(_data_dir()).filePath("results"));
    QVERIFY(profiles.startsWith("~/Documents/") && profiles.endsWith("/profiles"));
    QVERIFY(parts(w).profile_combo->toolTip().contains(profiles));
    QCOMPARE(parts(w).profile_name->toolTip(), "Save current settings under this name to " + profiles + " (no file dialog).");
    QCOMPARE(parts(w).result_name->toolTip(), "Results are written to " + results + " using this name. No bright system file dialog.");
    // shown_folder turns home alone into "~" and leaves a path outside home as it is.
    QCOMPARE(shown_folder(QDir::homePath()), QString("~"));
    QCOMPARE(shown_folder("/srv/data/results"), QString("/srv/data/results"));
    // A path that only begins with the home path's letters, with no separator after them, is a
    // sibling of home and is not shortened.
    QCOMPARE(shown_folder(QDir::homePath() + "extra/x"), QDir::homePath() + "extra/x");  // not inside home
}

QTEST_MAIN(TestPelcoraWindow)
#include "test_pelcora_window.moc"
