// Nothing the user made is written over without asking: Save asks before it replaces a profile
// other than the one last loaded or saved, Save Results never replaces a file, Esc (from any field,
// the notes included) and Load ask before they close or load over unsaved notes or inputs, and a
// link in the place of a profile or results file is never written through.

#include "main_window.h"
#include "planner_parts.h"
#include "planner_window_test.h"
#include "profiles.h"
#include "result_files.h"

#include "support/file_limits.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <functional>

#include <memory>

using namespace pelcora;
using testfixture::file_bytes;
using testfixture::show_active;
using testfixture::write_bytes;
using testfixture::parts;

namespace {

bool is_error(const MainWindow& w) { return parts(w).status->styleSheet().contains("color:#ff5555;"); }

QString replace_question(const QString& name) { return name + " exists: press Save again to replace it"; }

const QString CLOSE_QUESTION = QStringLiteral("Unsaved changes: press Esc again to close");

QString load_question(const QString& name) { return "Unsaved changes: press Load again to load " + name; }

QPushButton* button(const MainWindow& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    qFatal("the planner window has no %s button", qPrintable(text));
}

// Picks the profile in the drop-down and presses Load, as a user does.
void press_load(const MainWindow& w, const QString& profile = {}) {
    if (!profile.isEmpty()) parts(w).profile_combo->setCurrentText(profile);
    QTest::mouseClick(button(w, "Load"), Qt::LeftButton);
}

// Every name in the folder, links and hidden files included.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class TestKeepsWork : public testfixture::PlannerWindowTest {
    Q_OBJECT
private slots:
    void initTestCase() { install_planner(); }
    void init();
    void cleanup() { home.reset(); }

    void two_telescopes_keep_their_profiles();
    void replace_question_withdrawn_data();
    void replace_question_withdrawn();
    void results_never_replace_a_file();
    void escape_asks_before_losing_work_data();
    void escape_asks_before_losing_work();
    void escape_from_the_notes_data();
    void escape_from_the_notes();
    void load_asks_before_losing_work_data();
    void load_asks_before_losing_work();
    void second_press_only_within_three_seconds_data();
    void second_press_only_within_three_seconds();
    void profile_link_replaced_not_followed_data();
    void profile_link_replaced_not_followed();
    void results_beside_links();
};

void TestKeepsWork::init() {
    home = std::make_unique<testsupport::TempHome>();
    QVERIFY(QDir().mkpath(profiles()));
}

// Two telescopes as profiles over a night: loading one and saving writes that one, and saving under
// the other's name asks first.
void TestKeepsWork::two_telescopes_keep_their_profiles() {
    MainWindow w;
    w.input("Focal Length (mm)")->setText("2032");
    parts(w).profile_name->setText("EdgeHD");
    w.save_profile();
    w.input("Focal Length (mm)")->setText("250");
    parts(w).profile_name->setText("Redcat");
    w.save_profile();
    QCOMPARE(parts(w).status->text(), QString("Profile saved: Redcat"));
    const QByteArray redcat = file_bytes(profiles() + "/Redcat.json");
    QVERIFY(redcat.contains("\"Focal Length (mm)\": \"250\""));

    parts(w).profile_combo->setCurrentText("EdgeHD");
    w.load_profile();
    QCOMPARE(parts(w).profile_name->text(), QString("EdgeHD"));
    parts(w).cmb_bortle->setCurrentText("6");
    w.save_profile();
    QCOMPARE(parts(w).status->text(), QString("Profile saved: EdgeHD"));
    QVERIFY(file_bytes(profiles() + "/EdgeHD.json").contains("\"Bortle\": \"6\""));
    QVERIFY(file_bytes(profiles() + "/EdgeHD.json").contains("\"Focal Length (mm)\": \"2032\""));
    QCOMPARE(file_bytes(profiles() + "/Redcat.json"), redcat);

    // Another existing profile: the first press only asks, the second replaces.
    parts(w).profile_name->setText("Redcat");
    w.save_profile();
    QCOMPARE(parts(w).status->text(), replace_question("Redcat"));
    QVERIFY(is_error(w));
    QCOMPARE(file_bytes(profiles() + "/Redcat.json"), redcat);
    w.save_profile();
    QCOMPARE(parts(w).status->text(), QString("Profile saved: Redcat"));
    QVERIFY(file_bytes(profiles() + "/Redcat.json").contains("\"Focal Length (mm)\": \"2032\""));
    // It is now the profile last saved: saving it again asks nothing.
    w.input("F-Stop")->setText("5.4");
    w.save_profile();
    QCOMPARE(parts(w).status->text(), QString("Profile saved: Redcat"));
    QCOMPARE(entries(profiles()), (QStringList{"EdgeHD.json", "Redcat.json"}));

    // A fresh start has loaded and saved nothing: an existing name asks, under its cleaned form.
    const QByteArray edge = file_bytes(profiles() + "/EdgeHD.json");
    MainWindow next;
    parts(next).profile_name->setText("  Edge/HD ");
    next.save_profile();
    QCOMPARE(parts(next).status->text(), replace_question("EdgeHD"));
    QCOMPARE(file_bytes(profiles() + "/EdgeHD.json"), edge);
    // A new name asks nothing.
    parts(next).profile_name->setText("Newt");
    next.save_profile();
    QCOMPARE(parts(next).status->text(), QString("Profile saved: Newt"));
}

