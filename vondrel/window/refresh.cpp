// The refresh: fetch the forecast for the stored coordinates and fill the eight rows. The request
// runs on a worker thread, one at a time; the rows are written on the GUI thread when it is back.

#include "key_value_row.h"
#include "row_fit.h"
#include "vondrel_window.h"

#include "conditions/almanac.h"
#include "conditions/clock.h"
#include "conditions/endpoints.h"
#include "conditions/failure.h"
#include "conditions/forecast.h"
#include "conditions/row_texts.h"
#include "conditions/scheduling.h"
#include "widgets/colours.h"

#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace vondrel {

kit::json::Value Vondrel::fetch_open_meteo(const QString& lat, const QString& lon) {
    return fetch_forecast(endpoints().forecast, lat, lon);
}

void Vondrel::refresh() {
    // The passing texts of a refresh keep the window as wide as it is.
    rows_width->hold(true);
    _show_time(TimeStatus::Refreshing);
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
        for (const Row& row : rows())
            if (row.role != RowRole::Status) (this->*row.member)->v->setText(DASH);
        r_loc->v->setText(_with_settings_note(QString()));
        _forget_figures();
        rows_width->hold(false);
        return;
    }
    rows_width->hold(true);
    _show_time(TimeStatus::Refreshing);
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
            const QDateTime now = clock_now_utc();
            const ConditionRows rows = conditions_rows(*done->reply, s, now);
            const SiteZone zone = reply_zone(*done->reply, now);
            r_loc->v->setText(_with_settings_note(rows.loc));
            _show_unit_rows(rows);
            shown = true;
            _last_reply = std::move(done->reply);
            _last_reply_lat = s.lat;
            _last_reply_lon = s.lon;
            _figures_came_in(zone, now);
        } catch (const Failure& e) {
            error = e.text();
        }
    }
    if (!shown) {
        _show_time(TimeStatus::Failed);
        r_loc->v->setText(_with_settings_note(first_chars(error, 80)));
        // The sun and the moon need no reply.
        _show_local_rows();
    }
    // A follow-up request keeps the width until its own reply is in.
    if (!_refresh_wanted) rows_width->hold(false);
    _start_refresh();
}

void Vondrel::_show_unit_rows(const ConditionRows& texts) {
    for (const Row& row : rows())
        if (row.role != RowRole::Status) (this->*row.member)->v->setText(texts.*row.reply_text);
}

void Vondrel::_redraw_from_last_reply() {
    if (!_last_reply) return;
    RowSettings s = row_settings(cfg);
    s.lat = _last_reply_lat;
    s.lon = _last_reply_lon;
    try {
        _show_unit_rows(conditions_rows(*_last_reply, s, clock_now_utc()));
    } catch (const Failure&) {
        // Units the rows cannot be made in: the next pass says so.
    }
}

// ---- how old the figures are, the time at the site, and the rows that need no reply

namespace {

const QString FIGURES_DIMMED = QStringLiteral("color: %1;").arg(QString::fromLatin1(kit::C_RED_DIM));
// Figures this much older than the refresh period are told as old though no pass failed (the
// computer slept, say).
constexpr qint64 STALE_SLACK_MS = 2LL * 60 * 1000 + FORECAST_TIMEOUT_MS;
// The longest wait for the next minute (a timer may also fire a little early or late).
constexpr qint64 LONGEST_MINUTE_MS = 61LL * 1000;

}  // namespace

SiteZone Vondrel::_site_zone_at(const QDateTime& now) const {
    return _site_zone ? *_site_zone : computer_zone(now);
}

void Vondrel::_figures_came_in(const SiteZone& zone, const QDateTime& now) {
    _figures_at = now;
    _site_zone = zone;
    _midnight = next_local_midnight(now, zone.zone);
    _show_time(TimeStatus::Current);
}

void Vondrel::_forget_figures() {
    _figures_at.reset();
    _site_zone.reset();
    _last_reply.reset();
    _dim_figures(false);
    _midnight = QDateTime();
    if (_minute_timer) _minute_timer->stop();
}

