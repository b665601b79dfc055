#include "atomic_file.h"

#include "text/number_text.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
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

// Whether the six characters of a temporary file's name after its "." are letters or digits of at
// least two kinds (upper-case letters, lower-case letters, digits).
bool mixed_letters_or_digits(const char* six) {
    unsigned kinds = 0;
    for (int i = 0; i < TEMPORARY_SUFFIX_BYTES - 1; ++i) {
        const char c = six[i];
        if (c >= 'A' && c <= 'Z') kinds |= 1;
        else if (c >= 'a' && c <= 'z') kinds |= 2;
        else if (c >= '0' && c <= '9') kinds |= 4;
        else return false;
    }
    return (kinds & (kinds - 1)) != 0;
}

// Whether a name in a folder is that of a temporary file of this writer's: a name, "." and six
// letters or digits of at least two kinds, as QSaveFile's random letters almost always are and ours
// always are. A user's own "Night.json.backup" or "notes.202612" is of one kind and never taken for one.
bool is_temporary_name(const char* name) {
    const size_t length = std::strlen(name);
    if (length <= size_t(TEMPORARY_SUFFIX_BYTES)) return false;
    const char* dot = name + length - TEMPORARY_SUFFIX_BYTES;
    return *dot == '.' && mixed_letters_or_digits(dot + 1);
}

// "." and six random letters or digits, of at least two kinds (see is_temporary_name).
QByteArray temporary_suffix() {
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out;
    do {
        out = ".";
        for (qsizetype i = 1; i < TEMPORARY_SUFFIX_BYTES; ++i)
            out += chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))];
    } while (!mixed_letters_or_digits(out.constData() + 1));
    return out;
}

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

// The files of `wanted` that some process has open, as far as /proc shows them (every process of
// this user); all of them when /proc cannot be read, so that nothing is taken from a writer unseen.
std::vector<FileId> files_held(const std::vector<FileId>& wanted) {
    DIR* own = ::opendir("/proc/self/fd");
    if (!own) return wanted;
    ::closedir(own);
    DIR* processes = ::opendir("/proc");
    if (!processes) return wanted;
    std::vector<FileId> held;
    while (const dirent* process = ::readdir(processes)) {
        if (process->d_name[0] < '0' || process->d_name[0] > '9') continue;
        const std::string fds = std::string("/proc/") + process->d_name + "/fd";
        DIR* open_files = ::opendir(fds.c_str());
        if (!open_files) continue;  // another user's process, or one that has just ended
        while (const dirent* fd = ::readdir(open_files)) {
            if (fd->d_name[0] == '.') continue;
            struct stat st {};
            if (::stat((fds + '/' + fd->d_name).c_str(), &st) != 0) continue;
            const FileId id{st.st_dev, st.st_ino};
            for (const FileId& w : wanted) {
                if (w == id) held.push_back(id);
            }
        }
        ::closedir(open_files);
    }
    ::closedir(processes);
    return held;
}

// Removes the temporary files that saves into `folder` left behind when they were killed: every
// file of this user's there with a temporary file's name that no process holds open. A save under
// way holds its temporary file from the moment it has it until it is renamed, and checks before the
// rename that it was not taken (write_atomic).
void remove_stale_temporaries(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir) return;
    struct Candidate {
        std::string name;
        FileId id;
    };
    std::vector<Candidate> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_temporary_name(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        candidates.push_back({entry->d_name, {st.st_dev, st.st_ino}});
    }
    if (!candidates.empty()) {
        std::vector<FileId> ids;
        for (const Candidate& c : candidates) ids.push_back(c.id);
        const std::vector<FileId> held = files_held(ids);
        for (const Candidate& c : candidates) {
            if (std::find(held.begin(), held.end(), c.id) != held.end()) continue;
            // Still the same file under that name.
            struct stat st {};
            if (::fstatat(::dirfd(dir), c.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (FileId{st.st_dev, st.st_ino} == c.id) ::unlinkat(::dirfd(dir), c.name.c_str(), 0);
        }
    }
    ::closedir(dir);
}

// Whether the file open as `fd` has lost its name meanwhile.
bool unlinked(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink == 0;
}

// Saves are tried again when a cleaner in another process took the temporary file meanwhile (see
// remove_stale_temporaries); `taken` says so.
constexpr int ATTEMPTS = 3;

// A link stands at `path`: the data goes to a new temporary file beside the link, which is then
// renamed over the link itself (a rename replaces the name, it does not follow it).
Result<> replace_link_with_file(const QString& path, const QByteArray& data, bool& taken) {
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
    if (unlinked(fd)) {
        taken = true;
        return fail(ENOENT);
    }
    // Renamed while still open, so that it is held until it has its final name.
    if (::rename(temporary.constData(), target.constData()) != 0) return fail(errno);
    if (::close(std::exchange(fd, -1)) != 0) return Error{errno_text(errno)};
    return {};
}

Result<> save_through_qsavefile(const QString& path, const QByteArray& data, bool& taken) {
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
    // Where QSaveFile's temporary file has a name (no unnamed files on this file system), commit()
    // closes it before it renames it: a failed rename whose temporary file is gone may have lost it
    // to a cleaner in that moment.
    char temporary[PATH_MAX] = {};
    const QByteArray fd_link = "/proc/self/fd/" + QByteArray::number(file.handle());
    struct stat st {};
    const bool named = ::readlink(fd_link.constData(), temporary, sizeof temporary - 1) > 0 && ::lstat(temporary, &st) == 0;
    if (!file.commit()) {
        const QString err = file.errorString();
        taken = named && ::lstat(temporary, &st) != 0 && errno == ENOENT;
        return Error{err.isEmpty() ? QStringLiteral("commit failed") : err};
    }
    return {};
}

// Runs one of the savers above after the folder's stale temporary files are gone, again when its
// temporary file was taken.
Result<> save(const QString& path, const QByteArray& data,
              Result<> (*saver)(const QString&, const QByteArray&, bool&)) {
    if (!name_fits_atomic_write(path)) return Error{QStringLiteral("name too long")};
    remove_stale_temporaries(QFileInfo(path).absolutePath());
    Result<> saved;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        bool taken = false;
        saved = saver(path, data, taken);
        if (!taken) break;
    }
    return saved;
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
    return save(path, data, is_symlink(path) ? &replace_link_with_file : &save_through_qsavefile);
}

Result<> write_atomic(const QString& path, const QByteArray& data) { return save(path, data, &save_through_qsavefile); }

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