// Only a second press right after the first replaces: anything done in between withdraws the
// question, and the next press asks again.
void TestKeepsWork::replace_question_withdrawn_data() {
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("status_restored");  // the status line shows again what it showed before
    QTest::newRow("nothing") << "" << false;
    QTest::newRow("name edited and typed back") << "name" << true;
    QTest::newRow("input edited") << "input" << true;
    QTest::newRow("choice changed") << "choice" << true;
    QTest::newRow("notes edited") << "notes" << true;
    QTest::newRow("Calculate") << "calculate" << false;
    QTest::newRow("Load") << "load" << false;
    QTest::newRow("Save Results") << "results" << false;
    QTest::newRow("Esc asked") << "escape" << false;
}

void TestKeepsWork::replace_question_withdrawn() {
    QFETCH(QString, between);
    QFETCH(bool, status_restored);
    write_bytes(profiles() + "/Redcat.json", "{\"Bortle\": \"4\"}");
    write_bytes(profiles() + "/Askar.json", "{\"Bortle\": \"5\"}");
    MainWindow w;
    QVERIFY(show_active(&w));
    parts(w).user_notes->setPlainText("tonight");
    parts(w).profile_combo->setCurrentText("Askar");
    parts(w).profile_name->setText("Redcat");
    w.save_profile();
    QCOMPARE(parts(w).status->text(), replace_question("Redcat"));

    if (between == "name") {
        parts(w).profile_name->setText("Redcat2");
        parts(w).profile_name->setText("Redcat");
    } else if (between == "input") {
        w.input("Read Noise")->setText("1.5");
    } else if (between == "choice") {
        parts(w).cmb_binning->setCurrentText("2");
    } else if (between == "notes") {
        parts(w).user_notes->setPlainText("dew on the corrector");
    } else if (between == "calculate") {
        w.calculate();
    } else if (between == "load") {
        w.load_profile();
        parts(w).profile_name->setText("Redcat");
    } else if (between == "results") {
        w.save_results();
    } else if (between == "escape") {
        parts(w).profile_name->setFocus();
        QTest::keyClick(parts(w).profile_name, Qt::Key_Escape);
        QCOMPARE(parts(w).status->text(), CLOSE_QUESTION);
        QVERIFY(w.isVisible());
    }
    if (status_restored) {
        QCOMPARE(parts(w).status->text(), QString("Ready."));
        QVERIFY(!is_error(w));
    }

    w.save_profile();
    if (between.isEmpty()) {
        QCOMPARE(parts(w).status->text(), QString("Profile saved: Redcat"));
        QVERIFY(file_bytes(profiles() + "/Redcat.json").contains("\"Focal Length (mm)\""));
    } else {
        QCOMPARE(parts(w).status->text(), replace_question("Redcat"));
        QCOMPARE(file_bytes(profiles() + "/Redcat.json"), QByteArray("{\"Bortle\": \"4\"}"));
    }
}

