#pragma once
// Every file the suite writes goes through here: the bytes go to a temporary file beside the target,
// which is renamed over the target only when the whole write succeeded. A crash, a full disk or a
// failed write leaves the old file as it was.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kit::io {

// Writes `data` to `path` atomically. Returns nothing on success, or the failure's description.
std::optional<QString> write_file_atomic(const QString& path, const QByteArray& data);

// Reads a whole file. Returns nothing when it cannot be opened or read; `error` gets the reason.
std::optional<QByteArray> read_file(const QString& path, QString* error = nullptr);

}  // namespace kit::io
