#include "atomic_file.h"

#include "text/number_text.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit::io {

namespace {

// A temporary file's name: "." and the saved file's name, then the suite's mark and six random
// letters or digits: ".P1.json.quorvel-Ab3xZ9". Hidden, named after the file it is for and marked as
// the suite's, it is no name a person or another program gives a file.
constexpr char MARK[] = ".quorvel-";
constexpr int RANDOM_CHARS = 6;
constexpr qsizetype TEMPORARY_EXTRA_BYTES = 1 + qsizetype(sizeof MARK - 1) + RANDOM_CHARS;

// A link followed to the end of a chain of links: no longer ones than the kernel follows.
constexpr int MAX_LINKS = 40;

std::atomic<bool> unnamed_allowed{true};

QString errno_text(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

Error system_error(int err) { return Error{errno_text(err), err}; }

Error not_a_plain_file() { return Error{QStringLiteral("not a plain file"), NOT_A_REGULAR_FILE}; }

bool letter_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::string own_prefix(const std::string& file_name) { return '.' + file_name + MARK; }

// Whether `entry` is the name of a temporary file of a save of the file whose prefix is `prefix`:
// the prefix, then six letters or digits, and nothing else.
bool is_own_temporary_name(const char* entry, const std::string& prefix) {
    const size_t length = std::strlen(entry);
    if (length != prefix.size() + RANDOM_CHARS || std::strncmp(entry, prefix.data(), prefix.size()) != 0) return false;
    return std::all_of(entry + prefix.size(), entry + length, letter_or_digit);
}

std::string random_chars() {
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    for (int i = 0; i < RANDOM_CHARS; ++i) out += chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))];
    return out;
}

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

FileId id_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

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
            for (const FileId& w : wanted) {
                if (w == id_of(st)) held.push_back(w);
            }
        }
        ::closedir(open_files);
    }
    ::closedir(processes);
    return held;
}

// Removes the temporary files that saves of `file_name` into the folder open as `dir` left behind
// when they were killed: names of exactly their form (own_prefix and six letters or digits) that
// are plain files of this user's with no other name, held by no process. A save under way holds
// its temporary file from the moment it has it until it is renamed, and checks before the rename
// that it was not taken (write_and_replace). Nothing else in the folder is touched.
void remove_stale_temporaries(int dir, const std::string& file_name) {
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const std::string prefix = own_prefix(file_name);
    struct Candidate {
        std::string name;
        FileId id;
    };
    std::vector<Candidate> candidates;
    while (const dirent* entry = ::readdir(entries)) {
        if (!is_own_temporary_name(entry->d_name, prefix)) continue;
        struct stat st {};
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) continue;
        candidates.push_back({entry->d_name, id_of(st)});
    }
    ::closedir(entries);
    if (candidates.empty()) return;
    std::vector<FileId> ids;
    for (const Candidate& c : candidates) ids.push_back(c.id);
    const std::vector<FileId> held = files_held(ids);
    for (const Candidate& c : candidates) {
        if (std::find(held.begin(), held.end(), c.id) != held.end()) continue;
        // Still the same file under that name.
        struct stat st {};
        if (::fstatat(dir, c.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (id_of(st) == c.id) ::unlinkat(dir, c.name.c_str(), 0);
    }
}

// Whether the file open as `fd` has no name (left): an unnamed one not linked yet, or a named one
// that a cleaner in another process took.
bool unlinked(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink == 0;
}

// How one try of a save ended besides its result.
enum class Outcome {
    Done,
    Taken,      // a cleaner in another process took the temporary file meanwhile: try again
    NoUnnamed,  // the unnamed file could not be given a name: try again with a named one
};

// Writes `data` to a temporary file in the folder open as `dir` and renames it over `name` there.
// The file gets `mode` when it is given (the permissions of the file it replaces), else those a new
// file gets. Unnamed where the file system allows it and `unnamed` is set: it is given its name only
// when it is whole (linkat cannot replace a name, so it is linked under a temporary name first and
// renamed from there).
Result<> write_and_replace(int dir, const std::string& name, const QByteArray& data, std::optional<mode_t> mode,
                           bool unnamed, Outcome& outcome) {
    const std::string prefix = own_prefix(name);
    // 0666 less the umask, as a new file gets; a file that replaces another gets its permissions
    // below, and until then no one else may open it.
    const mode_t create_mode = mode ? 0600 : 0666;
    int fd = unnamed ? ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, create_mode) : -1;
    unnamed = fd >= 0;
    std::string temporary;  // its name once it has one
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = prefix + random_chars();
        fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) return system_error(errno);
    }
    const auto fail = [&](int err) -> Result<> {
        // The temporary file goes, unless its name is no longer this file's.
        struct stat under_name {}, written {};
        if (!temporary.empty() && ::fstatat(dir, temporary.c_str(), &under_name, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::fstat(fd, &written) == 0 && id_of(under_name) == id_of(written))
            ::unlinkat(dir, temporary.c_str(), 0);
        ::close(fd);
        return system_error(err);
    };
    if (mode && ::fchmod(fd, *mode) != 0) return fail(errno);
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : EIO);
        written += n;
    }
    // Space that the file system only takes when the data goes to disk runs out here at the latest.
    if (::fsync(fd) != 0 && errno != EINVAL) return fail(errno);
    if (unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; temporary.empty(); ++attempt) {
            const std::string candidate = prefix + random_chars();
            if (::linkat(AT_FDCWD, self.c_str(), dir, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporary = candidate;
            } else if (errno != EEXIST || attempt >= 100) {
                // No /proc, say: the save is made again through a named file, which says what
                // stands in the way when it is the folder.
                outcome = Outcome::NoUnnamed;
                return fail(errno);
            }
        }
    }
    if (unlinked(fd)) {
        outcome = Outcome::Taken;
        return fail(ENOENT);
    }
    // Renamed while still open, so that it is held until it has its final name.
    if (::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) {
        const int err = errno;
        if (err == ENOENT) outcome = Outcome::Taken;
        return fail(err);
    }
    if (::close(fd) != 0) return system_error(errno);
    return {};
}

