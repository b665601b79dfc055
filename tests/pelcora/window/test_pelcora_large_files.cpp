// Large profiles and notes in the planner window: a profile is saved only when it can be loaded
// again, and neither a profile of a great many members nor session notes of one endless word keep
// the window waiting.

#include "main_window.h"
#include "planner_parts.h"
#include "planner_window_test.h"
#include "profiles.h"
#include "text_edit.h"

#include "io/atomic_file.h"
#include "support/pelcora/initial_form.h"
#include "support/time_bounds.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QtTest>

#include <ctime>

#include <sys/resource.h>

using namespace pelcora;
using testfixture::file_bytes;
using testfixture::parts;

namespace {

// The longest a window may take over a file or a text it accepts.
const qint64 WAIT_BOUND_MS = testsupport::wait_bound_ms(1000);

QString ms_text(qint64 ms) { return QStringLiteral("%1 ms").arg(ms); }

// What long notes may cost the window: the bound above in the shipped build, where 1 MiB in one
// paragraph takes 0.2-0.4 s. With the sanitizers every large allocation of Qt's layout costs
// several times more: up to 1.6 s was measured there with the whole suite running.
#ifdef __SANITIZE_ADDRESS__
constexpr qint64 NOTES_BOUND_MS = 3 * WAIT_BOUND_MS;
#else
constexpr qint64 NOTES_BOUND_MS = WAIT_BOUND_MS;
#endif

#ifndef __SANITIZE_ADDRESS__  // the sanitizer keeps memory its own way: not counted there
// The pages of memory this process has touched for the first time.
long first_touches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}
#endif

}  // namespace

// An edit: at `at` (-1: the end), `remove` characters go and `insert` comes in.
struct NotesEdit {
    int at;
    int remove;
    QString insert;
};

Q_DECLARE_METATYPE(NotesEdit)

class TestPelcoraLargeFiles : public testfixture::PlannerWindowTest {
    Q_OBJECT
private slots:
    void initTestCase() { install_planner(); }
    void init() {
        home = std::make_unique<testsupport::TempHome>();
        QVERIFY(QDir().mkpath(profiles()));
    }
    void cleanup() { home.reset(); }

    void profile_saved_only_when_it_loads_again_data();
    void profile_saved_only_when_it_loads_again();
    void profile_at_the_bound_saves_and_loads();
    void profile_of_many_members_loads_at_once();
    void long_notes_show_at_once_data();
    void long_notes_show_at_once();
    void notes_wrap_as_before_data();
    void notes_wrap_as_before();
    void wrap_mode_follows_edits_data();
    void wrap_mode_follows_edits();
    void typing_in_long_notes_is_flat();
};

void TestPelcoraLargeFiles::profile_saved_only_when_it_loads_again_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("too_long");
    // 414 KB of Cyrillic notes take six bytes a letter as saved: 2.5 MB.
    QTest::newRow("cyrillic notes") << QString() << QString(207000, QChar(0x0416)) << "notes";
    QTest::newRow("ascii notes") << QString() << QString(1100000, u'n') << "notes";
    // Every field long, in letters above U+FFFF (twelve bytes each as saved), one as long as a line
    // edit takes.
    QTest::newRow("fields") << "Sensor Width (mm)" << QString::fromUcs4(std::u32string(16383, U'\U0001F52D').data(), 16383)
                            << "Sensor Width (mm)";
}

void TestPelcoraLargeFiles::profile_saved_only_when_it_loads_again() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, too_long);
    MainWindow w;
    parts(w).profile_name->setText("Night");
    parts(w).user_notes->setPlainText("clear");
    w.save_profile();
    const QByteArray old = file_bytes(profiles() + "/Night.json");
    QVERIFY(!old.isEmpty());

    if (field.isEmpty()) {
        parts(w).user_notes->setPlainText(text);
    } else {
        for (const auto& [key, value] : w._gather_inputs())
            if (kit::NVLineEdit* edit = w.input(key)) edit->setText(text.left(30000));
        w.input(field)->setText(text);
        QCOMPARE(w.input(field)->text(), text);
    }
    const qsizetype would_take = profile_bytes(w._gather_inputs(), parts(w).user_notes->toPlainText().trimmed()).size();
    QVERIFY(would_take > kit::io::MAX_OWN_FILE_BYTES);
    w.save_profile();
    QCOMPARE(parts(w).status->text(),
             QStringLiteral("Save error: %1 too long (the profile would take %2 bytes, over 1 MiB)").arg(too_long).arg(would_take));
    QVERIFY(!parts(w).status->styleSheet().contains("color:#ff2b2b;"));
    QCOMPARE(file_bytes(profiles() + "/Night.json"), old);
    QCOMPARE(QDir(profiles()).entryList(QDir::Files | QDir::Hidden), QStringList{"Night.json"});
}

