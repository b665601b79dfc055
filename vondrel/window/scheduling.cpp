// When the widget refreshes and when it looks up the observer's position.

#include "title_bar.h"
#include "vondrel_window.h"

#include "conditions/scheduling.h"
#include "text/number_text.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace vondrel {

void Vondrel::rearm_timer() {
    const int interval = refresh_interval_ms(setting(cfg, "refresh_minutes", 5));
    timer->stop();
    timer->start(interval);
}

void Vondrel::ensure_location_then_refresh() {
    const kit::json::Value empty_text = "";
    const QString lat = value_text(setting(cfg, "latitude", empty_text)).trimmed();
    const QString lon = value_text(setting(cfg, "longitude", empty_text)).trimmed();
    const bool automatic = truth(setting(cfg, "auto_location", true));
    if (automatic || lat.isEmpty() || lon.isEmpty()) {
        r_time->v->setText(QStringLiteral("Locating\u2026 (location service; IP fallback optional)"));
        start_location_worker();
        return;
    }
    refresh();
}

void Vondrel::start_location_worker() {
    if (loc_worker && loc_worker->isRunning()) return;
    loc_worker = std::make_unique<LocationWorker>(truth(setting(cfg, "allow_ip_fallback", true)));
    connect(loc_worker.get(), &LocationWorker::got_location, this, &Vondrel::on_got_location);
    connect(loc_worker.get(), &LocationWorker::failed, this, &Vondrel::on_location_failed);
    loc_worker->start();
}

void Vondrel::on_got_location(double lat, double lon, const QString& source) {
    cfg["latitude"] = kit::text::fixed(lat, 6);
    cfg["longitude"] = kit::text::fixed(lon, 6);
    cfg["last_loc_source"] = source.toStdString();
    cfg["last_loc_time"] = QDateTime::currentSecsSinceEpoch();
    save_config();
    refresh();
}

void Vondrel::on_location_failed(const QString& msg) {
    r_time->v->setText(QStringLiteral("Location failed (is the desktop's location service on?)"));
    r_loc->v->setText(_with_settings_note(first_chars(msg, 80)));
}

}  // namespace vondrel
