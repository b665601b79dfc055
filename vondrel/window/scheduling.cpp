// When the widget refreshes and when it looks up the observer's position.

#include "key_value_row.h"
#include "vondrel_window.h"

#include "conditions/scheduling.h"
#include "text/number_text.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace vondrel {

void Vondrel::rearm_timer() {
    const int interval = refresh_interval_ms(setting(cfg, Key::RefreshMinutes));
    timer->stop();
    timer->start(interval);
}

void Vondrel::ensure_location_then_refresh() {
    if (setting_flag(cfg, Key::AutoLocation) || !stored_coordinates(cfg).complete()) {
        r_time->v->setText(QStringLiteral("Locating\u2026 (location service; IP fallback optional)"));
        start_location_worker();
        return;
    }
    refresh();
}

void Vondrel::start_location_worker() {
    if (loc_worker && loc_worker->isRunning()) return;
    loc_worker = std::make_unique<LocationWorker>(setting_flag(cfg, Key::AllowIpFallback));
    connect(loc_worker.get(), &LocationWorker::got_location, this, &Vondrel::on_got_location);
    connect(loc_worker.get(), &LocationWorker::failed, this, &Vondrel::on_location_failed);
    loc_worker->start();
}

void Vondrel::on_got_location(double lat, double lon, const QString& source) {
    cfg[setting_name(Key::Latitude)] = kit::text::fixed(lat, 6);
    cfg[setting_name(Key::Longitude)] = kit::text::fixed(lon, 6);
    cfg[setting_name(Key::LastLocSource)] = source.toStdString();
    cfg[setting_name(Key::LastLocTime)] = QDateTime::currentSecsSinceEpoch();
    save_config();
    refresh();
}

void Vondrel::on_location_failed(const QString& msg) {
    // The row names what failed last: the IP services when they were allowed, as they come after
    // the desktop's location service.
    const auto* worker = qobject_cast<const LocationWorker*>(sender());
    const bool ip_asked = worker ? worker->allow_ip_fallback : setting_flag(cfg, Key::AllowIpFallback);
    r_time->v->setText(ip_asked ? QStringLiteral("Location failed (the IP lookup failed too)")
                                : QStringLiteral("Location failed (is the desktop's location service on?)"));
    r_loc->v->setText(_with_settings_note(first_chars(msg, 80)));
}

}  // namespace vondrel
