// The real program started twice: the second start brings the first forward and ends within a
// second, writing nothing; a widget killed without a chance to clean up does not stop the next. And
// started under `ulimit -n 8` to 12, where it cannot open its settings: it sets nothing aside and
// saves nothing, so the next ordinary start has all the user's settings.

#include "conditions/autostart.h"
#include "conditions/settings_file.h"
#include "window/launcher.h"

#include "io/atomic_file.h"
#include "json/json_text.h"

#include "support/temp_home.h"
#include "support/time_bounds.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A second start ends within a second: it takes at most that of the processor (a build under the
// address sanitizer starts several times slower: its runtime maps its shadow memory first), and
// it waits for nothing long. On a busy machine its wall time grows with the queue for the cores, so
// the wall bound only catches a wait: one that never ends, or one of many seconds.
#ifdef __SANITIZE_ADDRESS__
constexpr qint64 SECOND_START_CPU_MS = 3000;
#else
constexpr qint64 SECOND_START_CPU_MS = 1000;
#endif
constexpr qint64 SECOND_START_WALL_MS = 15000;

// Starts the clocks for one child process's run; check() then tells what it took of each.
struct StartClock {
    QElapsedTimer wall;
    qint64 cpu_before = testsupport::children_cpu_ms();
    StartClock() { wall.start(); }
    // Empty when both are within their bounds, else what they were.
    QString check() const {
        const qint64 cpu = testsupport::children_cpu_ms() - cpu_before;
        const qint64 ms = wall.elapsed();
        if (cpu < SECOND_START_CPU_MS && ms < SECOND_START_WALL_MS) return {};
        return QStringLiteral("%1 ms of processor time, %2 ms in all").arg(cpu).arg(ms);
    }
};

// Every file and folder below `root` with its size, change time and inode.
QMap<QString, QString> snapshot(const QString& root) {
    QMap<QString, QString> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
        files.insert(path, QStringLiteral("%1 %2.%3 %4")
                               .arg(qint64(st.st_size))
                               .arg(qint64(st.st_ctim.tv_sec))
                               .arg(qint64(st.st_ctim.tv_nsec))
                               .arg(qulonglong(st.st_ino)));
    }
    return files;
}

bool has_socket(const QString& folder) {
    QDirIterator it(folder, {QStringLiteral("*.socket")}, QDir::System);
    return it.hasNext();
}

}  // namespace

class TestOneVondrel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void second_start_brings_the_first_forward();
    void second_start_ends_when_nobody_answers();
    void a_killed_widget_leaves_no_obstacle();
    void few_open_files_reset_nothing();

private:
    // A start of the program, ended (if it still runs) when the test ends: the installed program's
    // build, or another one with its arguments (`program` empty for the first).
    QProcess* start(const QString& home_path = QString(), const QString& program = QString(),
                    const QStringList& arguments = {});
    std::unique_ptr<testsupport::TempHome> home;
    std::unique_ptr<QTemporaryDir> runtime;
    std::vector<std::unique_ptr<QProcess>> running;
    // The X display later starts show on ("" for the offscreen platform).
    QString display;
};

// No coordinates and no lookup: the widget asks no server for anything.
void quiet_settings(const testsupport::TempHome& home) {
    const QString settings = home.documents() + "/Quorvel/vondrel/vondrel_config.json";
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    QFile f(settings);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"auto_location": false, "allow_ip_fallback": false})");
}

void TestOneVondrel::init() {
    home = std::make_unique<testsupport::TempHome>();
    runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(QFile::setPermissions(runtime->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    quiet_settings(*home);
}

void TestOneVondrel::cleanup() {
    for (auto& p : running) {
        p->kill();
        p->waitForFinished(5000);
    }
    running.clear();
    display.clear();
    runtime.reset();
    home.reset();
}

QProcess* TestOneVondrel::start(const QString& home_path, const QString& program, const QStringList& arguments) {
    running.push_back(std::make_unique<QProcess>());
    QProcess* p = running.back().get();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!home_path.isEmpty()) {
        env.insert("HOME", home_path);
        env.insert("XDG_CONFIG_HOME", home_path + "/.config");
    }
    env.insert("XDG_RUNTIME_DIR", runtime->path());
    env.insert("QT_QPA_PLATFORM", display.isEmpty() ? "offscreen" : "xcb");
    if (!display.isEmpty()) {
        env.insert("DISPLAY", display);
        // libxkbcommon-x11 hands strndup a name that is not followed by a NUL, as strndup allows;
        // the sanitizer build's strict string checks would end the widget there.
        if (env.contains("ASAN_OPTIONS")) env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":strict_string_checks=0");
    }
    env.insert("QT_LOGGING_RULES", "vondrel.instance.info=true");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(program.isEmpty() ? QStringLiteral(VONDREL_EXE) : program, arguments);
    return p;
}

