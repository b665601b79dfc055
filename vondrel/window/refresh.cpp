// The refresh: fetch the forecast for the stored coordinates and fill the eight rows.

#include "title_bar.h"
#include "vondrel_window.h"

#include "conditions/endpoints.h"
#include "conditions/forecast.h"

#include <QApplication>
#include <QLabel>

namespace vondrel {

kit::json::Value Vondrel::fetch_open_meteo(const QString& lat, const QString& lon) {
    return fetch_forecast(endpoints().forecast, lat, lon);
}

void Vondrel::refresh() {
    r_time->v->setText(QStringLiteral("Refreshing\u2026"));
    QApplication::processEvents();
    const RowSettings s = row_settings(cfg);
    if (s.lat.isEmpty() || s.lon.isEmpty()) {
        r_time->v->setText(QStringLiteral("Set location in Settings"));
        for (KeyValueRow* row : {r_sky, r_dew, r_pres, r_wind, r_sun, r_moon}) row->v->setText(QStringLiteral("\u2014"));
        r_loc->v->setText(_with_settings_note(QString()));
        return;
    }
    ConditionRows rows;
    try {
        rows = conditions_rows(fetch_open_meteo(s.lat, s.lon), s, QDateTime::currentDateTimeUtc());
    } catch (const std::exception& e) {
        r_time->v->setText(QStringLiteral("Fetch failed"));
        r_loc->v->setText(_with_settings_note(first_chars(QString::fromUtf8(e.what()), 80)));
        return;
    }
    r_time->v->setText(rows.time);
    r_loc->v->setText(_with_settings_note(rows.loc));
    r_sky->v->setText(rows.sky);
    r_dew->v->setText(rows.dew);
    r_pres->v->setText(rows.pres);
    r_wind->v->setText(rows.wind);
    r_sun->v->setText(rows.sun);
    r_moon->v->setText(rows.moon);
}

}  // namespace vondrel