// A profile of exactly 1 MiB as saved is written and loads back whole; one character more is not
// written at all.
void TestPelcoraLargeFiles::profile_at_the_bound_saves_and_loads() {
    MainWindow w;
    const qsizetype room = kit::io::MAX_OWN_FILE_BYTES - profile_bytes(w._gather_inputs(), QString()).size();
    const QString notes = QString(room / 6, QChar(0x00e9)) + QString(room % 6, u'x');
    QCOMPARE(kit::json::quote(notes.toStdString()).size() - 2, size_t(room));
    parts(w).user_notes->setPlainText(notes);
    parts(w).profile_name->setText("Edge");
    w.save_profile();
    QCOMPARE(parts(w).status->text(), QString("Profile saved: Edge"));
    QCOMPARE(file_bytes(profiles() + "/Edge.json").size(), kit::io::MAX_OWN_FILE_BYTES);
    parts(w).user_notes->clear();
    // The first press asks over the cleared notes; the second loads.
    w.load_profile();
    w.load_profile();
    QCOMPARE(parts(w).status->text(), QString("Profile loaded: Edge"));
    QCOMPARE(parts(w).user_notes->toPlainText(), notes);

    parts(w).user_notes->setPlainText(notes + u'x');
    parts(w).profile_name->setText("Over");
    w.save_profile();
    QVERIFY(parts(w).status->text().startsWith("Save error: notes too long ("));
    QVERIFY(!QFile::exists(profiles() + "/Over.json"));
}

// 1 MiB of small members besides the profile's own: the fields fill without the window waiting.
void TestPelcoraLargeFiles::profile_of_many_members_loads_at_once() {
    QByteArray text = "{\"Focal Length (mm)\": \"1200\", \"Notes\": \"dark site\"";
    int members = 0;
    while (text.size() < kit::io::MAX_OWN_FILE_BYTES - 16) text += ",\"m" + QByteArray::number(members++) + "\":\"\"";
    text += "}";
    QVERIFY(members > 80000);
    QVERIFY(kit::io::write_atomic(profiles() + "/Many.json", text));
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(parts(w).profile_combo->currentText(), QString("Many"));
    testsupport::CpuTimer timer;
    w.load_profile();
    QCoreApplication::processEvents();
    const qint64 ms = timer.elapsed();
    QCOMPARE(parts(w).status->text(), QString("Profile loaded: Many"));
    QCOMPARE(w.input("Focal Length (mm)")->text(), QString("1200"));
    QCOMPARE(parts(w).user_notes->toPlainText(), QString("dark site"));
    // It took 51 s when each member was looked up among all before it.
    QVERIFY2(ms < WAIT_BOUND_MS, qPrintable(ms_text(ms)));
}

void TestPelcoraLargeFiles::long_notes_show_at_once_data() {
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("how");
    const qsizetype mib = (1 << 20) - 1024;
    const QString word(mib, u'w');
    QString words;
    while (words.size() < mib) words += QStringLiteral("seeing poor, dew at 23:00 ");
    const QString mixed = QStringLiteral("Seeing poor, dew at 23:00. Key: ") + QString(mib, u'k') + QStringLiteral(" -- then clouds.");
    // One paragraph each, as long as a profile holds: before, an endless word took over five minutes
    // typed or loaded, and a second even where no word was around it.
    QTest::newRow("100,000 letters typed") << QString(100000, u'w') << "set";
    QTest::newRow("endless word loaded") << word << "load";
    QTest::newRow("endless word pasted") << word << "paste";
    QTest::newRow("endless word among words loaded") << mixed << "load";
    QTest::newRow("endless word among words pasted") << mixed << "paste";
    QTest::newRow("words loaded") << words << "load";
    QTest::newRow("words pasted") << words << "paste";
}