bool Vondrel::_figures_old(TimeStatus status, const QDateTime& now) const {
    if (!_figures_at) return false;
    if (status != TimeStatus::Current) return true;
    return _figures_at->msecsTo(now) > qint64(refresh_interval_ms(setting(cfg, Key::RefreshMinutes))) + STALE_SLACK_MS;
}

void Vondrel::_show_time(TimeStatus status) {
    _time_status = status;
    const QDateTime now = clock_now_utc();
    const SiteZone zone = _site_zone_at(now);
    const bool old = _figures_old(status, now);
    const QString from = old ? QStringLiteral("figures from ") + figures_time(*_figures_at, zone.zone, now) : QString();
    QString text;
    if (status == TimeStatus::Refreshing) {
        text = from.isEmpty() ? QStringLiteral("Refreshing\u2026") : QStringLiteral("Refreshing\u2026 ") + from;
    } else {
        // The time at the site now, in the zone the sun and the moon are given in; then what is
        // wrong with the figures, if anything.
        text = site_time_text(row_settings(cfg), zone, now);
        if (status == TimeStatus::Failed)
            text += from.isEmpty() ? QStringLiteral(" | Fetch failed") : QStringLiteral(" | Fetch failed: ") + from;
        else if (old)
            text += QStringLiteral(" | ") + from;
    }
    r_time->v->setText(text);
    _time_written = text;
    // Figures of a reply that is not the last one asked for (or that are old) pass for current no
    // longer.
    _dim_figures(old);
    _arm_minute(zone.zone, now);
}

void Vondrel::_dim_figures(bool dimmed) {
    if (_figures_dimmed == dimmed) return;
    _figures_dimmed = dimmed;
    for (const Row& row : rows())
        if (row.role == RowRole::Figure) (this->*row.member)->v->setStyleSheet(dimmed ? FIGURES_DIMMED : QString());
}

void Vondrel::_show_local_rows() {
    const RowSettings s = row_settings(cfg);
    if (s.lat.isEmpty() || s.lon.isEmpty()) return;
    const QDateTime now = clock_now_utc();
    const SiteZone zone = _site_zone_at(now);
    const LocalRows texts = local_rows(s, zone, now);
    for (const Row& row : rows())
        if (row.role == RowRole::Local) (this->*row.member)->v->setText(texts.*row.local_text);
    _midnight = next_local_midnight(now, zone.zone);
    // The TIME row as the refresh left it is told again; a text written since (a lookup's) stays.
    if (r_time->v->text() == _time_written) _show_time(_time_status);
    else _arm_minute(zone.zone, now);
}

void Vondrel::_arm_minute(const QTimeZone& zone, const QDateTime& now) {
    if (!_minute_timer) {
        _minute_timer = new QTimer(this);
        _minute_timer->setObjectName(QStringLiteral("minuteTimer"));
        _minute_timer->setSingleShot(true);
        _minute_timer->setTimerType(Qt::PreciseTimer);
        connect(_minute_timer, &QTimer::timeout, this, &Vondrel::_at_minute);
    }
    const QDateTime there = now.toTimeZone(zone);
    _next_minute = there.addMSecs(-(there.time().second() * 1000 + there.time().msec())).addSecs(60);
    _minute_timer->start(int(std::clamp<qint64>(now.msecsTo(_next_minute), 1, LONGEST_MINUTE_MS)));
}

void Vondrel::_at_minute() {
    const QDateTime now = clock_now_utc();
    // A timer may fire a little early: the row turns at the minute itself.
    if (now < _next_minute) {
        _minute_timer->start(int(std::clamp<qint64>(now.msecsTo(_next_minute), 1, LONGEST_MINUTE_MS)));
        return;
    }
    // At the site's midnight the sun and the moon turn to the new day (and the TIME row with them).
    if (_midnight.isValid() && now >= _midnight) {
        _show_local_rows();
        return;
    }
    if (r_time->v->text() == _time_written) _show_time(_time_status);
    else _arm_minute(_site_zone_at(now).zone, now);
}

}  // namespace vondrel
