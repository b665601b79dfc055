#include "settings_file.h"

#include "identity.h"

#include "io/atomic_file.h"
#include "platform/paths.h"
#include "text/number_text.h"
#include "text/plain_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include <sys/stat.h>

namespace vondrel {

Settings default_config() {
    Settings s = Settings::object();
    for (const SettingDef& def : settings_table()) s[def.name] = def.fallback;
    return s;
}

QString _documents_dir() { return kit::platform::documents_folder(kit::platform::DocumentsFallback::Home); }

QString data_folder() {
    return _documents_dir() + '/' + QString::fromLatin1(DATA_DIRNAME) + '/' + QString::fromLatin1(APP_NAME);
}

QString _config_path() {
    const QString folder = data_folder();
    QDir().mkpath(folder);
    return folder + '/' + QString::fromLatin1(CONFIG_NAME);
}

QString kept_file_path(const QString& path, int n) {
    return path + (n <= 1 ? QStringLiteral(".bad") : QStringLiteral(".bad-%1").arg(n));
}

QString reset_kept_as(const Settings& cfg) {
    constexpr std::size_t MAX_NAME_BYTES = 255;
    auto it = cfg.is_object() ? cfg.find(RESET_KEPT_AS_KEY) : cfg.end();
    if (it == cfg.end() || !it->is_string() || it->get_ref<const std::string&>().size() > MAX_NAME_BYTES) return QString();
    const QString name = kit::text::plain_line(QString::fromStdString(it->get<std::string>()));
    if (name.isEmpty() || name.contains('/') || name == QLatin1String(".") || name == QLatin1String("..")) return QString();
    return name;
}

QByteArray config_text(const Settings& cfg) { return QByteArray::fromStdString(kit::json::write(cfg, 2, "\r\n")); }

namespace {

// The widget writes some values by itself (its position, a located site and its time, the autostart
// flag from the tray popup), none of them longer than this as written.
constexpr qint64 OWN_VALUE_BYTES = 20;

// The size of the written settings, with each of the fourteen settings counted at no less than
// OWN_VALUE_BYTES. No value the widget writes by itself makes it larger, so settings that are
// within the bound by this count stay within it however often the widget saves them.
qint64 reserved_size(const Settings& cfg) {
    qint64 size = config_text(cfg).size();
    for (const SettingDef& def : settings_table()) {
        auto it = cfg.find(def.name);
        const qint64 own = it == cfg.end() ? 0 : qint64(kit::json::write(*it, 2).size());
        size += std::max<qint64>(0, OWN_VALUE_BYTES - own);
    }
    return size;
}

bool within_bound(const Settings& cfg) { return reserved_size(cfg) <= kit::io::MAX_OWN_FILE_BYTES; }

// The file's settings over the defaults, when the bytes hold a JSON object whose settings the
// widget can write back and read again (a file of raw non-ASCII text grows when it is written with
// escapes).
std::optional<Settings> usable_settings(const QByteArray& bytes) {
    auto parsed = kit::json::parse(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    Settings settings = default_config();
    kit::json::assign_members(settings, *parsed);
    if (!within_bound(settings)) return std::nullopt;
    return settings;
}

// What stands at a path, as far as the file system tells it.
struct Found {
    bool any = false;      // something, a link that points nowhere too
    bool regular = false;  // a regular file, or a link to one
    int unknown = 0;       // the errno of a look that failed for another reason than there being nothing
};

Found look(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return {false, false, errno};
    }
    Found found{true, S_ISREG(st.st_mode), 0};
    if (S_ISLNK(st.st_mode)) {
        if (::stat(name.constData(), &st) == 0) found.regular = S_ISREG(st.st_mode);
        else if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) found.unknown = errno;
    }
    return found;
}

// Nothing stands at `path`, not even a link that points nowhere.
bool is_free(const QString& path) {
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

// Whether `kept` is a plain file holding `bytes` (a file kept before that has not been replaced since).
bool holds(const QString& kept, const QByteArray& bytes) {
    const QFileInfo info(kept);
    if (!info.isFile() || info.isSymLink() || info.size() != bytes.size()) return false;
    const kit::Result<QByteArray> there = kit::io::read_whole(kept, bytes.size());
    return there && *there == bytes;
}

// Keeps the unusable settings file at `path` in the first free one of <path>.bad, <path>.bad-2, …:
// a copy of `bytes` when it could be read, else the file itself moved there. One kept before with
// the same bytes serves again (the widget was not saved since). A link is moved itself, never
// copied: the file it points to is not ours, and a save through the link would write over it.
// False when nothing worked.
bool set_aside(const QString& path, const QByteArray* bytes, QString* kept_as) {
    const bool link = QFileInfo(path).isSymLink();
    QString slot;
    for (int n = 1; n <= MAX_KEPT_FILES && slot.isEmpty(); ++n) {
        const QString kept = kept_file_path(path, n);
        if (bytes && !link && holds(kept, *bytes)) {
            if (kept_as) *kept_as = kept;
            return true;
        }
        if (is_free(kept)) slot = kept;
    }
    if (slot.isEmpty()) return false;
    bool kept = bytes && !link && kit::io::write_atomic_no_follow(slot, *bytes).ok();
    if (!kept) kept = std::rename(QFile::encodeName(path).constData(), QFile::encodeName(slot).constData()) == 0;
    if (kept && kept_as) *kept_as = slot;
    return kept;
}

}  // namespace

Settings load_or_create_config(const QString& path, const QString& legacy_path, bool* keep_in_place, QString* kept_as,
                               QString* not_read) {
    Settings settings = default_config();
    bool keep = false;
    // A failure that passes (too many open files, no memory for the moment, a disk error) says
    // nothing of the file: nothing is set aside, and nothing may be saved over it in this run.
    QString passing;
    const auto passed = [&](int code) {
        if (!kit::io::is_passing_failure(code)) return false;
        passing = kit::io::failure_words(kit::Error{QString(), code});
        keep = true;
        return true;
    };
    const Found at = look(path);
    QString source = path;
    if (passed(at.unknown)) {
        source.clear();
    } else if (!at.regular) {
        // Something that is no file (a folder, say) stands where the settings file belongs, or a
        // link that points nowhere: written through, it would create a file we know nothing of.
        if (at.any) keep = !set_aside(path, nullptr, kept_as);
        const Found legacy = look(legacy_path);
        source = !passed(legacy.unknown) && legacy.regular ? legacy_path : QString();
    }
    if (!source.isEmpty()) {
        const kit::Result<QByteArray> bytes = kit::io::read_whole(source, kit::io::MAX_OWN_FILE_BYTES);
        if (!bytes && passed(bytes.error_code())) {
            // The defaults serve this run; the file is as it was.
        } else if (auto usable = bytes ? usable_settings(*bytes) : std::nullopt) {
            settings = std::move(*usable);
        } else if (source == path) {
            // Unusable (unreadable, too large as read or as it would be written, not UTF-8, a
            // byte-order mark, not JSON, not an object, no plain file by now): the defaults serve
            // this run, and the user's file is kept for them.
            keep = !set_aside(path, bytes ? &*bytes : nullptr, kept_as);
        }
    } else if (!at.any && passing.isEmpty()) {
        (void)save_config(path, settings);
    }
    if (keep_in_place) *keep_in_place = keep;
    if (not_read) *not_read = passing;
    return settings;
}

kit::Result<> save_config(const QString& path, const Settings& cfg) {
    // Nothing is written that the next start would not read.
    if (!within_bound(cfg))
        return kit::Error{QStringLiteral("settings too large (over %1)").arg(kit::text::size_text(kit::io::MAX_OWN_FILE_BYTES))};
    return kit::io::write_atomic(path, config_text(cfg));
}

}  // namespace vondrel
