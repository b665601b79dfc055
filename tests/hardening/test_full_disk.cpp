// Saves that run out of room: vondrel's settings file, a pelcora profile, a pelcora result file and
// vondrel's autostart entry, each saved through the program's own saving code, must report the
// failure and leave the old file exactly as it was, also when the save is far smaller than any write
// buffer, also when the room runs out only as the data goes to disk, and through unnamed temporary
// files as through named ones.

#include "saved_files.h"

#include "io/atomic_file.h"
#include "support/file_limits.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <vector>

namespace {

// A generation whose four files, and those of the next one, are small: some hundred bytes, less
// than the 16 KiB a write buffer holds.
qint64 small_generation() {
    auto small = [](qint64 g) {
        for (const hardening::SavedFile& file : hardening::SAVED_FILES) {
            const qsizetype size = file.bytes(g).size();
            if (size < 300 || size >= 16 * 1024) return false;
        }
        return true;
    };
    for (qint64 g = 1; g < 100000; ++g) {
        if (small(g) && small(g + 1)) return g;
    }
    return -1;
}

// The bytes a file holds now, or nothing when it cannot be read.
std::optional<QByteArray> stored(const QString& path) {
    kit::Result<QByteArray> bytes = kit::io::read_whole(path);
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
}

QString file_path(const QString& folder, std::size_t index) {
    return QDir(folder).filePath(QString::fromLatin1(hardening::SAVED_FILES[index].relative_path));
}

// The names in the file's folder: nothing but the file itself (and the other saved files) once a
// save is over.
QStringList names_beside(const QString& folder, std::size_t index) {
    QDir dir = QFileInfo(file_path(folder, index)).dir();
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral("filler"));
    return names;
}

QByteArray run_saver(const QString& folder, qint64 generation, qint64 limit, bool named, const QString& preload = {}) {
    QProcess saver;
    if (!preload.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), preload);
        // A sanitizer build wants its own runtime first; the preloaded library needs none.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        saver.setProcessEnvironment(env);
    }
    QStringList arguments{folder, QString::number(generation), QString::number(limit)};
    if (named) arguments.prepend(QStringLiteral("--named"));
    saver.start(QStringLiteral(HARDENING_SAVER), arguments);
    if (!saver.waitForFinished(30000)) return "the saver did not finish";
    return saver.readAllStandardOutput() + saver.readAllStandardError();
}

}  // namespace

class TestFullDisk : public QObject {
    Q_OBJECT
private slots:
    void a_child_whose_saves_fail_keeps_the_old_files_data();
    void a_child_whose_saves_fail_keeps_the_old_files();
    void a_full_disk_keeps_the_old_files_data();
    void a_full_disk_keeps_the_old_files();
};

void TestFullDisk::a_child_whose_saves_fail_keeps_the_old_files_data() {
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("preload");
    QTest::addColumn<bool>("links");
    QTest::addColumn<bool>("named");
    for (bool named : {false, true}) {
        const QByteArray kind = named ? ", named temporary files" : "";
        // Writes that fail with EFBIG past 256 bytes.
        QTest::newRow("past a file size limit" + kind) << qint64(256) << QString() << false << named;
        // Every write goes through, but the flush to disk finds no room.
        QTest::newRow("no room on the way to disk" + kind) << (qint64(1) << 20) << QStringLiteral(FAILING_FSYNC) << false << named;
        // The same where pelcora's files and the autostart entry are links, which a save replaces by
        // a file of its own.
        QTest::newRow("links, past a file size limit" + kind) << qint64(256) << QString() << true << named;
        QTest::newRow("links, no room on the way to disk" + kind) << (qint64(1) << 20) << QStringLiteral(FAILING_FSYNC) << true << named;
    }
}

