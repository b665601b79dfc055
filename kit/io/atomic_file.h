#pragma once
// Every file the suite writes goes through here: the bytes go to a temporary file in the target's
// folder, which takes the target's name only when the whole write succeeded. A crash, a full disk or
// a failed write leaves the old file as it was.
//
// The temporary file has no name where the file system allows it (O_TMPFILE): a save killed while it
// writes leaves nothing behind. It gets a name of the suite's own only for the moment before it
// replaces the target (a new name cannot replace an old one any other way), or for the whole save
// where the file system has no unnamed files: ".<name>.quorvel-" and six letters or digits, hidden,
// beside the target. A save removes only such names of its own target's left by killed saves, and
// only when they are plain files of this user's that no process holds: every other file stays.
//
// Every file the suite reads of the user's goes through read_whole: opened without blocking and read
// only when it is a plain file, so that a FIFO or a device in its place never holds up a window.

#include "io/result.h"

#include <QByteArray>
#include <QString>


namespace kit::io {

// The longest file the programs read as one of their own (settings, profiles): far above any real
// one, far below what would hold up the program.
inline constexpr qint64 MAX_OWN_FILE_BYTES = qint64(1) << 20;

// The Error code of read_whole, and of a save, when what stands at the path is no plain file (a
// folder, a FIFO, a device): not an errno.
inline constexpr int NOT_A_REGULAR_FILE = -1;

// Writes `data` to `path` atomically, or says why it could not: "name too long" when the file name
// leaves no room for the temporary file's name beside it, so that a file that can be written once can
// always be written again. A link at `path` is followed (to the end of a chain of links): the file it
// points to is replaced, in its own folder, and the link stays.
Result<> write_atomic(const QString& path, const QByteArray& data);

// As write_atomic, but what stands at `path` afterwards is always a plain file: a symbolic link in
// its place is replaced by the file, never written through, so the file it points to (or the one a
// dangling link names) is left as it was.
Result<> write_atomic_no_follow(const QString& path, const QByteArray& data);

// Whether a file of this name can be written atomically in its folder, now and again later: the
// name leaves room for the temporary file's name beside it.
bool name_fits_atomic_write(const QString& path);

// The name a temporary file of a save of `file_name` has when it has one: ".<file_name>.quorvel-"
// followed by `six` (six letters or digits).
QString temporary_name(const QString& file_name, const QString& six);

// For tests: whether saves may write through an unnamed temporary file where the file system allows
// it (the default), or always through a named one, as on a file system without unnamed files.
void allow_unnamed_temporaries(bool allowed);

// Reads a whole file, or says why it could not: it cannot be opened or read (with its errno), it is
// no plain file (NOT_A_REGULAR_FILE; a FIFO is never waited for), or it holds more than `max_bytes`
// (when that is not negative).
Result<QByteArray> read_whole(const QString& path, qint64 max_bytes = -1);

// Whether a failure is one that passes: the system was short of something for a moment (open files,
// memory), a call was interrupted or would have had to wait, or the disk answered with an error. The
// file may be perfectly good: nothing may be concluded about it.
bool is_passing_failure(int code);

// A failure's reason in plain words for the user, e.g. "the disk is full", "too many open files";
// the failure's own text where its code has no words of ours.
QString failure_words(const Error& failure);

}  // namespace kit::io
