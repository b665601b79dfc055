// The refresh: fetch the forecast for the stored coordinates and fill the eight rows. The request
// runs on a worker thread, one at a time; the rows are written on the GUI thread when it is back.

#include "row_fit.h"
#include "title_bar.h"
#include "vondrel_window.h"

#include "conditions/endpoints.h"
#include "conditions/failure.h"
#include "conditions/forecast.h"

#include <QLabel>
#include <QTimer>


namespace vondrel {

kit::json::Value Vondrel::fetch_open_meteo(const QString& lat, const QString& lon) {
    return fetch_forecast(endpoints().forecast, lat, lon);
}

void Vondrel::refresh() {
    // The passing texts of a refresh keep the window as wide as it is.
    rows_width->hold(true);
    r_time->v->setText(QStringLiteral("Refreshing\u2026"));
    // Asked again while a request runs: one more pass follows it, however often it is asked.
    _refresh_wanted = true;
    // The window's first request waits for the event loop, so the window shows first.
    if (_constructing) return;
    _start_refresh();
}

void Vondrel::_start_refresh() {
    if (!_refresh_wanted || forecast_worker) return;
    _refresh_wanted = false;
    const RowSettings s = row_settings(cfg);
    if (s.lat.isEmpty() || s.lon.isEmpty()) {
        r_time->v->setText(QStringLiteral("Set location in Settings"));
        for (KeyValueRow* row : {r_sky, r_dew, r_pres, r_wind, r_sun, r_moon}) row->v->setText(QStringLiteral("\u2014"));
        r_loc->v->setText(_with_settings_note(QString()));
        rows_width->hold(false);
        return;
    }
    rows_width->hold(true);
    r_time->v->setText(QStringLiteral("Refreshing\u2026"));
    forecast_worker = std::make_unique<ForecastWorker>(
        s.lat, s.lon, [base = endpoints().forecast, lat = s.lat, lon = s.lon] { return fetch_forecast(base, lat, lon); });
    connect(forecast_worker.get(), &QThread::finished, this, &Vondrel::_on_forecast_done);
    forecast_worker->start();
}

void Vondrel::_on_forecast_done() {
    const std::unique_ptr<ForecastWorker> done = std::move(forecast_worker);
    done->wait();
    // The units and the source tag are those of now; the coordinates are those the reply is for.
    RowSettings s = row_settings(cfg);
    s.lat = done->lat;
    s.lon = done->lon;
    QString error = done->error;
    bool shown = false;
    if (done->reply) {
        try {
            const ConditionRows rows = conditions_rows(*done->reply, s, QDateTime::currentDateTimeUtc());
            r_time->v->setText(rows.time);
            r_loc->v->setText(_with_settings_note(rows.loc));
            _show_unit_rows(rows);
            shown = true;
            _last_reply = std::move(done->reply);
            _last_reply_lat = s.lat;
            _last_reply_lon = s.lon;
        } catch (const Failure& e) {
            error = e.text();
        }
    }
    if (!shown) {
        r_time->v->setText(QStringLiteral("Fetch failed"));
        r_loc->v->setText(_with_settings_note(first_chars(error, 80)));
    }
    // A follow-up request keeps the width until its own reply is in.
    if (!_refresh_wanted) rows_width->hold(false);
    _start_refresh();
}

void Vondrel::_show_unit_rows(const ConditionRows& rows) {
    r_sky->v->setText(rows.sky);
    r_dew->v->setText(rows.dew);
    r_pres->v->setText(rows.pres);
    r_wind->v->setText(rows.wind);
    r_sun->v->setText(rows.sun);
    r_moon->v->setText(rows.moon);
}

void Vondrel::_redraw_from_last_reply() {
    if (!_last_reply) return;
    RowSettings s = row_settings(cfg);
    s.lat = _last_reply_lat;
    s.lon = _last_reply_lon;
    try {
        _show_unit_rows(conditions_rows(*_last_reply, s, QDateTime::currentDateTimeUtc()));
    } catch (const Failure&) {
        // Units the rows cannot be made in: the next pass says so.
    }
}

}  // namespace vondrel
