#include "settings_file.h"

#include "identity.h"

#include "io/atomic_file.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace vondrel {

Settings default_config() {
    Settings s = Settings::object();
    for (const SettingDef& def : settings_table()) s[def.name] = def.fallback;
    return s;
}

QString _documents_dir() { return kit::platform::data_root(); }

QString data_folder() {
    return _documents_dir() + '/' + QString::fromLatin1(DATA_DIRNAME) + '/' + QString::fromLatin1(APP_NAME);
}

QString _config_path() {
    const QString folder = data_folder();
    QDir().mkpath(folder);
    return folder + '/' + QString::fromLatin1(CONFIG_NAME);
}

QByteArray config_text(const Settings& cfg) { return QByteArray::fromStdString(kit::json::write(cfg, 2, "\r\n")); }

namespace {

bool is_regular_file(const QString& path) {
    QFileInfo info(path);
    return info.exists() && info.isFile();
}

// Keeps the unusable settings file at `path` as <path>.bad: a copy of `bytes` when it could be
// read, else the file itself moved there. A link is moved itself, never copied: the file it points
// to is not ours, and a save through the link would write over it. Likewise no copy goes through a
// link that stands at <path>.bad. False when nothing worked.
bool set_aside(const QString& path, const QByteArray* bytes, QString* kept_as) {
    const QString bad = path + QStringLiteral(".bad");
    const bool link = QFileInfo(path).isSymLink() || QFileInfo(bad).isSymLink();
    bool kept = bytes && !link && kit::io::write_atomic(bad, *bytes).ok();
    if (!kept) kept = std::rename(QFile::encodeName(path).constData(), QFile::encodeName(bad).constData()) == 0;
    if (kept && kept_as) *kept_as = bad;
    return kept;
}

}  // namespace

Settings load_or_create_config(const QString& path, const QString& legacy_path, bool* keep_in_place, QString* kept_as) {
    Settings settings = default_config();
    bool keep = false;
    // A link that points nowhere stands there too: written through, it would create a file we know
    // nothing of.
    const QFileInfo at(path);
    const bool at_path = at.exists() || at.isSymLink();
    QString source = path;
    if (!is_regular_file(source)) {
        // Something that is no file (a folder, say) stands where the settings file belongs.
        if (at_path) keep = !set_aside(path, nullptr, kept_as);
        source = is_regular_file(legacy_path) ? legacy_path : QString();
    }
    if (!source.isEmpty()) {
        const kit::Result<QByteArray> bytes = kit::io::read_whole(source, kit::io::MAX_OWN_FILE_BYTES);
        std::optional<kit::json::Value> parsed;
        if (bytes) {
            if (auto value = kit::json::parse(*bytes)) parsed = std::move(value).value();
        }
        if (parsed && parsed->is_object()) {
            for (auto it = parsed->begin(); it != parsed->end(); ++it) settings[it.key()] = it.value();
        } else if (source == path) {
            // Unusable (unreadable, too large, not UTF-8, a byte-order mark, not JSON, not an
            // object): the defaults serve this run, and the user's file is kept for them.
            keep = !set_aside(path, bytes ? &*bytes : nullptr, kept_as);
        }
    } else if (!at_path) {
        (void)save_config(path, settings);
    }
    if (keep_in_place) *keep_in_place = keep;
    return settings;
}

kit::Result<> save_config(const QString& path, const Settings& cfg) {
    return kit::io::write_atomic(path, config_text(cfg));
}

}  // namespace vondrel
