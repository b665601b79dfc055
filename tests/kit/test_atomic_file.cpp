// The kit's writer and reader. A save touches only what it made: every file of the user's beside it
// stays byte for byte, whatever its name, and of the temporary files that killed saves left it
// removes only its own target's, of this user's, that no process holds. A read never waits: a FIFO
// in a file's place is refused at once, and a passing failure says so.

#include "io/atomic_file.h"

#include "support/file_limits.h"
#include "support/temp_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A user other than the one running the test.
constexpr uid_t ANOTHER_USER = 12345;

bool put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray bytes_of(const QString& path) {
    const kit::Result<QByteArray> bytes = kit::io::read_whole(path);
    return bytes ? *bytes : QByteArray("<unreadable>");
}

// Every name in `dir`, hidden ones too, sorted.
QStringList names_in(const QString& dir) {
    QStringList all = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    all.sort();
    return all;
}

// The names of temporary files of saves of `file_name` in `dir`: exactly of their form.
QStringList temporaries_of(const QString& dir, const QString& file_name) {
    const QRegularExpression form('^' + QRegularExpression::escape('.' + file_name + ".quorvel-") + "[A-Za-z0-9]{6}$");
    return names_in(dir).filter(form);
}

// Names a person or another program gives files, every kind of them seen removed by saves before:
// a name, "." and six letters or digits of two kinds (as QSaveFile's temporary files are named);
// and names near the suite's own temporary names that are not quite them.
const QStringList USERS_NAMES = {
    // Beside profiles, results, the settings and in the autostart folder, as the users had them.
    "P1.json.Backup", "P1.json.AbC123", "Night.Backup", "M31.Draft1", "taxes.Report", "vacation.Photos",
    "unrelated.json.Copy22", "run.Final2", "thesis.Chapt1", "vondrel_config.json.OldOne", "mynotes.Draft1",
    "foo.Backup",
    // Of the same kind, named after the file saved.
    "P2.json.cebJBd", "P2.json.x7Yq2Z", "P2.json.BACKUP", "P2.json.backup", "notes.202612",
    // Near the suite's own: not hidden, another mark, another letter case of the file, a word, one
    // letter short or over, a character that is no letter or digit, something after it.
    "P2.json.quorvel-Ab12Cd", ".P2.json.Quorvel-Ab12Cd", ".p2.json.quorvel-Ab12Cd", ".P2.jsonquorvel-Ab12Cd",
    ".P2.json.quorvel-", ".P2.json.quorvel-Ab12C", ".P2.json.quorvel-Ab12Cd7", ".P2.json.quorvel-Ab_2Cd",
    ".P2.json.quorvel-Ab12Cd.txt", ".P2.json.quorvel-Ab12Cd~", "..P2.json.quorvel-Ab12Cd", ".P2.json.quorvel--Ab12Cd",
};

// Puts each of USERS_NAMES into `dir`, each holding its own name and a line more.
void put_users_files(const QString& dir) {
    for (const QString& name : USERS_NAMES) QVERIFY(put(dir + '/' + name, name.toUtf8() + "\nthe user's own\n"));
}

void users_files_are_as_they_were(const QString& dir) {
    for (const QString& name : USERS_NAMES)
        QCOMPARE(bytes_of(dir + '/' + name), name.toUtf8() + "\nthe user's own\n");
}

// Saves through the unnamed temporary file where the file system allows it, or always through a
// named one, for the life of this object.
struct TemporaryKind {
    explicit TemporaryKind(bool named) { kit::io::allow_unnamed_temporaries(!named); }
    ~TemporaryKind() { kit::io::allow_unnamed_temporaries(true); }
};

}  // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
private slots:
    void a_save_keeps_every_file_it_did_not_make_data();
    void a_save_keeps_every_file_it_did_not_make();
    void a_killed_saves_temporary_goes_with_the_next_save_of_its_file();
    void the_clean_up_never_takes_another_users_file();
    void the_clean_up_never_takes_a_held_file();
    void the_clean_up_never_takes_what_is_no_plain_file();
    void a_save_keeps_the_files_permissions_data();
    void a_save_keeps_the_files_permissions();
    void links_are_followed_or_replaced();
    void nothing_but_a_file_is_replaced();
    void names_leave_room_for_the_temporary_name();
    void a_read_never_waits_for_a_fifo();
    void passing_failures_are_told();
    void failures_in_plain_words();
};

