#include "atomic_file.h"

#include <QFile>
#include <QSaveFile>

namespace kit::io {

std::optional<QString> write_file_atomic(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    // Never fall back to writing in place, even where the folder does not allow a temporary file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(data) != data.size()) {
        QString err = file.errorString();
        file.cancelWriting();
        return err.isEmpty() ? QStringLiteral("write failed") : err;
    }
    if (!file.commit()) {
        QString err = file.errorString();
        return err.isEmpty() ? QStringLiteral("commit failed") : err;
    }
    return std::nullopt;
}

std::optional<QByteArray> read_file(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    return data;
}

}  // namespace kit::io
