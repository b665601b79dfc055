/*
 * RAII guards that, while they live, cap file size, use up file descriptors, mount a small tmpfs,
 * open a FIFO late from a thread, or drop the capabilities that bypass permission bits. Each guard
 * keeps what it changed (the old limit, signal handler, filler descriptors or effective
 * capabilities) and flags that say whether the change took. Its destructor undoes only what those
 * flags record. The isActive() flags tell a test whether the setup it relies on is really in
 * place.
 */
#include "file_limits.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    // When the current limit cannot be read, nothing is lowered and active_ stays false.
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
    // Ignored before the limit drops, so a write past it fails with EFBIG instead of the signal
    // ending the process. The former handler is kept for the destructor.
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit moves. The hard limit stays where it was, so the destructor may raise
    // the soft one back to its saved value.
    limited.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (active_) ::setrlimit(RLIMIT_FSIZE, &saved_);
    if (saved_handler_ != SIG_ERR) std::signal(SIGXFSZ, saved_handler_);
}

// Unlike FileSizeLimit, nothing is saved or restored: the limit stays for the rest of the process.
bool limit_file_size(rlim_t bytes) {
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return false;
    rlimit limited{};
    if (::getrlimit(RLIMIT_FSIZE, &limited) != 0) return false;
    limited.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

OpenFileLimit::OpenFileLimit(rlim_t count) {
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
    // Every free descriptor below the limit taken: opened in turn, each gets the lowest free one.
    for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        // The first descriptor at or above `count` shows that all those below are taken. It is
        // closed because the lowered limit will bar it anyway. With count 10 and 0 to 2 already
        // open, 3 to 9 become fillers and 10 is closed.
        if (rlim_t(fd) >= count) {
            ::close(fd);
            break;
        }
        fillers_.push_back(fd);
    }
    rlimit limited = saved_;
    limited.rlim_cur = count;
    // Soft limit only, so the destructor can restore it. Should this fail, the fillers are still
    // closed in the destructor.
    lowered_ = ::setrlimit(RLIMIT_NOFILE, &limited) == 0;
    if (!lowered_) return;
    // The premise: no descriptor is left.
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
        active_ = false;
    } else {
        // Only EMFILE counts, since another errno means the open failed for a reason other than
        // the limit.
        active_ = errno == EMFILE;
    }
}

OpenFileLimit::~OpenFileLimit() {
    if (lowered_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    for (int fd : fillers_) ::close(fd);
}

LateFifoWriter::LateFifoWriter(const QString& path, int ms) {
    // The path is encoded here, so the thread holds its own bytes and not the caller's string.
    thread_ = std::thread([this, name = QFile::encodeName(path), ms] {
        // Waits in 20 ms steps and checks stopped_ between them, so stop() waits about one step
        // and not the whole delay. For example, ms 100 gives five steps.
        for (int waited = 0; waited < ms && !stopped_; waited += 20) ::usleep(20000);
        if (stopped_) return;
        // Without blocking: it succeeds only when a reader waits.
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    });
}

LateFifoWriter::~LateFifoWriter() { stop(); }

void LateFifoWriter::stop() {
    // Set before the join so the thread leaves its wait. A second call finds the thread no longer
    // joinable and returns.
    stopped_ = true;
    if (thread_.joinable()) thread_.join();
}

SmallTmpfs::SmallTmpfs(qint64 bytes) {
    // The folder could not be created, so there is nothing to mount on.
    if (!dir_.isValid()) {
        why_not_ = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        why_not_ = QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
    // MNT_DETACH detaches the mount even while files in it are still open. The QTemporaryDir
    // member is destroyed after this body, so the folder is removed only once unmounted.
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

bool SmallTmpfs::fill(const QString& name) {
    const QByteArray path = QFile::encodeName(dir_.path() + '/' + name);
    // O_APPEND, so filling again adds to the file already there.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return false;
    static const char block[4096] = {};
    int last_error = 0;
    // Whole blocks first, then single bytes into the last partly used page.
    for (size_t step : {sizeof block, size_t(1)}) {
        for (;;) {
            const ssize_t n = ::write(fd, block, step);
            if (n <= 0) {
                last_error = errno;
                break;
            }
        }
    }
    ::close(fd);
    // Only ENOSPC counts as full. Any other failure, such as EFBIG under a FileSizeLimit, gives
    // false.
    return last_error == ENOSPC;
}

namespace {

// The capabilities that let a process pass by the permission bits of files and folders.
constexpr unsigned PERMISSION_CAPABILITIES =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

// Version 3 reads two data words, with the capability bits split across data[0] and data[1]. A pid
// of 0 in the header means the calling thread.
bool thread_capabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &head, data) == 0;
}

bool set_thread_capabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &head, data) == 0;
}

}  // namespace

PermissionBitsHold::PermissionBitsHold() {
    __user_cap_data_struct data[2] = {};
    if (!thread_capabilities(data)) return;
    saved_effective_[0] = data[0].effective;
    saved_effective_[1] = data[1].effective;
    // None of the three is effective, so the thread is already held to the permission bits. It
    // counts as active, and lowered_ stays false, so nothing is restored.
    if ((data[0].effective & PERMISSION_CAPABILITIES) == 0) {
        active_ = true;
        return;
    }
    data[0].effective &= ~PERMISSION_CAPABILITIES;
    // Only the effective set is cut. The permitted set keeps the capabilities, so the destructor
    // may raise them again.
    lowered_ = active_ = set_thread_capabilities(data);
}

PermissionBitsHold::~PermissionBitsHold() {
    if (!lowered_) return;
    __user_cap_data_struct data[2] = {};
    // Read afresh so the permitted and inheritable sets written back are the current ones; only
    // the effective words are replaced.
    if (!thread_capabilities(data)) return;
    data[0].effective = saved_effective_[0];
    data[1].effective = saved_effective_[1];
    set_thread_capabilities(data);
}

}  // namespace testsupport