void TestAtomicFile::a_save_keeps_every_file_it_did_not_make_data() {
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("no_follow");
    QTest::newRow("unnamed temporary file") << false << false;
    QTest::newRow("unnamed, a link replaced") << false << true;
    QTest::newRow("named temporary file") << true << false;
    QTest::newRow("named, a link replaced") << true << true;
}

void TestAtomicFile::a_save_keeps_every_file_it_did_not_make() {
    QFETCH(bool, named);
    QFETCH(bool, no_follow);
    const TemporaryKind kind(named);
    testsupport::TempHome home;
    const QString dir = home.path("profiles");
    QVERIFY(QDir().mkpath(dir));
    put_users_files(dir);
    // A temporary file that a killed save of another file left: that file's next save takes it.
    const QString others = kit::io::temporary_name("P1.json", "Kil1ed");
    QVERIFY(put(dir + '/' + others, "half of P1"));
    const QStringList before = names_in(dir);
    const auto save = no_follow ? &kit::io::write_atomic_no_follow : &kit::io::write_atomic;
    for (const QByteArray& bytes : {QByteArray("{\"first\": 1}"), QByteArray("{\"second\": 22}")}) {
        const kit::Result<> saved = save(dir + "/P2.json", bytes);
        QVERIFY2(saved, qPrintable(saved.error()));
        QCOMPARE(bytes_of(dir + "/P2.json"), bytes);
        QStringList after = before + QStringList{"P2.json"};
        after.sort();
        QCOMPARE(names_in(dir), after);
        users_files_are_as_they_were(dir);
        QCOMPARE(bytes_of(dir + '/' + others), QByteArray("half of P1"));
    }
}

void TestAtomicFile::a_killed_saves_temporary_goes_with_the_next_save_of_its_file() {
    testsupport::TempHome home;
    const QString dir = home.path("profiles");
    QVERIFY(QDir().mkpath(dir));
    put_users_files(dir);
    QVERIFY(kit::io::write_atomic(dir + "/P1.json", "{}"));
    QVERIFY(kit::io::write_atomic(dir + "/P2.json", "{}"));
    // Left by killed saves of each, at any point of their writing.
    const QString p1 = kit::io::temporary_name("P1.json", "x7Yq2Z");
    const QString p2 = kit::io::temporary_name("P2.json", "cebJBd");
    const QString p2_empty = kit::io::temporary_name("P2.json", "000000");
    QVERIFY(put(dir + '/' + p1, "{\"ha"));
    QVERIFY(put(dir + '/' + p2, "{\"half"));
    QVERIFY(put(dir + '/' + p2_empty, ""));
    QVERIFY(kit::io::write_atomic_no_follow(dir + "/P2.json", "{\"p\": 2}"));
    QCOMPARE(temporaries_of(dir, "P2.json"), QStringList());
    QCOMPARE(temporaries_of(dir, "P1.json"), QStringList{p1});
    QVERIFY(kit::io::write_atomic(dir + "/P1.json", "{\"p\": 1}"));
    QCOMPARE(temporaries_of(dir, "P1.json"), QStringList());
    users_files_are_as_they_were(dir);
    QCOMPARE(bytes_of(dir + "/P1.json"), QByteArray("{\"p\": 1}"));
    QCOMPARE(bytes_of(dir + "/P2.json"), QByteArray("{\"p\": 2}"));
}