// Every Save Results of the night keeps the files before it: the name taken gets -2, -3, ...
void TestKeepsWork::results_never_replace_a_file() {
    MainWindow w;
    const QString base = dated_result_name(QDate::currentDate());
    QCOMPARE(parts(w).result_name->text(), base);
    QStringList written;
    for (const char* note : {"first", "second", "third"}) {
        parts(w).user_notes->setPlainText(note);
        w.save_results();
        const QString path = results() + '/' + base + (written.isEmpty() ? "" : "-" + QString::number(written.size() + 1)) + ".txt";
        QCOMPARE(parts(w).status->text(), "Results saved: " + QDir::toNativeSeparators(path));
        QVERIFY(!is_error(w));
        written << path;
    }
    QVERIFY(file_bytes(written[0]).contains("Notes: first\r\n"));
    QVERIFY(file_bytes(written[1]).contains("Notes: second\r\n"));
    QVERIFY(file_bytes(written[2]).contains("Notes: third\r\n"));
    // The name field keeps its default; another format starts with the plain name.
    QCOMPARE(parts(w).result_name->text(), base);
    parts(w).result_fmt->setCurrentText(".csv");
    w.save_results();
    QCOMPARE(parts(w).status->text(), "Results saved: " + QDir::toNativeSeparators(results() + '/' + base + ".csv"));

    // Whatever stands at a name keeps it: a folder, a file, a number the user skipped.
    parts(w).result_name->setText("m42");
    QVERIFY(QDir().mkpath(results() + "/m42.csv"));
    write_bytes(results() + "/m42-2.csv", "mine");
    w.save_results();
    QCOMPARE(parts(w).status->text(), "Results saved: " + QDir::toNativeSeparators(results() + "/m42-3.csv"));
    QCOMPARE(file_bytes(results() + "/m42-2.csv"), QByteArray("mine"));
    QVERIFY(QFileInfo(results() + "/m42.csv").isDir());
}

void TestKeepsWork::escape_asks_before_losing_work_data() {
    // What is done before Esc, step by step.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("asks");
    QTest::newRow("as opened") << QStringList{} << false;
    QTest::newRow("notes typed") << QStringList{"notes"} << true;
    QTest::newRow("input edited") << QStringList{"input"} << true;
    QTest::newRow("choice changed") << QStringList{"choice"} << true;
    QTest::newRow("choice changed and put back") << QStringList{"choice", "choice back"} << false;
    QTest::newRow("notes typed, profile saved") << QStringList{"notes", "save profile"} << false;
    QTest::newRow("notes typed, results saved") << QStringList{"notes", "save results"} << false;
    QTest::newRow("notes typed, results save failed") << QStringList{"notes", "fail results"} << true;
    QTest::newRow("notes typed, profile loaded over them") << QStringList{"notes", "load asked", "load"} << false;
    QTest::newRow("profile loaded, notes edited") << QStringList{"load", "notes"} << true;
    QTest::newRow("saved, then only blanks added") << QStringList{"notes", "save results", "blanks"} << false;
}