void TestFullDisk::a_child_whose_saves_fail_keeps_the_old_files() {
    QFETCH(qint64, limit);
    QFETCH(QString, preload);
    QFETCH(bool, links);
    QFETCH(bool, named);
    testsupport::TempHome home;
    const QString folder = home.path(QStringLiteral("saves"));
    const qint64 g = small_generation();
    QVERIFY(g > 0);
    QVERIFY(hardening::save_generation(folder, g));
    // pelcora's two files and the autostart entry move elsewhere, and a link to each stands in its place.
    const QString elsewhere = home.path(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const auto linked = [&](std::size_t i) { return elsewhere + '/' + QFileInfo(file_path(folder, i)).fileName(); };
    for (std::size_t i = 1; links && i < hardening::SAVED_FILES.size(); ++i) {
        QVERIFY(QFile::rename(file_path(folder, i), linked(i)));
        QVERIFY(QFile::link(linked(i), file_path(folder, i)));
    }
    std::vector<QStringList> before;
    for (std::size_t i = 0; i < hardening::SAVED_FILES.size(); ++i) before.push_back(names_beside(folder, i));

    QCOMPARE(run_saver(folder, g + 1, limit, named, preload), hardening::each_file("failed"));
    for (std::size_t i = 0; i < hardening::SAVED_FILES.size(); ++i) {
        QCOMPARE(stored(file_path(folder, i)), std::optional<QByteArray>(hardening::SAVED_FILES[i].bytes(g)));
        if (links && i > 0) QCOMPARE(QFileInfo(file_path(folder, i)).symLinkTarget(), linked(i));
        QCOMPARE(names_beside(folder, i), before[i]);  // no temporary file left behind
    }
    QCOMPARE(names_beside(folder, 2), QStringList{QFileInfo(file_path(folder, 2)).fileName()});

    // The same child with room enough saves all four.
    QCOMPARE(run_saver(folder, g + 1, qint64(1) << 20, named), hardening::each_file("saved"));
    for (std::size_t i = 0; i < hardening::SAVED_FILES.size(); ++i) {
        QCOMPARE(stored(file_path(folder, i)),
                 std::optional<QByteArray>(hardening::SAVED_FILES[i].bytes(g + 1)));
        // A link gave way to the file; what it pointed to is as it was.
        QVERIFY(!QFileInfo(file_path(folder, i)).isSymLink());
        if (links && i > 0) QCOMPARE(stored(linked(i)), std::optional<QByteArray>(hardening::SAVED_FILES[i].bytes(g)));
    }
}

void TestFullDisk::a_full_disk_keeps_the_old_files_data() {
    QTest::addColumn<bool>("named");
    QTest::newRow("unnamed temporary files") << false;
    QTest::newRow("named temporary files") << true;
}

void TestFullDisk::a_full_disk_keeps_the_old_files() {
    QFETCH(bool, named);
    kit::io::allow_unnamed_temporaries(!named);
    const auto unnamed_again = qScopeGuard([] { kit::io::allow_unnamed_temporaries(true); });
    testsupport::SmallTmpfs disk(256 * 1024);
    if (!disk.isMounted()) QSKIP(qPrintable(disk.why_not()));
    const QString folder = disk.path();
    const qint64 g = small_generation();
    QVERIFY(g > 0);
    QVERIFY(hardening::save_generation(folder, g));
    QVERIFY(disk.fill());
    for (std::size_t i = 0; i < hardening::SAVED_FILES.size(); ++i) {
        QVERIFY2(!hardening::save_file(folder, i, g + 1), hardening::SAVED_FILES[i].relative_path);
        QCOMPARE(stored(file_path(folder, i)), std::optional<QByteArray>(hardening::SAVED_FILES[i].bytes(g)));
        QCOMPARE(names_beside(folder, i).filter(QStringLiteral(".quorvel-")), QStringList());
    }
    {
        const kit::Result<> written = kit::io::write_atomic(folder + "/vondrel_config.json", "{}");
        QVERIFY(!written && written.error().contains("space"));
    }
    // Room again: the saves go through.
    QVERIFY(QFile::remove(folder + "/filler"));
    QVERIFY(hardening::save_generation(folder, g + 1));
    for (std::size_t i = 0; i < hardening::SAVED_FILES.size(); ++i) {
        QCOMPARE(stored(file_path(folder, i)),
                 std::optional<QByteArray>(hardening::SAVED_FILES[i].bytes(g + 1)));
    }
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "test_full_disk.moc"
