#include "atomic_file.h"

#include "text/number_text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace kit::io {

namespace {

// An existing file is replaced through a temporary file in the same folder whose name is the file's
// name followed by "." and six random characters.
constexpr qsizetype TEMPORARY_SUFFIX_BYTES = 7;

bool name_leaves_room_for_temporary(const QString& path) {
    const QFileInfo info(path);
    const qsizetype name_bytes = QFile::encodeName(info.fileName()).size();
    long limit = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    return name_bytes + TEMPORARY_SUFFIX_BYTES <= limit;
}

}  // namespace

Result<> write_atomic(const QString& path, const QByteArray& data) {
    if (!name_leaves_room_for_temporary(path)) return Error{QStringLiteral("name too long")};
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
        const QString err = QString::fromLocal8Bit(std::strerror(errno));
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