// Saves are tried again when a cleaner in another process took the temporary file meanwhile (see
// remove_stale_temporaries).
constexpr int ATTEMPTS = 3;

// The path at the end of the chain of links that starts at `path` (itself when it is no link);
// the file there need not exist.
Result<std::string> followed(std::string path) {
    for (int depth = 0; depth <= MAX_LINKS; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return system_error(errno);
        if (size_t(n) >= target.size()) return system_error(ENAMETOOLONG);
        target.resize(size_t(n));
        if (target.empty()) return system_error(ENOENT);
        path = target.front() == '/' ? target : path.substr(0, path.rfind('/') + 1) + target;
    }
    return system_error(ELOOP);
}

bool name_fits(const std::string& folder, const std::string& name) {
    long limit = ::pathconf(folder.empty() ? "/" : folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    return qsizetype(name.size()) + TEMPORARY_EXTRA_BYTES <= limit;
}

Result<> save(const QString& path, const QByteArray& data, bool follow) {
    std::string target = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
    if (follow) {
        Result<std::string> end = followed(target);
        if (!end) return end.failure();
        target = *end;
    }
    const size_t slash = target.rfind('/');
    const std::string folder = target.substr(0, slash == 0 ? 1 : slash);
    const std::string name = target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return system_error(EISDIR);
    if (!name_fits(folder, name)) return Error{QStringLiteral("name too long"), ENAMETOOLONG};
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return system_error(errno);
    // What stands at the name now: nothing, a plain file whose permissions the new one takes, or a
    // link that the file replaces (a link that is followed ends elsewhere). Nothing else is replaced.
    std::optional<mode_t> mode;
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISREG(st.st_mode)) {
            mode = st.st_mode & 0777;
        } else if (!S_ISLNK(st.st_mode)) {
            ::close(dir);
            return S_ISDIR(st.st_mode) ? system_error(EISDIR) : not_a_plain_file();
        }
    } else if (errno != ENOENT) {
        const int err = errno;
        ::close(dir);
        return system_error(err);
    }
    remove_stale_temporaries(dir, name);
    Result<> saved;
    bool unnamed = unnamed_allowed.load();
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        Outcome outcome = Outcome::Done;
        saved = write_and_replace(dir, name, data, mode, unnamed, outcome);
        if (outcome == Outcome::Done) break;
        if (outcome == Outcome::NoUnnamed) unnamed = false;
    }
    ::close(dir);
    return saved;
}

}  // namespace

