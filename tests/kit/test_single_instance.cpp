#include "platform/single_instance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using kit::platform::SingleInstance;
using Role = SingleInstance::Role;

namespace {

constexpr uid_t NOBODY = 65534;
const QString NAME = QStringLiteral("night-test");

// XDG_RUNTIME_DIR pointed at a fresh folder of the given mode, put back afterwards.
class RuntimeFolder {
public:
    explicit RuntimeFolder(mode_t mode = 0700) : saved_(qgetenv("XDG_RUNTIME_DIR")), had_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        ::chmod(QFile::encodeName(dir_.path()).constData(), mode);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    }
    ~RuntimeFolder() {
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0700);
        if (had_) qputenv("XDG_RUNTIME_DIR", saved_);
        else qunsetenv("XDG_RUNTIME_DIR");
    }
    QString path() const { return dir_.path(); }
    QString socket() const { return dir_.filePath(NAME + ".socket"); }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
    bool had_;
};

sockaddr_un address_of(const QString& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(a.sun_path, bytes.constData(), std::size_t(bytes.size()));
    return a;
}

// Asks from another thread while this one runs the event loop the first start answers from.
bool ask_while_serving(const SingleInstance& other, int timeout_ms) {
    std::atomic<int> answer{-1};
    QThread* asker = QThread::create([&] { answer = other.ask_first_forward(timeout_ms) ? 1 : 0; });
    asker->start();
    QDeadlineTimer deadline(timeout_ms + 5000);
    while (answer < 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    asker->wait();
    delete asker;
    return answer == 1;
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void later_start_brings_the_first_forward();
    void first_start_is_waited_for();
    void a_silent_peer_is_let_go();
    void socket_left_by_a_crash_is_replaced();
    void runtime_folder_must_be_the_users_own_data();
    void runtime_folder_must_be_the_users_own();
    void another_users_listener_is_never_spoken_to();
};

void TestSingleInstance::later_start_brings_the_first_forward() {
    RuntimeFolder runtime;
    auto first = std::make_unique<SingleInstance>(NAME);
    QCOMPARE(first->role(), Role::First);
    first->listen();
    QSignalSpy forward(first.get(), &SingleInstance::forward_requested);
    {
        SingleInstance other(NAME);
        QCOMPARE(other.role(), Role::Other);
        QVERIFY(ask_while_serving(other, 2000));
        QCOMPARE(forward.size(), 1);
        QVERIFY(ask_while_serving(other, 2000));
        QCOMPARE(forward.size(), 2);
        // Only the first may be asked: the first itself asks nobody.
        QVERIFY(!first->ask_first_forward(100));
    }
    // Another name is another program.
    QCOMPARE(SingleInstance(NAME + "-2").role(), Role::First);
    // A peer that says something else is let go without a word.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = address_of(runtime.socket());
    QCOMPARE(::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    QCOMPARE(::send(fd, "quit\n", 5, MSG_NOSIGNAL), ssize_t(5));
    pollfd p{fd, POLLIN, 0};
    QTRY_VERIFY_WITH_TIMEOUT((QCoreApplication::processEvents(), ::poll(&p, 1, 0) == 1), 3000);
    char c = 0;
    QCOMPARE(::recv(fd, &c, 1, 0), ssize_t(0));
    ::close(fd);
    QCOMPARE(forward.size(), 2);
    // When the first ends, its socket goes, and the next start is the first.
    first.reset();
    QVERIFY(!QFileInfo::exists(runtime.socket()));
    SingleInstance next(NAME);
    QCOMPARE(next.role(), Role::First);
}

void TestSingleInstance::first_start_is_waited_for() {
    RuntimeFolder runtime;
    // The first holds the claim but is not listening yet: the later start waits, within its time.
    SingleInstance first(NAME);
    SingleInstance other(NAME);
    QSignalSpy forward(&first, &SingleInstance::forward_requested);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!other.ask_first_forward(300));
    QVERIFY2(clock.elapsed() >= 250 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // Once it listens, the question that waited in its queue is answered.
    first.listen();
    QTRY_COMPARE(forward.size(), 1);
    QVERIFY(ask_while_serving(other, 2000));
}

// A peer that connects and says nothing (a hung start, or anyone of the user's who connects and
// waits) holds no connection for long, and a later start is answered meanwhile.
void TestSingleInstance::a_silent_peer_is_let_go() {
    RuntimeFolder runtime;
    SingleInstance first(NAME);
    first.listen();
    QSignalSpy forward(&first, &SingleInstance::forward_requested);
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = address_of(runtime.socket());
    QCOMPARE(::connect(silent, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    QElapsedTimer clock;
    clock.start();
    SingleInstance other(NAME);
    QVERIFY(ask_while_serving(other, 2000));
    QCOMPARE(forward.size(), 1);
    // The first closes the silent connection after its few seconds; a connection kept open would
    // stay until the first ends.
    pollfd p{silent, POLLIN, 0};
    QTRY_VERIFY_WITH_TIMEOUT((QCoreApplication::processEvents(), ::poll(&p, 1, 0) == 1), 15000);
    char c = 0;
    QCOMPARE(::recv(silent, &c, 1, 0), ssize_t(0));
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
    ::close(silent);
}

void TestSingleInstance::socket_left_by_a_crash_is_replaced() {
    RuntimeFolder runtime;
    // What a killed run leaves: a socket file nobody listens on (and a lock nobody holds).
    const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = address_of(runtime.socket());
    QCOMPARE(::bind(dead, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ::close(dead);
    QFile lock(runtime.path() + '/' + NAME + ".lock");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    SingleInstance first(NAME);
    QCOMPARE(first.role(), Role::First);
    first.listen();
    QSignalSpy forward(&first, &SingleInstance::forward_requested);
    SingleInstance other(NAME);
    QCOMPARE(other.role(), Role::Other);
    QVERIFY(ask_while_serving(other, 2000));
    QCOMPARE(forward.size(), 1);
}

void TestSingleInstance::runtime_folder_must_be_the_users_own_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("used");
    QTest::newRow("own, private") << "private" << true;
    QTest::newRow("others may enter") << "0755" << false;
    QTest::newRow("others may write") << "0777" << false;
    QTest::newRow("a link to a private folder") << "link" << false;
    QTest::newRow("another user's") << "nobody" << false;
    QTest::newRow("relative") << "relative" << false;
}

void TestSingleInstance::runtime_folder_must_be_the_users_own() {
    QFETCH(QString, kind);
    QFETCH(bool, used);
    RuntimeFolder runtime(kind == "0755" ? 0755 : kind == "0777" ? 0777 : 0700);
    QTemporaryDir elsewhere;
    if (kind == "link") {
        const QString link = elsewhere.filePath("runtime");
        QVERIFY(QFile::link(runtime.path(), link));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(link));
    }
    if (kind == "nobody") {
        if (::geteuid() != 0) QSKIP("only root can give a folder to another user");
        QVERIFY(::chown(QFile::encodeName(runtime.path()).constData(), NOBODY, NOBODY) == 0);
    }
    if (kind == "relative") qputenv("XDG_RUNTIME_DIR", "run/user");
    const QString folder = kit::platform::user_runtime_folder();
    QCOMPARE(folder == runtime.path(), used);
    // The stand-in is the user's own as well.
    struct stat st {};
    QVERIFY(!folder.isEmpty());
    QVERIFY(::lstat(QFile::encodeName(folder).constData(), &st) == 0);
    QVERIFY(S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0);
    if (kind == "nobody") QVERIFY(::chown(QFile::encodeName(runtime.path()).constData(), 0, 0) == 0);
}

// A socket where the first start's belongs, with the claim taken, but whose listener is another
// user: the later start sends it nothing and takes no answer from it.
void TestSingleInstance::another_users_listener_is_never_spoken_to() {
    if (::geteuid() != 0) QSKIP("only root can put another user's listener in the user's folder");
    RuntimeFolder runtime;
    QTemporaryDir open_dir;
    QVERIFY(::chmod(QFile::encodeName(open_dir.path()).constData(), 0777) == 0);
    const QString foreign = open_dir.filePath("s");
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // As nobody: listen, say so, and count what arrives within two seconds.
        ::close(ready[0]);
        if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un a = address_of(foreign);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) ::_exit(3);
        (void)::write(ready[1], "r", 1);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1) ::_exit(0);
        const int peer = ::accept(fd, nullptr, nullptr);
        (void)::send(peer, "ok\n", 3, MSG_NOSIGNAL);
        pollfd q{peer, POLLIN, 0};
        char c;
        ::_exit(::poll(&q, 1, 1000) == 1 && ::recv(peer, &c, 1, 0) == 1 ? 1 : 0);
    }
    ::close(ready[1]);
    char c;
    QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
    ::close(ready[0]);
    // The claim is held, and the foreign socket stands where the first's would, owned as ours.
    const int lock = ::open(QFile::encodeName(runtime.path() + '/' + NAME + ".lock").constData(), O_RDWR | O_CREAT, 0600);
    QVERIFY(::flock(lock, LOCK_EX | LOCK_NB) == 0);
    QVERIFY(::rename(QFile::encodeName(foreign).constData(), QFile::encodeName(runtime.socket()).constData()) == 0);
    QVERIFY(::chown(QFile::encodeName(runtime.socket()).constData(), ::getuid(), ::getgid()) == 0);
    SingleInstance other(NAME);
    QCOMPARE(other.role(), Role::Other);
    QVERIFY(!other.ask_first_forward(500));
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);  // nothing was said to it
    ::close(lock);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