void TestKeepsWork::escape_asks_before_losing_work() {
    QFETCH(QStringList, steps);
    QFETCH(bool, asks);
    write_bytes(profiles() + "/C8.json", "{\"Bortle\": \"5\", \"Notes\": \"from the file\"}");
    MainWindow w;
    QVERIFY(show_active(&w));
    for (const QString& step : steps) {
        if (step == "notes") parts(w).user_notes->setPlainText("clouds at 23:00");
        if (step == "blanks") parts(w).user_notes->setPlainText("  clouds at 23:00 \n");
        if (step == "input") w.input("Dark Current")->setText("0.01");
        if (step == "choice") parts(w).cmb_seeing->setCurrentText("3.0");
        if (step == "choice back") parts(w).cmb_seeing->setCurrentText("2.0");
        if (step == "save profile") {
            parts(w).profile_name->setText("night");
            w.save_profile();
            QCOMPARE(parts(w).status->text(), QString("Profile saved: night"));
        }
        if (step == "save results") {
            w.save_results();
            QVERIFY(parts(w).status->text().startsWith("Results saved: "));
        }
        if (step == "fail results") {
            w.input("F-Stop")->setText("0");
            w.save_results();
            QVERIFY(parts(w).status->text().startsWith("Save error: "));
        }
        if (step == "load asked") {
            w.load_profile();
            QCOMPARE(parts(w).status->text(), load_question("C8"));
        }
        if (step == "load") {
            w.load_profile();
            QCOMPARE(parts(w).status->text(), QString("Profile loaded: C8"));
        }
    }

    // Esc from the profile list, where it cancels nothing.
    parts(w).profile_combo->setFocus();
    QTest::keyClick(parts(w).profile_combo, Qt::Key_Escape);
    QCOMPARE(w.isVisible(), asks);
    if (!asks) return;
    QCOMPARE(parts(w).status->text(), CLOSE_QUESTION);
    QVERIFY(is_error(w));
    // The second Esc closes, from wherever it comes.
    parts(w).profile_name->setFocus();
    QTest::keyClick(parts(w).profile_name, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

// Esc typed in the notes reaches the window as from any other field: it asks over unsaved notes,
// and closes at once with nothing unsaved.
void TestKeepsWork::escape_from_the_notes_data() {
    QTest::addColumn<bool>("in_calc_notes");  // else in the Session Notes
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("asks");
    QTest::newRow("notes typed") << false << "clouds at 23:00" << true;
    QTest::newRow("nothing unsaved") << false << "" << false;
    QTest::newRow("Calculation Notes") << true << "" << false;
    QTest::newRow("Calculation Notes, notes typed") << true << "clouds at 23:00" << true;
}

void TestKeepsWork::escape_from_the_notes() {
    QFETCH(bool, in_calc_notes);
    QFETCH(QString, typed);
    QFETCH(bool, asks);
    MainWindow w;
    QVERIFY(show_active(&w));
    w.calculate();
    parts(w).user_notes->setFocus();
    QTest::keyClicks(parts(w).user_notes, typed);
    NVTextEdit* notes = in_calc_notes ? parts(w).calc_notes : parts(w).user_notes;
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_Escape);
    QCOMPARE(w.isVisible(), asks);
    if (!asks) return;
    QCOMPARE(parts(w).status->text(), CLOSE_QUESTION);
    QCOMPARE(parts(w).user_notes->toPlainText(), typed);
    QTest::keyClick(notes, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

// Load over unsaved notes or inputs asks first; only a second press with nothing done in between
// loads, and only the profile it asked about.
void TestKeepsWork::load_asks_before_losing_work_data() {
    QTest::addColumn<QString>("between");
    QTest::addColumn<QString>("asked_again");  // the profile the next press asks about, or none: it loads
    QTest::newRow("nothing") << "" << "";
    QTest::newRow("notes edited") << "notes" << "Redcat";
    QTest::newRow("input edited") << "input" << "Redcat";
    QTest::newRow("choice changed") << "choice" << "Redcat";
    QTest::newRow("another profile picked") << "pick" << "Askar";
    QTest::newRow("picked away and back") << "pick back" << "Redcat";
    QTest::newRow("Calculate") << "calculate" << "Redcat";
    QTest::newRow("Esc asked") << "escape" << "Redcat";
    QTest::newRow("saved first") << "save" << "";
}

void TestKeepsWork::load_asks_before_losing_work() {
    QFETCH(QString, between);
    QFETCH(QString, asked_again);
    write_bytes(profiles() + "/EdgeHD.json", "{\"Focal Length (mm)\": \"2032\"}");
    write_bytes(profiles() + "/Redcat.json", "{\"Focal Length (mm)\": \"250\"}");
    write_bytes(profiles() + "/Askar.json", "{\"Focal Length (mm)\": \"400\", \"Notes\": \"flats at dawn\"}");
    MainWindow w;
    QVERIFY(show_active(&w));
    // Nothing unsaved yet: the first press loads.
    press_load(w, "EdgeHD");
    QCOMPARE(parts(w).status->text(), QString("Profile loaded: EdgeHD"));
    parts(w).user_notes->setFocus();
    QTest::keyClicks(parts(w).user_notes, "23:10 guiding lost");
    const QString typed = parts(w).user_notes->toPlainText();

    press_load(w, "Redcat");
    QCOMPARE(parts(w).status->text(), load_question("Redcat"));
    QVERIFY(is_error(w));
    QCOMPARE(parts(w).user_notes->toPlainText(), typed);
    QCOMPARE(w.input("Focal Length (mm)")->text(), QString("2032"));
    QCOMPARE(parts(w).profile_name->text(), QString("EdgeHD"));

    if (between == "notes") {
        QTest::keyClicks(parts(w).user_notes, ", back at 23:14");
    } else if (between == "input") {
        w.input("Read Noise")->setText("1.5");
    } else if (between == "choice") {
        parts(w).cmb_binning->setCurrentText("2");
    } else if (between == "pick") {
        parts(w).profile_combo->setCurrentText("Askar");
    } else if (between == "pick back") {
        parts(w).profile_combo->setCurrentText("Askar");
        parts(w).profile_combo->setCurrentText("Redcat");
    } else if (between == "calculate") {
        w.calculate();
    } else if (between == "escape") {
        QTest::keyClick(parts(w).user_notes, Qt::Key_Escape);
        QCOMPARE(parts(w).status->text(), CLOSE_QUESTION);
        QVERIFY(w.isVisible());
    } else if (between == "save") {
        w.save_profile();
        QCOMPARE(parts(w).status->text(), QString("Profile saved: EdgeHD"));
        // The saved profile is the one shown now: Redcat is picked again.
        QCOMPARE(parts(w).profile_combo->currentText(), QString("EdgeHD"));
        parts(w).profile_combo->setCurrentText("Redcat");
    }
    if (!between.isEmpty()) QVERIFY(parts(w).status->text() != load_question("Redcat"));
    const QString notes_before = parts(w).user_notes->toPlainText();

    press_load(w);
    if (!asked_again.isEmpty()) {
        QCOMPARE(parts(w).status->text(), load_question(asked_again));
        QCOMPARE(parts(w).user_notes->toPlainText(), notes_before);
        QCOMPARE(w.isVisible(), true);
        return;
    }
    QCOMPARE(parts(w).status->text(), QString("Profile loaded: Redcat"));
    QVERIFY(!is_error(w));
    QCOMPARE(w.input("Focal Length (mm)")->text(), QString("250"));
    QCOMPARE(parts(w).user_notes->toPlainText(), QString());
    if (between == "save")
        QVERIFY(file_bytes(profiles() + "/EdgeHD.json").contains("\"Notes\": \"23:10 guiding lost\""));
}

// Each question about unsaved work stands for three seconds: later, or after an edit, the next
// press asks again.
void TestKeepsWork::second_press_only_within_three_seconds_data() {
    QTest::addColumn<bool>("load");  // else Esc
    QTest::newRow("Esc") << false;
    QTest::newRow("Load") << true;
}

void TestKeepsWork::second_press_only_within_three_seconds() {
    QFETCH(bool, load);
    write_bytes(profiles() + "/Redcat.json", "{\"Focal Length (mm)\": \"250\"}");
    MainWindow w;
    QVERIFY(show_active(&w));
    w.calculate();
    parts(w).user_notes->setPlainText("guiding lost at 01:10");
    parts(w).profile_name->setFocus();
    const std::function<void()> press = [&] {
        if (load)
            press_load(w);
        else
            QTest::keyClick(parts(w).profile_name, Qt::Key_Escape);
    };
    const QString question = load ? load_question("Redcat") : CLOSE_QUESTION;
    press();
    QCOMPARE(parts(w).status->text(), question);
    QTest::qWait(2500);
    QCOMPARE(parts(w).status->text(), question);
    // Past three seconds the status line shows again what it showed, and the next press asks anew.
    QTRY_COMPARE_WITH_TIMEOUT(parts(w).status->text(), QString("Calculated."), 1500);
    QVERIFY(!is_error(w));
    press();
    QVERIFY(w.isVisible());
    QCOMPARE(parts(w).status->text(), question);

    // An edit between the two presses withdraws the question.
    parts(w).user_notes->setPlainText("guiding lost at 01:10, back at 01:14");
    QCOMPARE(parts(w).status->text(), QString("Calculated."));
    press();
    QVERIFY(w.isVisible());
    QCOMPARE(parts(w).user_notes->toPlainText(), QString("guiding lost at 01:10, back at 01:14"));
    press();
    if (load) {
        QCOMPARE(parts(w).status->text(), QString("Profile loaded: Redcat") + " -- figures dimmed until the next Calculate.");
        QCOMPARE(parts(w).user_notes->toPlainText(), QString());
    } else {
        QVERIFY(!w.isVisible());
    }
}

// A link where a profile is saved: the saved profile replaces the link as a plain file, and what the
// link points to is left as it was (or never made, for a link to nothing).
void TestKeepsWork::profile_link_replaced_not_followed_data() {
    QTest::addColumn<QString>("target");  // relative to the home folder
    QTest::addColumn<bool>("listed");
    QTest::newRow("to a file outside the folder") << "elsewhere/telescope.json" << true;
    QTest::newRow("to another profile") << "Documents/Quorvel/profiles/EdgeHD.json" << true;
    QTest::newRow("to nothing") << "elsewhere/never.json" << false;
}

void TestKeepsWork::profile_link_replaced_not_followed() {
    QFETCH(QString, target);
    QFETCH(bool, listed);
    const QByteArray theirs = "{\"Bortle\": \"7\"}";
    QVERIFY(QDir().mkpath(home->path("elsewhere")));
    const QString target_path = home->path(target);
    if (listed) write_bytes(target_path, theirs);
    const QString link = profiles() + "/Redcat.json";
    QVERIFY(QFile::link(target_path, link));
    const QStringList expected_entries = target.contains("EdgeHD") ? QStringList{"EdgeHD.json", "Redcat.json"}
                                                                   : QStringList{"Redcat.json"};

    MainWindow w;
    QCOMPARE(parts(w).profile_combo->findText("Redcat") >= 0, listed);
    if (listed) {
        // Loaded through the link, saved again: no question, and the link gives way to the file.
        parts(w).profile_combo->setCurrentText("Redcat");
        w.load_profile();
        QCOMPARE(parts(w).cmb_bortle->currentText(), QString("7"));
    } else {
        parts(w).profile_name->setText("Redcat");
    }
    parts(w).user_notes->setPlainText("a note");

    // Out of room: nothing changes, the link included, and no temporary file is left.
    {
        testsupport::FileSizeLimit limit(256);
        if (limit.isActive()) {
            w.save_profile();
            QCOMPARE(parts(w).status->text(), QString("Save error: File too large"));
        }
    }
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target_path);
    QCOMPARE(entries(profiles()), expected_entries);

    w.save_profile();
    QCOMPARE(parts(w).status->text(), QString("Profile saved: Redcat"));
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(link).isFile());
    QCOMPARE(file_bytes(link), profile_bytes(w._gather_inputs(), "a note"));
    if (listed) {
        QCOMPARE(file_bytes(target_path), theirs);
    } else {
        QVERIFY(!QFileInfo::exists(target_path));
        QCOMPARE(entries(home->path("elsewhere")), QStringList());
    }
    QCOMPARE(entries(profiles()), expected_entries);
}

// Links among the results are names taken like any other: the results go to the next free name,
// and neither the links nor what they point to change.
void TestKeepsWork::results_beside_links() {
    QVERIFY(QDir().mkpath(results()));
    QVERIFY(QDir().mkpath(home->path("elsewhere")));
    write_bytes(home->path("elsewhere/log.txt"), "their log");
    QVERIFY(QFile::link(home->path("elsewhere/log.txt"), results() + "/night.txt"));
    QVERIFY(QFile::link(home->path("elsewhere/none.txt"), results() + "/night-2.txt"));
    MainWindow w;
    parts(w).result_name->setText("night");
    w.save_results();
    QCOMPARE(parts(w).status->text(), "Results saved: " + QDir::toNativeSeparators(results() + "/night-3.txt"));
    QVERIFY(QFileInfo(results() + "/night-3.txt").isFile() && !QFileInfo(results() + "/night-3.txt").isSymLink());
    QCOMPARE(file_bytes(home->path("elsewhere/log.txt")), QByteArray("their log"));
    QVERIFY(QFileInfo(results() + "/night.txt").isSymLink());
    QVERIFY(QFileInfo(results() + "/night-2.txt").isSymLink());
    QCOMPARE(entries(home->path("elsewhere")), QStringList{"log.txt"});
}

QTEST_MAIN(TestKeepsWork)
#include "test_pelcora_keeps_work.moc"
