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

std::optional<QString> write_file_atomic(const QString& path, const QByteArray& data) {
    if (!name_leaves_room_for_temporary(path)) return QStringLiteral("name too long");
    QSaveFile file(path);
    // Never fall back to writing in place, even where the folder does not allow a temporary file.
    file.setDirectWriteFallback(false);
    // Unbuffered, so that every write reaches the file system at once and reports its own failure: a
    // buffered write is only flushed inside commit(), which loses the error of that flush and would
    // rename a short or empty file over the old one when the disk is full.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    // A short write reports nothing; the next one at the same place gives the reason.
    qint64 written = 0;
    while (written < data.size()) {
        const qint64 n = file.write(data.constData() + written, data.size() - written);
        if (n <= 0) {
            const QString err = file.errorString();
            file.cancelWriting();
            return err.isEmpty() ? QStringLiteral("write failed") : err;
        }
        written += n;
    }
    // Space that the file system only takes when the data goes to disk runs out here at the latest.
    if (::fsync(file.handle()) != 0 && errno != EINVAL) {
        const QString err = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return err;
    }
    if (!file.commit()) {
        QString err = file.errorString();
        return err.isEmpty() ? QStringLiteral("commit failed") : err;
    }
    return std::nullopt;
}

std::optional<QByteArray> read_file(const QString& path, QString* error, qint64 max_bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    // One byte more than allowed tells a file that is too large, whatever size it claims.
    QByteArray data = max_bytes < 0 ? file.readAll() : file.read(max_bytes + 1);
    if (file.error() != QFileDevice::NoError) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    if (max_bytes >= 0 && data.size() > max_bytes) {
        if (error) *error = QStringLiteral("file too large (over %1)").arg(kit::text::size_text(max_bytes));
        return std::nullopt;
    }
    return data;
}

}  // namespace kit::io
