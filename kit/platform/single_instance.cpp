#include "single_instance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kit::platform {

namespace {

const QByteArray ASK = "forward\n";
const QByteArray ANSWER = "ok\n";
// A peer that says nothing in this time is let go.
constexpr int PEER_TIMEOUT_MS = 2000;
// How often a later start tries again while the first is not listening yet.
constexpr int RETRY_MS = 20;

// A folder that only this user may enter: not a link, owned by the user, no rights for others.
bool users_own_folder(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The same user at the other end of a connected Unix socket.
bool same_user_peer(int fd) {
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return false;
    return cred.uid == ::getuid();
}

bool socket_address(const QByteArray& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// Waits until `fd` is readable or the deadline passes.
bool readable_before(int fd, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

}  // namespace

QString user_runtime_folder() {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (xdg.startsWith('/') && users_own_folder(xdg)) return QFile::decodeName(xdg);
    const QByteArray own = "/tmp/quorvel-" + QByteArray::number(qulonglong(::getuid()));
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) return QString();
    return users_own_folder(own) ? QFile::decodeName(own) : QString();
}

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent) {
    const QString folder = user_runtime_folder();
    if (folder.isEmpty() || name.isEmpty() || name.contains('/')) return;
    const QByteArray base = QFile::encodeName(folder + '/' + name);
    sockaddr_un address;
    if (!socket_address(base + ".socket", &address)) return;
    _lock_fd = ::open((base + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (_lock_fd < 0) return;
    if (::flock(_lock_fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(_lock_fd);
        _lock_fd = -1;
        if (taken) {
            _role = Role::Other;
            _socket_path = base + ".socket";
        }
        return;
    }
    _role = Role::First;
    _socket_path = base + ".socket";
    // Whatever stands there is left from a run that ended without removing it: with the lock ours,
    // nobody listens on it.
    ::unlink(_socket_path.constData());
    _listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (_listen_fd < 0) return;
    if (::bind(_listen_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(_listen_fd, 8) != 0) {
        ::close(_listen_fd);
        _listen_fd = -1;
    }
}

SingleInstance::~SingleInstance() {
    if (_listen_fd >= 0) {
        // Removed while the lock is still held, so that it is never the socket of a later run.
        ::unlink(_socket_path.constData());
        ::close(_listen_fd);
    }
    if (_lock_fd >= 0) ::close(_lock_fd);
}

bool SingleInstance::ask_first_forward(int timeout_ms) const {
    if (_role != Role::Other) return false;
    const QDeadlineTimer deadline(timeout_ms);
    sockaddr_un address;
    if (!socket_address(_socket_path, &address)) return false;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            bool answered = false;
            // A listener of another user's (only root could have put it there) is never spoken to.
            if (same_user_peer(fd) && ::send(fd, ASK.constData(), std::size_t(ASK.size()), MSG_NOSIGNAL) == ASK.size()) {
                QByteArray reply;
                char buffer[16];
                while (!reply.contains('\n') && reply.size() < 16 && readable_before(fd, deadline)) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    reply.append(buffer, qsizetype(n));
                }
                answered = reply == ANSWER;
            }
            ::close(fd);
            return answered;
        }
        ::close(fd);
        // Not listening yet (the first start is still on its way), or not there at all.
        if (deadline.hasExpired()) return false;
        QThread::msleep(std::min<unsigned long>(RETRY_MS, std::max<qint64>(1, deadline.remainingTime())));
    }
}

void SingleInstance::listen() {
    if (_listen_fd < 0 || findChild<QSocketNotifier*>(QStringLiteral("listening"))) return;
    auto* notifier = new QSocketNotifier(qintptr(_listen_fd), QSocketNotifier::Read, this);
    notifier->setObjectName(QStringLiteral("listening"));
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::_accept_peers);
}

void SingleInstance::_accept_peers() {
    for (;;) {
        const int fd = ::accept4(_listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // Only the user (and root) can enter the folder the socket is in.
        _serve(fd);
    }
}

void SingleInstance::_serve(int fd) {
    // One short line from the peer, then the answer, then it is let go.
    auto* peer = new QObject(this);
    auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, peer);
    auto said = std::make_shared<QByteArray>();
    auto closed = std::make_shared<bool>(false);
    auto done = [peer, notifier, fd, closed] {
        if (*closed) return;
        *closed = true;
        notifier->setEnabled(false);
        ::close(fd);
        peer->deleteLater();
    };
    connect(notifier, &QSocketNotifier::activated, peer, [this, fd, said, done] {
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n > 0) said->append(buffer, qsizetype(n));
        if (n > 0 && !said->contains('\n') && said->size() < ASK.size()) return;
        if (*said == ASK) {
            emit forward_requested();
            (void)::send(fd, ANSWER.constData(), std::size_t(ANSWER.size()), MSG_NOSIGNAL);
        }
        done();
    });
    QTimer::singleShot(PEER_TIMEOUT_MS, peer, done);
}

}  // namespace kit::platform