// Session notes of one long paragraph, as long as a profile holds, show wrapped within the field
// without the window waiting, whether loaded from a profile or pasted, and the caret still goes to
// their end.
void TestPelcoraLargeFiles::long_notes_show_at_once() {
    QFETCH(QString, notes);
    QFETCH(QString, how);
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    NVTextEdit* field = parts(w).user_notes;
    if (how == "load") {
        kit::json::Value profile = kit::json::Value::object();
        profile["Notes"] = notes.toStdString();
        QVERIFY(kit::io::write_atomic(profiles() + "/Long.json", QByteArray::fromStdString(kit::json::write(profile, 4))));
        w._refresh_profiles();
        parts(w).profile_combo->setCurrentText("Long");
    }
    if (how == "paste") {
        QGuiApplication::clipboard()->setText(notes);
        field->setFocus();
    }
    QCoreApplication::processEvents();
    const qint64 start = testsupport::thread_cpu_ms();
    if (how == "load") w.load_profile();
    else if (how == "paste") field->paste();
    else field->setPlainText(notes);
    QCoreApplication::processEvents();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    const qint64 ms = testsupport::thread_cpu_ms() - start;
    QCOMPARE(field->toPlainText(), notes);
    // Wrapped within the field: many lines, none wider than the viewport.
    const QTextLayout* layout = field->document()->firstBlock().layout();
    QVERIFY(layout->lineCount() > 10);
    for (int i = 0; i < layout->lineCount(); i += layout->lineCount() / 10)
        QVERIFY(layout->lineAt(i).naturalTextWidth() <= field->viewport()->width());
    QVERIFY(field->_caret->isVisible());
    QVERIFY(field->viewport()->rect().intersects(field->_caret->geometry()));
    QVERIFY2(ms < NOTES_BOUND_MS, qPrintable(ms_text(ms)));
    // A letter typed at its end costs no more.
    const qint64 typed = testsupport::thread_cpu_ms();
    QTest::keyClick(field, Qt::Key_X);
    QCoreApplication::processEvents();
    const qint64 typed_ms = testsupport::thread_cpu_ms() - typed;
    QCOMPARE(field->toPlainText(), notes + u'x');
    QVERIFY2(typed_ms < NOTES_BOUND_MS, qPrintable(ms_text(typed_ms)));
}

void TestPelcoraLargeFiles::notes_wrap_as_before_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("one long word") << QString(30000, u'w');
    QTest::newRow("long words in lines") << QString(15000, u'w') + u'\n' + QString(15000, u'v');
    QTest::newRow("a long word and a short one") << QString(30000, u'w') + QStringLiteral(" end");
    QTest::newRow("words") << QStringLiteral("seeing poor, dew at 23:00 ").repeated(1200);
    // A word as long as a few lines among many ordinary ones is no endless word.
    QTest::newRow("words around a long word") << QStringLiteral("seeing poor, dew at 23:00 ").repeated(500) + QString(900, u'u')
                                                  + QStringLiteral(" seeing poor, dew at 23:00").repeated(500);
}

// The notes wrap line for line where a plain text field of the same size wraps them.
void TestPelcoraLargeFiles::notes_wrap_as_before() {
    QFETCH(QString, text);
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    NVTextEdit* notes = parts(w).user_notes;
    QTextEdit plain;
    plain.setFont(notes->font());
    plain.setFrameStyle(notes->frameStyle());
    plain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    plain.resize(notes->size());
    plain.show();
    plain.setLineWrapMode(QTextEdit::FixedPixelWidth);
    plain.setLineWrapColumnOrWidth(notes->viewport()->width());
    notes->setLineWrapMode(QTextEdit::FixedPixelWidth);
    notes->setLineWrapColumnOrWidth(notes->viewport()->width());
    plain.setPlainText(text);
    notes->setPlainText(text);
    QCoreApplication::processEvents();
    const auto line_starts = [](QTextEdit* edit) {
        // Large texts are laid out a piece at a time: all of it first.
        (void)edit->document()->pageCount();
        QList<int> starts;
        for (QTextBlock b = edit->document()->firstBlock(); b.isValid(); b = b.next())
            for (int i = 0; i < b.layout()->lineCount(); ++i) starts << b.position() + b.layout()->lineAt(i).textStart();
        return starts;
    };
    const QList<int> expected = line_starts(&plain);
    QVERIFY(expected.size() > 3);
    QCOMPARE(line_starts(notes), expected);
}

