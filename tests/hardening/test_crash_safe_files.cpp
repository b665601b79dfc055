// A child process saves vondrel's settings file, a pelcora profile, a pelcora result file and
// vondrel's autostart entry over and over and is killed (SIGKILL) at random moments, through
// unnamed temporary files and, forced, through named ones. After every kill each file must be
// exactly one whole generation, never older than the one seen before: the old content or the new,
// never a part; and the user's files beside them, named like every file that saves once took for
// their own, are byte for byte as they were. The temporary files that kills leave go with the next
// save of their file.

#include "saved_files.h"

#include "profiles.h"

#include "io/atomic_file.h"
#include "support/temp_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <algorithm>

class TestCrashSafeFiles : public QObject {
    Q_OBJECT
private slots:
    void every_generation_reads_back();
    void killed_saves_leave_old_or_new_content_data();
    void killed_saves_leave_old_or_new_content();
};

void TestCrashSafeFiles::every_generation_reads_back() {
    for (const hardening::SavedFile& file : hardening::SAVED_FILES) {
        for (qint64 g : {0, 1, 2, 12345}) {
            const QByteArray bytes = file.bytes(g);
            QCOMPARE(hardening::generation_of(bytes), std::optional<qint64>(g));
            // Cut anywhere, a generation's bytes are never whole bytes of any generation.
            for (qsizetype cut : {qsizetype(0), qsizetype(20), bytes.size() / 2, bytes.size() - 1}) {
                const QByteArray part = bytes.left(cut);
                const auto named = hardening::generation_of(part);
                QVERIFY(!named || file.bytes(*named) != part);
            }
        }
        QVERIFY(file.bytes(1).size() != file.bytes(2).size());
    }
}

void TestCrashSafeFiles::killed_saves_leave_old_or_new_content_data() {
    QTest::addColumn<bool>("named");
    QTest::newRow("unnamed temporary files") << false;
    QTest::newRow("named temporary files") << true;
}