// A temporary name of the suite's form on a file of another user's (in a shared folder, or one
// that root saved into) is that user's: it stays. The same name on a file of this user's goes.
void TestAtomicFile::the_clean_up_never_takes_another_users_file() {
    testsupport::TempHome home;
    const QString dir = home.path("autostart");
    QVERIFY(QDir().mkpath(dir));
    const QString theirs = dir + '/' + kit::io::temporary_name("vondrel.desktop", "Th31rs");
    const QString mine = dir + '/' + kit::io::temporary_name("vondrel.desktop", "M1ne00");
    QVERIFY(put(theirs, "another user's"));
    QVERIFY(put(mine, "a killed save's"));
    if (::chown(QFile::encodeName(theirs).constData(), ANOTHER_USER, ANOTHER_USER) != 0)
        QSKIP("no right to give a file to another user (root has it, as in CI)");
    QVERIFY(kit::io::write_atomic(dir + "/vondrel.desktop", "[Desktop Entry]\n"));
    QVERIFY(!QFileInfo::exists(mine));
    QCOMPARE(bytes_of(theirs), QByteArray("another user's"));
    QCOMPARE(QFileInfo(theirs).ownerId(), ANOTHER_USER);
    QVERIFY(kit::io::write_atomic_no_follow(dir + "/vondrel.desktop", "[Desktop Entry]\n"));
    QCOMPARE(bytes_of(theirs), QByteArray("another user's"));
}

void TestAtomicFile::the_clean_up_never_takes_a_held_file() {
    testsupport::TempHome home;
    const QString dir = home.path("results");
    QVERIFY(QDir().mkpath(dir));
    const QString held_path = dir + '/' + kit::io::temporary_name("run.csv", "hEld9Z");
    QFile held(held_path);
    QVERIFY(held.open(QIODevice::WriteOnly));
    QVERIFY(held.write("a save under way") > 0);
    QVERIFY(held.flush());
    QVERIFY(kit::io::write_atomic(dir + "/run.csv", "a,b\r\n"));
    QCOMPARE(bytes_of(held_path), QByteArray("a save under way"));
    // Let go, it goes with the next save.
    held.close();
    QVERIFY(kit::io::write_atomic(dir + "/run.csv", "a,b\r\n"));
    QVERIFY(!QFileInfo::exists(held_path));
    QCOMPARE(names_in(dir), QStringList{"run.csv"});
}

void TestAtomicFile::the_clean_up_never_takes_what_is_no_plain_file() {
    testsupport::TempHome home;
    const QString dir = home.path("vondrel");
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(put(dir + "/notes.txt", "the user's notes"));
    const QString folder = dir + '/' + kit::io::temporary_name("c.json", "F0lder");
    const QString link = dir + '/' + kit::io::temporary_name("c.json", "L1nk00");
    const QString hard = dir + '/' + kit::io::temporary_name("c.json", "H4rd00");
    const QString fifo = dir + '/' + kit::io::temporary_name("c.json", "F1f000");
    QVERIFY(QDir().mkpath(folder + "/inside"));
    QVERIFY(QFile::link(dir + "/notes.txt", link));
    QVERIFY(::link(QFile::encodeName(dir + "/notes.txt").constData(), QFile::encodeName(hard).constData()) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(kit::io::write_atomic(dir + "/c.json", "{}"));
    QVERIFY(QFileInfo(folder + "/inside").isDir());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(bytes_of(hard), QByteArray("the user's notes"));
    QCOMPARE(QFileInfo(fifo).isFile(), false);
    QVERIFY(QFileInfo(fifo).exists());
    QCOMPARE(bytes_of(dir + "/notes.txt"), QByteArray("the user's notes"));
}

void TestAtomicFile::a_save_keeps_the_files_permissions_data() {
    QTest::addColumn<bool>("named");
    QTest::newRow("unnamed") << false;
    QTest::newRow("named") << true;
}

void TestAtomicFile::a_save_keeps_the_files_permissions() {
    QFETCH(bool, named);
    const TemporaryKind kind(named);
    testsupport::TempHome home;
    const QString path = home.path("f.json");
    QVERIFY(kit::io::write_atomic(path, "old"));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY(kit::io::write_atomic(path, "new"));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 0777), 0640);
    QCOMPARE(bytes_of(path), QByteArray("new"));
    // A new file gets what a new file gets: 0666 less the umask.
    const mode_t umask = ::umask(022);
    ::umask(umask);
    QVERIFY(kit::io::write_atomic(home.path("g.json"), "new"));
    QVERIFY(::stat(QFile::encodeName(home.path("g.json")).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 0777), int(0666 & ~umask));
}