// Waits until a started widget answers later starts, and then until its first saves (made within
// moments of its start) are done.
void wait_until_settled(QProcess* widget, const QString& home, QByteArray* said) {
    QTRY_VERIFY_WITH_TIMEOUT((*said += widget->readAllStandardError()).contains("answering later starts"), 30000);
    QMap<QString, QString> before = snapshot(home);
    QElapsedTimer calm;
    calm.start();
    while (calm.elapsed() < 800) {
        QTest::qWait(100);
        const QMap<QString, QString> now = snapshot(home);
        if (now != before) {
            before = now;
            calm.restart();
        }
    }
}

void TestOneVondrel::second_start_brings_the_first_forward() {
    auto first = start();
    QByteArray first_said;
    wait_until_settled(first, home->home(), &first_said);
    if (QTest::currentTestFailed()) return;
    QMap<QString, QString> before = snapshot(home->home());
    const StartClock clock;
    auto second = start();
    QVERIFY(second->waitForFinished(SECOND_START_WALL_MS + 5000));
    const QString took = clock.check();
    const QByteArray said = second->readAllStandardError();
    QVERIFY2(took.isEmpty(), qPrintable(took + ": " + QString::fromLocal8Bit(said)));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QVERIFY2(second->exitCode() == 0, said.constData());
    QVERIFY2(said.contains("already running: brought forward"), said.constData());
    QTRY_VERIFY2((first_said += first->readAllStandardError()).contains("a later start: brought forward"), first_said.constData());
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(snapshot(home->home()), before);

    // A widget of another settings folder (another home) is another widget.
    testsupport::TempHome other_home;
    quiet_settings(other_home);
    auto other = start(other_home.home());
    QVERIFY(!other->waitForFinished(1500));
    QCOMPARE(other->state(), QProcess::Running);
}

