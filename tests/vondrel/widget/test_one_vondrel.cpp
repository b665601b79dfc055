// The real program started twice: the second start brings the first forward and ends within a
// second, writing nothing; a widget killed without a chance to clean up does not stop the next.

#include "support/temp_home.h"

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

#include <sys/stat.h>

namespace {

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
    void a_killed_widget_leaves_no_obstacle();

private:
    // A start of the program, ended (if it still runs) when the test ends.
    QProcess* start(const QString& home_path = QString());
    std::unique_ptr<testsupport::TempHome> home;
    std::unique_ptr<QTemporaryDir> runtime;
    std::vector<std::unique_ptr<QProcess>> running;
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
    runtime.reset();
    home.reset();
}

QProcess* TestOneVondrel::start(const QString& home_path) {
    running.push_back(std::make_unique<QProcess>());
    QProcess* p = running.back().get();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!home_path.isEmpty()) {
        env.insert("HOME", home_path);
        env.insert("XDG_CONFIG_HOME", home_path + "/.config");
    }
    env.insert("XDG_RUNTIME_DIR", runtime->path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "vondrel.instance.info=true");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(QStringLiteral(VONDREL_EXE), {});
    return p;
}

void TestOneVondrel::second_start_brings_the_first_forward() {
    auto first = start();
    QVERIFY(first->waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(has_socket(runtime->path()), 20000);
    // Until it is at rest (its first saves are made within moments of its start).
    QMap<QString, QString> before = snapshot(home->home());
    QElapsedTimer calm;
    calm.start();
    while (calm.elapsed() < 800) {
        QTest::qWait(100);
        const QMap<QString, QString> now = snapshot(home->home());
        if (now != before) {
            before = now;
            calm.restart();
        }
    }

    auto second = start();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(second->waitForFinished(5000));
    const qint64 took = clock.elapsed();
    const QByteArray said = second->readAllStandardError();
    QVERIFY2(took < 1000, qPrintable(QString::number(took) + " ms: " + QString::fromLocal8Bit(said)));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QVERIFY2(second->exitCode() == 0, said.constData());
    QVERIFY2(said.contains("already running: brought forward"), said.constData());
    QByteArray first_said;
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

void TestOneVondrel::a_killed_widget_leaves_no_obstacle() {
    auto first = start();
    QTRY_VERIFY_WITH_TIMEOUT(has_socket(runtime->path()), 20000);
    first->kill();
    QVERIFY(first->waitForFinished(5000));
    // Its socket is still there; the next start is the widget all the same.
    QVERIFY(has_socket(runtime->path()));
    auto next = start();
    QVERIFY(!next->waitForFinished(1500));
    auto later = start();
    QVERIFY(later->waitForFinished(5000));
    QCOMPARE(later->exitCode(), 0);
    QByteArray next_said;
    QTRY_VERIFY2((next_said += next->readAllStandardError()).contains("a later start: brought forward"), next_said.constData());
}

QTEST_GUILESS_MAIN(TestOneVondrel)
#include "test_one_vondrel.moc"