void TestPelcoraLargeFiles::wrap_mode_follows_edits_data() {
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QList<NotesEdit>>("edits");
    const QString words = QStringLiteral("seeing poor, dew at 23:00 ").repeated(1000);
    const int middle = 13000 + 3;  // inside a word
    QTest::newRow("endless word typed at the end, then cut to two")
        << words << QList<NotesEdit>{{-1, 0, QString(1200, u'w')}, {-1, 0, QStringLiteral("w")}, {-600, 0, QStringLiteral(" ")}};
    QTest::newRow("a word grows endless in the middle, then goes")
        << words << QList<NotesEdit>{{middle, 0, QString(700, u'm')}, {middle, 0, QString(700, u'm')}, {middle, 1400, QString()}};
    QTest::newRow("endless word typed letter by letter")
        << words << QList<NotesEdit>{{-1, 0, QString(995, u'k')}, {-1, 0, QStringLiteral("kkkk")}, {-1, 0, QStringLiteral("kkkk")}};
    QTest::newRow("two words joined into one")
        << words + QString(600, u'a') + u' ' + QString(600, u'b') << QList<NotesEdit>{{-601, 1, QString()}, {-601, 0, QStringLiteral("-")}};
    // Short notes hold a long word without wrapping anywhere; once they grow long, it counts.
    QTest::newRow("short notes grow long far from their long word")
        << QString(5000, u'w') + QStringLiteral(" seeing poor, dew at 23:00").repeated(500)
        << QList<NotesEdit>{{-1, 0, QStringLiteral(" seeing poor, dew at 23:00").repeated(300)}, {0, 5000, QString()}};
}

// After every edit the notes wrap anywhere exactly when they hold an endless word, however the edit
// came and wherever that word lies.
void TestPelcoraLargeFiles::wrap_mode_follows_edits() {
    QFETCH(QString, notes);
    QFETCH(QList<NotesEdit>, edits);
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    NVTextEdit* field = parts(w).user_notes;
    field->setPlainText(notes);
    for (const NotesEdit& edit : edits) {
        QTextCursor cursor(field->document());
        const int end = field->document()->characterCount() - 1;
        cursor.setPosition(edit.at < 0 ? end + 1 + edit.at : edit.at);
        cursor.setPosition(cursor.position() + edit.remove, QTextCursor::KeepAnchor);
        cursor.insertText(edit.insert);
        const bool endless = NVTextEdit::has_endless_word(field->toPlainText(), 20000);
        QCOMPARE(field->wordWrapMode(), endless ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
}

// Letters typed at the end of 1 MiB of notes cost what they cost in short notes: in lines, no
// pass over all of the notes (before, each letter took some 20 ms of them); in one paragraph Qt
// lays out the paragraph again, but no longer in memory new to the program (35 MB a letter).
void TestPelcoraLargeFiles::typing_in_long_notes_is_flat() {
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    NVTextEdit* field = parts(w).user_notes;
    const QString sentence = QStringLiteral("Seeing poor, dew at 23:00, guiding drifts east; ");
    QString lines;
    while (lines.size() < (1 << 20)) lines += sentence + sentence + u'\n';
    field->setPlainText(lines);
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    const testsupport::CpuTimer timer;
    QTest::keyClicks(field, QStringLiteral("clouds at 01:00"));
    QCoreApplication::processEvents();
    const qint64 ms = timer.elapsed();
    QVERIFY(field->toPlainText().endsWith(QStringLiteral("\nclouds at 01:00")));
    QVERIFY2(ms < testsupport::wait_bound_ms(100), qPrintable(ms_text(ms)));

#ifndef __SANITIZE_ADDRESS__  // the sanitizer keeps memory its own way
    field->setPlainText(QString(lines).replace(u'\n', u' '));
    field->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    QTest::keyClick(field, Qt::Key_X);  // the first layout after the text came in may take memory
    QCoreApplication::processEvents();
    const long touched = first_touches();
    QTest::keyClicks(field, QStringLiteral("clouds"));
    QCoreApplication::processEvents();
    const long pages = first_touches() - touched;
    QVERIFY(field->toPlainText().endsWith(QStringLiteral("xclouds")));
    QVERIFY2(pages < 2000, qPrintable(QStringLiteral("%1 pages").arg(pages)));
#endif
}

QTEST_MAIN(TestPelcoraLargeFiles)
#include "test_pelcora_large_files.moc"
