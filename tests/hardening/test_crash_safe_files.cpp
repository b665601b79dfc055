// A child process saves vondrel's settings file, a pelcora profile and a pelcora result file over
// and over and is killed (SIGKILL) at random moments. After every kill each file must be exactly one
// whole generation, never older than the one seen before: the old content or the new, never a part.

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

void TestCrashSafeFiles::killed_saves_leave_old_or_new_content() {
    testsupport::TempHome home;
    const QString folder = home.path(QStringLiteral("saves"));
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
    // saver slowly, and the test still needs its hundred kills within the test's time-out.
    constexpr qint64 BUDGET_MS = 140000;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed %u, kills up to %u us into a save", seed, window_us);

    std::array<qint64, hardening::SAVED_FILES.size()> seen{};
    int kills = 0;
    int advanced = 0;  // kills after which some file had moved on
    int mid_save = 0;  // kills that came while a save was under way
    QElapsedTimer clock;
    clock.start();
    while (kills < KILLS && clock.elapsed() < BUDGET_MS) {
        const qint64 first = *std::max_element(seen.begin(), seen.end()) + 1;
        QProcess saver;
        saver.start(QStringLiteral(HARDENING_SAVER), {folder, QString::number(first)});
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
        // Whatever a kill left behind, the profile folder lists the one profile.
        const std::vector<pelcora::ProfileEntry> profiles = pelcora::list_profiles(QDir(folder).filePath("profiles"));
        QCOMPARE(profiles.size(), std::size_t(1));
        QCOMPARE(profiles[0].name, QStringLiteral("Night"));
    }
    // Whatever temporary files the kills left go with the next save into each folder.
    QVERIFY(hardening::save_generation(folder, *std::max_element(seen.begin(), seen.end()) + 1));
    for (const hardening::SavedFile& file : hardening::SAVED_FILES) {
        const QFileInfo saved(QDir(folder).filePath(QString::fromLatin1(file.relative_path)));
        QCOMPARE(saved.dir().entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{saved.fileName()});
    }
    const qint64 generations = *std::max_element(seen.begin(), seen.end());
    qInfo("%d kills survived in %lld ms, %d of them in the middle of a save; files moved on after %d; "
          "%lld generations saved",
          kills, static_cast<long long>(clock.elapsed()), mid_save, advanced, static_cast<long long>(generations));
    QVERIFY2(kills >= 100, "too few kills within the time budget");
    QVERIFY2(mid_save > 0, "no kill came in the middle of a save");
    QVERIFY2(advanced > 0, "the saver never completed a save between kills");
}

QTEST_GUILESS_MAIN(TestCrashSafeFiles)
#include "test_crash_safe_files.moc"