// write_atomic replaces the file at the end of a chain of links, in its own folder, and the links
// stay; write_atomic_no_follow replaces the link itself.
void TestAtomicFile::links_are_followed_or_replaced() {
    testsupport::TempHome home;
    const QString dotfiles = home.path("dotfiles");
    const QString config = home.path("config");
    QVERIFY(QDir().mkpath(dotfiles) && QDir().mkpath(config));
    QVERIFY(put(dotfiles + "/real.json", "old"));
    put_users_files(dotfiles);
    // A relative link to a relative link.
    QVERIFY(::symlink("../dotfiles/real.json", QFile::encodeName(config + "/middle.json").constData()) == 0);
    QVERIFY(::symlink("middle.json", QFile::encodeName(config + "/c.json").constData()) == 0);
    QVERIFY(kit::io::write_atomic(config + "/c.json", "new"));
    QCOMPARE(bytes_of(dotfiles + "/real.json"), QByteArray("new"));
    QVERIFY(QFileInfo(config + "/c.json").isSymLink());
    QVERIFY(QFileInfo(config + "/middle.json").isSymLink());
    QCOMPARE(names_in(config), (QStringList{"c.json", "middle.json"}));
    users_files_are_as_they_were(dotfiles);
    QCOMPARE(temporaries_of(dotfiles, "real.json"), QStringList());

    QVERIFY(kit::io::write_atomic_no_follow(config + "/c.json", "own"));
    QVERIFY(!QFileInfo(config + "/c.json").isSymLink());
    QCOMPARE(bytes_of(config + "/c.json"), QByteArray("own"));
    QCOMPARE(bytes_of(dotfiles + "/real.json"), QByteArray("new"));

    // A loop of links is no file to write.
    QVERIFY(::symlink("loop-b", QFile::encodeName(config + "/loop-a").constData()) == 0);
    QVERIFY(::symlink("loop-a", QFile::encodeName(config + "/loop-b").constData()) == 0);
    const kit::Result<> loop = kit::io::write_atomic(config + "/loop-a", "x");
    QVERIFY(!loop);
    QCOMPARE(loop.error_code(), ELOOP);
}

void TestAtomicFile::nothing_but_a_file_is_replaced() {
    testsupport::TempHome home;
    QVERIFY(QDir().mkpath(home.path("d.json/inside")));
    const kit::Result<> folder = kit::io::write_atomic_no_follow(home.path("d.json"), "{}");
    QVERIFY(!folder);
    QCOMPARE(folder.error_code(), EISDIR);
    QVERIFY(QFileInfo(home.path("d.json/inside")).isDir());
    QVERIFY(::mkfifo(QFile::encodeName(home.path("f.json")).constData(), 0600) == 0);
    const kit::Result<> fifo = kit::io::write_atomic(home.path("f.json"), "{}");
    QVERIFY(!fifo);
    QCOMPARE(fifo.error_code(), kit::io::NOT_A_REGULAR_FILE);
    QVERIFY(QFileInfo::exists(home.path("f.json")) && !QFileInfo(home.path("f.json")).isFile());
    QCOMPARE(names_in(home.home()).filter(".quorvel-"), QStringList());
}

// The temporary name is the file's name and 16 bytes more, and a name has at most 255 bytes.
void TestAtomicFile::names_leave_room_for_the_temporary_name() {
    testsupport::TempHome home;
    QCOMPARE(kit::io::temporary_name("P1.json", "Ab12Cd"), QStringLiteral(".P1.json.quorvel-Ab12Cd"));
    QVERIFY(kit::io::name_fits_atomic_write(home.path(QString(239, 'x'))));
    QVERIFY(!kit::io::name_fits_atomic_write(home.path(QString(240, 'x'))));
    for (bool named : {false, true}) {
        const TemporaryKind kind(named);
        QVERIFY(kit::io::write_atomic(home.path(QString(239, 'x')), "fits"));
        QVERIFY(kit::io::write_atomic(home.path(QString(239, 'x')), "fits again"));
        const kit::Result<> over = kit::io::write_atomic(home.path(QString(240, 'x')), "no");
        QVERIFY(!over);
        QCOMPARE(over.error(), QStringLiteral("name too long"));
    }
}

