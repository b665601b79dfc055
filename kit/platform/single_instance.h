#pragma once
// One running copy of a program per user: the first start claims a name, and a later start of the
// same user asks the first to come forward instead of running beside it.
//
// The claim is an exclusive lock (flock) on a file in the user's own runtime folder, which the
// kernel lets go when the process ends in any way, a crash included; beside it the first start
// listens on a Unix socket. A later start finds the lock taken, connects, says "forward" and waits
// for "ok". A socket left by a crashed run is removed by the next first start (it holds the lock,
// so nobody can be listening there). Only a folder that belongs to the user alone is used, and a
// later start speaks only to a socket, and a listener, of the same user: another user's socket is
// never trusted.

#include <QByteArray>
#include <QObject>
#include <QString>

namespace kit::platform {

// The folder for this user's sockets and locks: $XDG_RUNTIME_DIR when it is a folder of this
// user's own that nobody else may enter, else /tmp/quorvel-<uid>, made so when it is missing. ""
// when neither can be had (say, a folder of that name in /tmp that is not the user's).
QString user_runtime_folder();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,  // this run holds the claim: later starts reach it
        Other,  // an earlier run of the same user holds it
        Alone,  // no claim can be made here (no runtime folder of the user's): run as if first
    };

    // Claims `name` (a file name) in the user's runtime folder. Needs no event loop: a later start
    // can find out, and ask, before it builds anything.
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Role role() const { return _role; }

    // Other: asks the first start to come forward and waits for its answer, at most `timeout_ms`
    // in all (also while the first start is still getting ready to listen). True when it answered.
    bool ask_first_forward(int timeout_ms) const;

    // First: answers later starts from the event loop, emitting forward_requested for each that
    // asks. Call once the application object exists.
    void listen();

signals:
    void forward_requested();

private:
    void _accept_peers();
    void _serve(int fd);

    Role _role = Role::Alone;
    QByteArray _socket_path;
    int _lock_fd = -1;
    int _listen_fd = -1;
};

}  // namespace kit::platform
