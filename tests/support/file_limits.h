#pragma once
// Ways to make a save run out of room without a real full disk, find no right to write, or find no
// file descriptor free.

#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <thread>
#include <vector>

namespace testsupport {

// While it lives, writes of this process to regular files fail with EFBIG past `bytes` (SIGXFSZ is
// ignored, so the process is not killed); the former limit and signal handling come back at its end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isActive() const { return active_; }

private:
    rlimit saved_{};
    void (*saved_handler_)(int) = nullptr;
    bool active_ = false;
};

// Ignores SIGXFSZ and limits the file size for the rest of the process (for a child process).
bool limit_file_size(rlim_t bytes);

// A tmpfs of `bytes` mounted on a fresh folder, unmounted at the end. Mounting needs root (or
// CAP_SYS_ADMIN); isMounted() tells whether it worked.
class SmallTmpfs {
public:
    explicit SmallTmpfs(qint64 bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool isMounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString why_not() const { return why_not_; }

    // Fills what room is left with the file `name`; true when the disk is full afterwards.
    bool fill(const QString& name = QStringLiteral("filler"));

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString why_not_;
};

// While it lives, the process is as under `ulimit -n <count>` once it has used every descriptor it
// may have: the limit of open files is `count`, and every descriptor below it is in use (those that
// were free hold /dev/null), so that each open fails with EMFILE. Both come back at its end.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t count);
    ~OpenFileLimit();
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

    bool isActive() const { return active_; }

private:
    rlimit saved_{};
    std::vector<int> fillers_;
    bool lowered_ = false;
    bool active_ = false;
};

// Opens the FIFO at `path` for writing after `ms`, unless it is stopped (or ends) before: a read
// that waits for a writer after all is let go then, so that a test of a read that must not wait
// fails instead of hanging.
class LateFifoWriter {
public:
    LateFifoWriter(const QString& path, int ms);
    ~LateFifoWriter();
    LateFifoWriter(const LateFifoWriter&) = delete;
    LateFifoWriter& operator=(const LateFifoWriter&) = delete;

    void stop();

private:
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

// While it lives, the calling thread is held to the permission bits of files and folders even when it
// runs as root: the capabilities that pass them by leave its effective set (and come back at its
// end), so that a folder without write permission refuses it a new file as it would any user.
class PermissionBitsHold {
public:
    PermissionBitsHold();
    ~PermissionBitsHold();
    PermissionBitsHold(const PermissionBitsHold&) = delete;
    PermissionBitsHold& operator=(const PermissionBitsHold&) = delete;

    bool isActive() const { return active_; }

private:
    unsigned saved_effective_[2] = {0, 0};
    bool lowered_ = false;
    bool active_ = false;
};

}  // namespace testsupport