void TestAtomicFile::a_read_never_waits_for_a_fifo() {
    testsupport::TempHome home;
    const QString fifo = home.path("A.json");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // Should the read wait for a writer after all, one comes after five seconds, and the test fails.
    testsupport::LateFifoWriter writer(fifo, 5000);
    QElapsedTimer clock;
    clock.start();
    const kit::Result<QByteArray> read = kit::io::read_whole(fifo, kit::io::MAX_OWN_FILE_BYTES);
    const qint64 took = clock.elapsed();
    writer.stop();
    QVERIFY(!read);
    QCOMPARE(read.error_code(), kit::io::NOT_A_REGULAR_FILE);
    QVERIFY2(took < 4000, qPrintable(QString::number(took)));
    // A folder is no file either.
    const kit::Result<QByteArray> folder = kit::io::read_whole(home.home());
    QVERIFY(!folder);
    QCOMPARE(folder.error_code(), kit::io::NOT_A_REGULAR_FILE);
    QCOMPARE(kit::io::failure_words(folder.failure()), QStringLiteral("something that is no plain file stands in its place"));
    // A file is read whole, or refused past its bound.
    QVERIFY(put(home.path("B.json"), "{\"b\": 1}"));
    QCOMPARE(kit::io::read_whole(home.path("B.json"), 8).value_or("<failed>"), QByteArray("{\"b\": 1}"));
    QVERIFY(!kit::io::read_whole(home.path("B.json"), 7));
    const kit::Result<QByteArray> missing = kit::io::read_whole(home.path("C.json"));
    QCOMPARE(missing.error_code(), ENOENT);
    QCOMPARE(missing.error(), QString::fromLocal8Bit(std::strerror(ENOENT)));
}

void TestAtomicFile::passing_failures_are_told() {
    for (int code : {EMFILE, ENFILE, ENOMEM, EINTR, EAGAIN, EIO}) QVERIFY(kit::io::is_passing_failure(code));
    for (int code : {0, ENOENT, EACCES, EPERM, ENOSPC, EISDIR, ELOOP, kit::io::NOT_A_REGULAR_FILE})
        QVERIFY(!kit::io::is_passing_failure(code));
    testsupport::TempHome home;
    QVERIFY(put(home.path("s.json"), "{}"));
    kit::Result<QByteArray> read = QByteArray();
    kit::Result<> written;
    {
        testsupport::OpenFileLimit limit(10);
        QVERIFY(limit.isActive());
        read = kit::io::read_whole(home.path("s.json"));
        written = kit::io::write_atomic(home.path("s.json"), "[]");
    }
    QVERIFY(!read);
    QCOMPARE(read.error_code(), EMFILE);
    QCOMPARE(kit::io::failure_words(read.failure()), QStringLiteral("too many open files"));
    QVERIFY(!written);
    QCOMPARE(written.error_code(), EMFILE);
    QCOMPARE(bytes_of(home.path("s.json")), QByteArray("{}"));
}

void TestAtomicFile::failures_in_plain_words() {
    const std::map<int, QString> words = {
        {ENOSPC, "the disk is full"},
        {EDQUOT, "the disk quota is used up"},
        {EFBIG, "the file would be larger than the system allows"},
        {EACCES, "no permission"},
        {EROFS, "the disk is read-only"},
        {EIO, "the disk reported an error"},
        {ENFILE, "too many open files"},
        {ENOMEM, "not enough memory"},
    };
    for (const auto& [code, text] : words) QCOMPARE(kit::io::failure_words(kit::Error{"library words", code}), text);
    // Without words of ours, the failure's own.
    QCOMPARE(kit::io::failure_words(kit::Error{"settings too large (over 1 MiB)"}), QStringLiteral("settings too large (over 1 MiB)"));
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "test_atomic_file.moc"