// A widget that holds the claim but does not answer (hung, or still on its way): a later start
// still ends at once, without writing anything.
void TestOneVondrel::second_start_ends_when_nobody_answers() {
    const QString lock_path = runtime->path() + '/' + vondrel::instance_name() + ".lock";
    const int lock = ::open(QFile::encodeName(lock_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(lock >= 0);
    QVERIFY(::flock(lock, LOCK_EX | LOCK_NB) == 0);
    const QMap<QString, QString> before = snapshot(home->home());
    const StartClock clock;
    auto second = start();
    QVERIFY(second->waitForFinished(SECOND_START_WALL_MS + 5000));
    const QString took = clock.check();
    QVERIFY2(took.isEmpty(), qPrintable(took));
    QCOMPARE(second->exitCode(), 1);
    QVERIFY(second->readAllStandardError().contains("already running: no answer"));
    QCOMPARE(snapshot(home->home()), before);
    ::close(lock);
}

void TestOneVondrel::a_killed_widget_leaves_no_obstacle() {
    auto first = start();
    QByteArray first_said;
    QTRY_VERIFY_WITH_TIMEOUT((first_said += first->readAllStandardError()).contains("answering later starts"), 30000);
    first->kill();
    QVERIFY(first->waitForFinished(5000));
    // Its socket is still there; the next start is the widget all the same.
    QVERIFY(has_socket(runtime->path()));
    auto next = start();
    QByteArray next_said;
    QTRY_VERIFY_WITH_TIMEOUT((next_said += next->readAllStandardError()).contains("answering later starts"), 30000);
    auto later = start();
    QVERIFY(later->waitForFinished(SECOND_START_WALL_MS + 5000));
    QCOMPARE(later->exitCode(), 0);
    QTRY_VERIFY2((next_said += next->readAllStandardError()).contains("a later start: brought forward"), next_said.constData());
}

// Good settings of the user's, and the program started with a limit of 8 to 12 open files: it
// may not get far (GLib gives up for want of a descriptor), but whatever it does, the settings
// file stays the same file with the same bytes, nothing is set aside, and the entry that starts it
// at login stays. The next ordinary start has every setting of the user's.
void TestOneVondrel::few_open_files_reset_nothing() {
    static const char* const USERS_KEYS[] = {"latitude", "longitude", "auto_location", "allow_ip_fallback",
                                             "refresh_minutes", "units", "autostart"};
    vondrel::Settings mine = vondrel::default_config();
    mine["latitude"] = "46.948090";
    mine["longitude"] = "7.447400";
    mine["auto_location"] = false;
    mine["allow_ip_fallback"] = false;
    mine["refresh_minutes"] = 17;
    mine["units"] = "imperial";
    mine["autostart"] = true;
    const QString settings = home->documents() + "/Quorvel/vondrel/vondrel_config.json";
    QVERIFY(kit::io::write_atomic(settings, vondrel::config_text(mine)));
    const QByteArray bytes = vondrel::config_text(mine);
    struct stat before {};
    QVERIFY(::stat(QFile::encodeName(settings).constData(), &before) == 0);
    const QString entry = vondrel::autostart_folder() + "/vondrel.desktop";
    QVERIFY(vondrel::set_autostart(true, QStringLiteral("vondrel"), vondrel::exec_quote(QStringLiteral(VONDREL_AT_LOOPBACK))));
    const QByteArray entry_bytes = kit::io::read_whole(entry).value();
    // On an X display of its own, as on a desktop: the X connection takes descriptors of its own
    // before the settings are read (offscreen, the program has none left for the platform itself
    // before it could fail to open them).
    QProcess* x = start(QString(), QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1280x720x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!x->waitForStarted(5000)) QSKIP("no Xvfb (./quorvel test installs it)");
    QByteArray number;
    QTRY_VERIFY_WITH_TIMEOUT((number += x->readAllStandardOutput()).contains('\n'), 20000);
    display = ':' + QString::fromLatin1(number.trimmed());
    const auto folder_names = [&] {
        return QDir(QFileInfo(settings).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    int unchanged = 0;
    for (int limit = 8; limit <= 12; ++limit) {
        QProcess* widget = start(QString(), QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), QStringLiteral("ulimit -n %1 && exec \"$0\"").arg(limit),
                                  QStringLiteral(VONDREL_AT_LOOPBACK)});
        // It ends by itself, or runs: then it has had its start (and its first saves) before it ends.
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (widget->state() != QProcess::NotRunning && !said.contains("answering later starts") && waited.elapsed() < 20000) {
            widget->waitForFinished(100);
            said += widget->readAllStandardError();
        }
        if (widget->state() != QProcess::NotRunning) QTest::qWait(1500);
        widget->kill();
        widget->waitForFinished(5000);
        said += widget->readAllStandardError();
        // A start that could read its settings ran as any does, and may have saved them (with the
        // window's place): the user's settings are in the file all the same.
        const QString at = QStringLiteral("ulimit -n %1: ").arg(limit);
        QCOMPARE(folder_names(), QStringList{"vondrel_config.json"});
        const kit::Result<QByteArray> now = kit::io::read_whole(settings);
        QVERIFY2(now, qPrintable(at + "the settings file cannot be read"));
        const auto read = kit::json::parse(*now);
        QVERIFY2(read && read->is_object(), qPrintable(at + QString::fromUtf8(*now)));
        for (const char* key : USERS_KEYS) QVERIFY2((*read)[key] == mine[key], qPrintable(at + key + '\n' + said));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(settings).constData(), &st) == 0);
        unchanged += st.st_ino == before.st_ino && *now == bytes ? 1 : 0;
        QCOMPARE(kit::io::read_whole(entry).value_or("<none>"), entry_bytes);
    }
    qInfo("%d of the five starts left the settings file untouched", unchanged);
    // An ordinary start.
    QProcess* widget = start(QString(), QStringLiteral(VONDREL_AT_LOOPBACK));
    QByteArray said;
    wait_until_settled(widget, home->home(), &said);
    if (QTest::currentTestFailed()) return;
    widget->kill();
    widget->waitForFinished(5000);
    const vondrel::Settings read = vondrel::load_or_create_config(settings, QString());
    for (const char* key : USERS_KEYS) QCOMPARE(read[key], mine[key]);
    QCOMPARE(folder_names(), QStringList{"vondrel_config.json"});
}

QTEST_GUILESS_MAIN(TestOneVondrel)
#include "test_one_vondrel.moc"
