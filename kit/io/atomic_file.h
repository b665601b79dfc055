#pragma once
// Every file the suite writes goes through here: the bytes go to a temporary file beside the target,
// which is renamed over the target only when the whole write succeeded. A crash, a full disk or a
// failed write leaves the old file as it was.

#include "io/result.h"

#include <QByteArray>
#include <QString>


namespace kit::io {

// The longest file the programs read as one of their own (settings, profiles): far above any real
// one, far below what would hold up the program.
inline constexpr qint64 MAX_OWN_FILE_BYTES = qint64(1) << 20;

// Writes `data` to `path` atomically, or says why it could not: "name too long" when the file name
// leaves no room for the temporary file's name beside it, so that a file that can be written once can
// always be written again.
Result<> write_atomic(const QString& path, const QByteArray& data);

// As write_atomic, but what stands at `path` afterwards is always a plain file: a symbolic link in
// its place is replaced by the file, never written through, so the file it points to (or the one a
// dangling link names) is left as it was.
Result<> write_atomic_no_follow(const QString& path, const QByteArray& data);

// Whether a file of this name can be written atomically in its folder, now and again later: the
// name leaves room for the temporary file's name beside it.
bool name_fits_atomic_write(const QString& path);

// Reads a whole file, or says why it could not: it cannot be opened or read, or it holds more than
// `max_bytes` (when that is not negative).
Result<QByteArray> read_whole(const QString& path, qint64 max_bytes = -1);

}  // namespace kit::io
