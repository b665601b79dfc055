// Any bytes as the settings file: loading never fails and always gives every setting; every value
// the window reads from it reads without fault; saving and loading again keeps the settings.

#include "conditions/failure.h"
#include "conditions/forecast.h"
#include "conditions/placement.h"
#include "conditions/scheduling.h"
#include "conditions/settings_file.h"
#include "conditions/settings_values.h"

#include "io/atomic_file.h"
#include "text/plain_text.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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
    // What the rows show of the settings is plain, and no longer than the widget's own texts.
    if (!vondrel::plain_coordinate(rows.lat) || !vondrel::plain_coordinate(rows.lon)) std::abort();
    if (rows.last_loc_source.size() > 4 * vondrel::SHORT_TEXT_MAX_CHARS || kit::text::plain_line(rows.last_loc_source) != rows.last_loc_source)
        std::abort();
    try {
        (void)vondrel::is_imperial(rows.units);
    } catch (const vondrel::Failure&) {
    }
    (void)vondrel::dialog_units_imperial(vondrel::setting(cfg, vondrel::Key::Units));
    // The placement as the window makes it from these settings.
    const QRect area(0, 0, 1920, 1040);
    if (const std::optional<QPoint> stored = vondrel::stored_window_position(cfg)) {
        const std::optional<QPoint> p = vondrel::restored_position(*stored, QSize(480, 246), {area}, area);
        if (!p) std::abort();
    }
    const QPoint offset = vondrel::popup_offset(cfg);
    const QSize popup(200, 120);
    const QPoint p = vondrel::popup_position(QPoint(1800, 1000), popup, area, offset.x(), offset.y());
    if (!QRect(area.topLeft() + QPoint(6, 6), area.bottomRight() - QPoint(6, 6)).contains(QRect(p, popup))) std::abort();

    // What a save writes loads back as the same settings.
    if (!vondrel::save_config(path, cfg)) std::abort();
    const vondrel::Settings again = vondrel::load_or_create_config(path, legacy);
    if (vondrel::config_text(again) != vondrel::config_text(cfg)) std::abort();
    return 0;
}