bool name_fits_atomic_write(const QString& path) {
    const QFileInfo info(path);
    return name_fits(QFile::encodeName(info.absolutePath()).toStdString(), QFile::encodeName(info.fileName()).toStdString());
}

QString temporary_name(const QString& file_name, const QString& six) {
    return QFile::decodeName(QByteArray::fromStdString(own_prefix(QFile::encodeName(file_name).toStdString()))) + six;
}

void allow_unnamed_temporaries(bool allowed) { unnamed_allowed = allowed; }

Result<> write_atomic_no_follow(const QString& path, const QByteArray& data) { return save(path, data, false); }

Result<> write_atomic(const QString& path, const QByteArray& data) { return save(path, data, true); }

Result<QByteArray> read_whole(const QString& path, qint64 max_bytes) {
    const QByteArray name = QFile::encodeName(path);
    // Without blocking: a FIFO (or a device) in the file's place opens at once, and is refused.
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && (errno != EINTR || attempt >= 100)) return system_error(errno);
    }
    const auto fail = [fd](Error error) -> Result<QByteArray> {
        ::close(fd);
        return error;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(system_error(errno));
    if (!S_ISREG(st.st_mode)) return fail(not_a_plain_file());
    // One byte more than allowed tells a file that is too large, whatever size it claims.
    const qint64 wanted = max_bytes < 0 ? std::numeric_limits<qint64>::max() : max_bytes + 1;
    QByteArray data;
    data.reserve(qsizetype(std::min<qint64>(wanted, std::max<qint64>(st.st_size, 0) + 1)));
    char buffer[64 * 1024];
    for (int waits = 0; data.size() < wanted;) {
        const ssize_t n = ::read(fd, buffer, size_t(std::min<qint64>(qint64(sizeof buffer), wanted - data.size())));
        if (n < 0 && errno == EINTR) continue;
        // A plain file that would have to be waited for (a lock, a network file system): briefly.
        if (n < 0 && errno == EAGAIN && ++waits < 20) {
            ::usleep(5000);
            continue;
        }
        if (n < 0) return fail(system_error(errno));
        if (n == 0) break;
        data.append(buffer, qsizetype(n));
    }
    ::close(fd);
    if (max_bytes >= 0 && data.size() > max_bytes)
        return Error{QStringLiteral("file too large (over %1)").arg(kit::text::size_text(max_bytes))};
    return data;
}

bool is_passing_failure(int code) {
    switch (code) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case EINTR:
    case EAGAIN:
    case EIO:
        return true;
    default:
        return false;
    }
}

QString failure_words(const Error& failure) {
    switch (failure.code) {
    case ENOSPC: return QStringLiteral("the disk is full");
    case EDQUOT: return QStringLiteral("the disk quota is used up");
    case EFBIG: return QStringLiteral("the file would be larger than the system allows");
    case EACCES:
    case EPERM: return QStringLiteral("no permission");
    case EROFS: return QStringLiteral("the disk is read-only");
    case EIO: return QStringLiteral("the disk reported an error");
    case EMFILE:
    case ENFILE: return QStringLiteral("too many open files");
    case ENOMEM: return QStringLiteral("not enough memory");
    case EINTR: return QStringLiteral("interrupted");
    case EAGAIN: return QStringLiteral("the system was busy");
    case ENOENT: return QStringLiteral("the file or its folder is missing");
    case ENOTDIR: return QStringLiteral("a file stands where a folder belongs");
    case EISDIR: return QStringLiteral("a folder stands in its place");
    case ENAMETOOLONG: return QStringLiteral("the name is too long");
    case ELOOP: return QStringLiteral("too many links in a row");
    case NOT_A_REGULAR_FILE: return QStringLiteral("something that is no plain file stands in its place");
    default: return failure.text;
    }
}

}  // namespace kit::io
