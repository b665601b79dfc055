// Any bytes as the settings file: loading never fails and always gives every setting; every value
// the window reads from it reads without fault; saving and loading again keeps the settings.

#include "conditions/failure.h"
#include "conditions/forecast.h"
#include "conditions/scheduling.h"
#include "conditions/settings_values.h"
#include "window/dialogs.h"
#include "window/placement.h"
#include "window/settings_file.h"

#include "io/atomic_file.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

int clamped(std::optional<std::int64_t> v, int fallback) {
    return v ? int(std::clamp<std::int64_t>(*v, INT32_MIN, INT32_MAX)) : fallback;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("vondrel_config.json"));
    const QString legacy = folder.filePath(QStringLiteral("legacy.json"));
    QFile::remove(path + QStringLiteral(".bad"));
    if (!kit::io::write_atomic(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) std::abort();

    const vondrel::Settings cfg = vondrel::load_or_create_config(path, legacy);
    const vondrel::Settings defaults = vondrel::default_config();
    if (!cfg.is_object()) std::abort();
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        if (!cfg.contains(it.key())) std::abort();
    }
    for (auto it = cfg.begin(); it != cfg.end(); ++it) {
        (void)vondrel::truth(it.value());
        (void)vondrel::to_int(it.value());
        (void)vondrel::value_text(it.value());
    }
    const int period = vondrel::refresh_interval_ms(vondrel::setting(cfg, vondrel::Key::RefreshMinutes));
    if (period < 60000 || period > 3600000) std::abort();
    const vondrel::RowSettings rows = vondrel::row_settings(cfg);
    try {
        (void)vondrel::is_imperial(rows.units);
    } catch (const vondrel::Failure&) {
    }
    (void)vondrel::dialog_units_imperial(vondrel::setting(cfg, vondrel::Key::Units));
    const QRect area(0, 0, 1920, 1040);
    (void)vondrel::restored_position(QPoint(clamped(vondrel::to_int(vondrel::setting(cfg, vondrel::Key::WindowX)), 0),
                                            clamped(vondrel::to_int(vondrel::setting(cfg, vondrel::Key::WindowY)), 0)),
                                     QSize(480, 246), {area}, area);
    (void)vondrel::popup_position(QPoint(1800, 1000), QSize(200, 120), area,
                                  clamped(vondrel::to_int(vondrel::setting(cfg, vondrel::Key::TrayPopupDx)), 220),
                                  clamped(vondrel::to_int(vondrel::setting(cfg, vondrel::Key::TrayPopupDy)), 80));

    // What a save writes loads back as the same settings.
    if (!vondrel::save_config(path, cfg)) std::abort();
    const vondrel::Settings again = vondrel::load_or_create_config(path, legacy);
    if (vondrel::config_text(again) != vondrel::config_text(cfg)) std::abort();
    return 0;
}
