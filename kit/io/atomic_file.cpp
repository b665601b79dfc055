#include "atomic_file.h"

#include "text/number_text.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit::io {

namespace {

// An existing file is replaced through a temporary file in the same folder whose name is the file's
// name followed by "." and six random characters.
constexpr qsizetype TEMPORARY_SUFFIX_BYTES = 7;

QString errno_text(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool is_symlink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// "." and six random letters or digits, as QSaveFile names its temporary file.
QByteArray temporary_suffix() {
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out(".");
    for (qsizetype i = 1; i < TEMPORARY_SUFFIX_BYTES; ++i)
        out += chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))];
    return out;
}

// A link stands at `path`: the data goes to a new temporary file beside the link, which is then
// renamed over the link itself (a rename replaces the name, it does not follow it).
Result<> replace_link_with_file(const QString& path, const QByteArray& data) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = target + temporary_suffix();
        // 0666 less the umask, as a new file gets from QSaveFile.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) return Error{errno_text(errno)};
    }
    const auto fail = [&](int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.constData());
        return Error{errno_text(err)};
    };
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : EIO);
        written += n;
    }
    if (::fsync(fd) != 0 && errno != EINVAL) return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(errno);
    if (::rename(temporary.constData(), target.constData()) != 0) return fail(errno);
    return {};
}

}  // namespace

bool name_fits_atomic_write(const QString& path) {
    const QFileInfo info(path);
    const qsizetype name_bytes = QFile::encodeName(info.fileName()).size();
    long limit = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    return name_bytes + TEMPORARY_SUFFIX_BYTES <= limit;
}

Result<> write_atomic_no_follow(const QString& path, const QByteArray& data) {
    if (!is_symlink(path)) return write_atomic(path, data);
    if (!name_fits_atomic_write(path)) return Error{QStringLiteral("name too long")};
    return replace_link_with_file(path, data);
}

Result<> write_atomic(const QString& path, const QByteArray& data) {
    if (!name_fits_atomic_write(path)) return Error{QStringLiteral("name too long")};
    QSaveFile file(path);
    // Never fall back to writing in place, even where the folder does not allow a temporary file.
    file.setDirectWriteFallback(false);
    // Unbuffered, so that every write reaches the file system at once and reports its own failure: a
    // buffered write is only flushed inside commit(), which loses the error of that flush and would
    // rename a short or empty file over the old one when the disk is full.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return Error{file.errorString()};
    // A short write reports nothing; the next one at the same place gives the reason.
    qint64 written = 0;
    while (written < data.size()) {
        const qint64 n = file.write(data.constData() + written, data.size() - written);
        if (n <= 0) {
            const QString err = file.errorString();
            file.cancelWriting();
            return Error{err.isEmpty() ? QStringLiteral("write failed") : err};
        }
        written += n;
    }
    // Space that the file system only takes when the data goes to disk runs out here at the latest.
    if (::fsync(file.handle()) != 0 && errno != EINVAL) {
        const QString err = errno_text(errno);
        file.cancelWriting();
        return Error{err};
    }
    if (!file.commit()) {
        const QString err = file.errorString();
        return Error{err.isEmpty() ? QStringLiteral("commit failed") : err};
    }
    return {};
}

Result<QByteArray> read_whole(const QString& path, qint64 max_bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Error{file.errorString()};
    // One byte more than allowed tells a file that is too large, whatever size it claims.
    QByteArray data = max_bytes < 0 ? file.readAll() : file.read(max_bytes + 1);
    if (file.error() != QFileDevice::NoError) return Error{file.errorString()};
    if (max_bytes >= 0 && data.size() > max_bytes)
        return Error{QStringLiteral("file too large (over %1)").arg(kit::text::size_text(max_bytes))};
    return data;
}

}  // namespace kit::io
