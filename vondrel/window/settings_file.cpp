#include "settings_file.h"

#include "identity.h"

#include "io/atomic_file.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>

namespace vondrel {

Settings default_config() {
    Settings s = Settings::object();
    s["latitude"] = "";
    s["longitude"] = "";
    s["refresh_minutes"] = 5;
    s["units"] = "metric";
    s["auto_location"] = true;
    s["allow_ip_fallback"] = true;
    s["always_on_top"] = true;
    s["autostart"] = false;
    s["last_loc_source"] = "";
    s["last_loc_time"] = 0;
    s["window_x"] = nullptr;
    s["window_y"] = nullptr;
    s["tray_popup_dx"] = 220;
    s["tray_popup_dy"] = 80;
    return s;
}

QString _documents_dir() { return kit::platform::data_root(); }

QString _config_path() {
    const QString folder = _documents_dir() + '/' + QString::fromLatin1(DATA_DIRNAME) + '/' + QString::fromLatin1(APP_NAME);
    QDir().mkpath(folder);
    return folder + '/' + QString::fromLatin1(CONFIG_NAME);
}

QByteArray config_text(const Settings& cfg) { return QByteArray::fromStdString(kit::json::write(cfg, 2, "\r\n")); }

namespace {
bool is_regular_file(const QString& path) {
    QFileInfo info(path);
    return info.exists() && info.isFile();
}
}  // namespace

Settings load_or_create_config(const QString& path, const QString& legacy_path) {
    Settings settings = default_config();
    QString source = path;
    if (!is_regular_file(source) && is_regular_file(legacy_path)) source = legacy_path;
    if (!is_regular_file(source)) {
        save_config(path, settings);
        return settings;
    }
    auto bytes = kit::io::read_file(source);
    std::optional<kit::json::Value> parsed;
    if (bytes) parsed = kit::json::read(*bytes).value;
    if (parsed && parsed->is_object()) {
        for (auto it = parsed->begin(); it != parsed->end(); ++it) settings[it.key()] = it.value();
    } else if (bytes && source == path) {
        // Unusable (not UTF-8, a byte-order mark, not JSON, not an object): the defaults serve this
        // run, and the next save would replace the file, so keep the user's bytes beside it.
        kit::io::write_file_atomic(path + QStringLiteral(".bad"), *bytes);
    }
    return settings;
}

bool save_config(const QString& path, const Settings& cfg) {
    return !kit::io::write_file_atomic(path, config_text(cfg)).has_value();
}

}  // namespace vondrel