void TestCrashSafeFiles::killed_saves_leave_old_or_new_content() {
    QFETCH(bool, named);
    testsupport::TempHome home;
    const QString folder = home.path(QStringLiteral("saves"));
    const QStringList users = hardening::put_users_files(folder);
    QVERIFY(!users.isEmpty());
    QVERIFY(hardening::save_generation(folder, 0));
    // A kill comes after a random number of the child's saves, a random time into the next: up to
    // about two saves' time, as measured here on a warm save.
    QElapsedTimer one_save;
    one_save.start();
    QVERIFY(hardening::save_generation(folder, 0));
    const qint64 per_save_us = one_save.nsecsElapsed() / 1000 / qint64(hardening::SAVED_FILES.size());
    const quint32 window_us = quint32(std::max<qint64>(1000, 2 * per_save_us));

    constexpr int KILLS = 300;
    // A bound, not a target: a loaded machine (a sanitizer build beside other tests) starts each
    // saver slowly, and each of the two runs still needs its hundred kills within the test's
    // time-out.
    constexpr qint64 BUDGET_MS = 75000;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed %u, kills up to %u us into a save", seed, window_us);

    std::array<qint64, hardening::SAVED_FILES.size()> seen{};
    int kills = 0;
    int advanced = 0;  // kills after which some file had moved on
    int mid_save = 0;  // kills that came while a save was under way
    int left_behind = 0;  // kills after which a temporary file of a save stood beside its file
    QElapsedTimer clock;
    clock.start();
    while (kills < KILLS && clock.elapsed() < BUDGET_MS) {
        const qint64 first = *std::max_element(seen.begin(), seen.end()) + 1;
        QProcess saver;
        QStringList arguments{folder, QString::number(first)};
        if (named) arguments.prepend(QStringLiteral("--named"));
        saver.start(QStringLiteral(HARDENING_SAVER), arguments);
        QVERIFY2(saver.waitForStarted(10000), qPrintable(saver.errorString()));
        const int saves_first = int(random.bounded(5u));
        QByteArray said;
        while (said.count('>') < saves_first) {
            QVERIFY2(saver.waitForReadyRead(10000), "the saver stopped saving");
            said += saver.readAllStandardOutput();
        }
        QThread::usleep(random.bounded(window_us));
        saver.kill();
        QVERIFY(saver.waitForFinished(10000));
        QVERIFY2(saver.exitStatus() == QProcess::CrashExit, saver.readAllStandardError().constData());
        ++kills;
        said += saver.readAllStandardOutput();
        mid_save += said.endsWith('<') ? 1 : 0;

        bool moved = false;
        for (std::size_t i = 0; i < hardening::SAVED_FILES.size(); ++i) {
            const hardening::SavedFile& file = hardening::SAVED_FILES[i];
            const QString path = QDir(folder).filePath(QString::fromLatin1(file.relative_path));
            const kit::Result<QByteArray> bytes = kit::io::read_whole(path);
            QVERIFY2(bytes, qPrintable(path + " is missing after kill " + QString::number(kills)));
            const std::optional<qint64> generation = hardening::generation_of(*bytes);
            QVERIFY2(generation, qPrintable(path + " holds no whole generation after kill " + QString::number(kills)));
            QVERIFY2(*bytes == file.bytes(*generation),
                     qPrintable(path + " is partial after kill " + QString::number(kills)));
            QVERIFY2(*generation >= seen[i], qPrintable(path + " went back to an older generation"));
            moved = moved || *generation > seen[i];
            seen[i] = *generation;
        }
        advanced += moved ? 1 : 0;
        left_behind += hardening::temporaries_beside(folder).isEmpty() ? 0 : 1;
        const QStringList changed = hardening::users_files_changed(users);
        QVERIFY2(changed.isEmpty(), qPrintable("changed after kill " + QString::number(kills) + ": " + changed.join(", ")));
        // Whatever a kill left behind, the profile folder lists the one profile.
        const std::vector<pelcora::ProfileEntry> profiles = pelcora::list_profiles(QDir(folder).filePath("profiles"));
        QCOMPARE(profiles.size(), std::size_t(1));
        QCOMPARE(profiles[0].name, QStringLiteral("Night"));
    }
    // Whatever temporary files the kills left go with the next save of their file; the user's stay.
    QVERIFY(hardening::save_generation(folder, *std::max_element(seen.begin(), seen.end()) + 1));
    QCOMPARE(hardening::temporaries_beside(folder), QStringList());
    QCOMPARE(hardening::users_files_changed(users), QStringList());
    for (const hardening::SavedFile& file : hardening::SAVED_FILES) {
        const QFileInfo saved(QDir(folder).filePath(QString::fromLatin1(file.relative_path)));
        QStringList left = saved.dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& user : users)
            if (QFileInfo(user).dir() == saved.dir()) left.removeAll(QFileInfo(user).fileName());
        QCOMPARE(left, QStringList{saved.fileName()});
    }
    const qint64 generations = *std::max_element(seen.begin(), seen.end());
    qInfo("%d kills survived in %lld ms, %d of them in the middle of a save, %d leaving a temporary file; "
          "files moved on after %d; %lld generations saved",
          kills, static_cast<long long>(clock.elapsed()), mid_save, left_behind, advanced,
          static_cast<long long>(generations));
    QVERIFY2(kills >= 100, "too few kills within the time budget");
    QVERIFY2(mid_save > 0, "no kill came in the middle of a save");
    QVERIFY2(advanced > 0, "the saver never completed a save between kills");
    // Through named files, a kill in the middle of a write leaves one (an unnamed file has a name
    // only for the moment before it takes the file's): the next saves took them. How many kills
    // come while a named file stands depends on the build's speed, so only that some did counts.
    if (named) QVERIFY2(left_behind > 0, "no kill left a named temporary file behind");
}

QTEST_GUILESS_MAIN(TestCrashSafeFiles)
#include "test_crash_safe_files.moc"
