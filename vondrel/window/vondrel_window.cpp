#include "vondrel_window.h"

#include "autostart.h"
#include "dialogs.h"
#include "identity.h"
#include "placement.h"
#include "row_fit.h"
#include "settings_file.h"
#include "title_bar.h"
#include "tray_popup.h"

#include "conditions/forecast.h"
#include "widgets/palette.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace vondrel {

namespace {

std::optional<bool>& tray_override() {
    static std::optional<bool> value;
    return value;
}

const QString SETTINGS_UNREADABLE = QStringLiteral("Settings file unreadable");
const QString SETTINGS_NOT_SAVED = QStringLiteral("Settings not saved");

int to_int_clamped(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min() / 4, std::numeric_limits<int>::max() / 4));
}

}  // namespace

bool tray_available() {
    if (tray_override()) return *tray_override();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void override_tray_availability(std::optional<bool> available) { tray_override() = available; }

Vondrel::Vondrel() : QWidget(nullptr) {
    cfg_path = _config_path();
    cfg = load_or_create_config();
    if (_cfg_file_kept) _settings_note = SETTINGS_UNREADABLE;
    _apply_window_flags();
    setWindowOpacity(0.0);
    _pos_save_timer = new QTimer(this);
    _pos_save_timer->setSingleShot(true);
    _pos_save_timer->setInterval(250);
    connect(_pos_save_timer, &QTimer::timeout, this, &Vondrel::save_window_pos);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setCursor(kit::red_arrow_cursor());
    // The widget sits on the desktop without being activated: a row cut short must still show its
    // whole text when the pointer rests on it.
    setAttribute(Qt::WA_AlwaysShowToolTips, true);
    icon = load_icon();
    if (icon) setWindowIcon(*icon);

    root = new QFrame(this);
    root->setObjectName(QStringLiteral("rootFrame"));
    tb = new TitleBar(this, QStringLiteral("VONDREL"), true, true, true, true, true);
    connect(tb, &TitleBar::sig_refresh, this, &Vondrel::refresh);
    connect(tb, &TitleBar::sig_settings, this, &Vondrel::open_settings);
    connect(tb, &TitleBar::sig_about, this, &Vondrel::open_about);
    connect(tb, &TitleBar::sig_min, this, &Vondrel::hide_to_tray);
    connect(tb, &TitleBar::sig_close, this, &Vondrel::quit_app);

    r_time = new KeyValueRow(QStringLiteral("TIME"), 86);
    r_loc = new KeyValueRow(QStringLiteral("LAT/LON"), 86);
    r_sky = new KeyValueRow(QStringLiteral("SKY"), 86);
    r_dew = new KeyValueRow(QStringLiteral("DEW"), 86);
    r_pres = new KeyValueRow(QStringLiteral("PRESS"), 86);
    r_wind = new KeyValueRow(QStringLiteral("WIND"), 86);
    r_sun = new KeyValueRow(QStringLiteral("SUN"), 86);
    r_moon = new KeyValueRow(QStringLiteral("MOON"), 86);
    if (!_settings_note.isEmpty()) r_loc->v->setText(_settings_note);
    QFont key_font(QStringLiteral("Calibri"), 12);
    key_font.setWeight(QFont::Weight(800));
    QFont value_font(QStringLiteral("Calibri"), 12);
    value_font.setWeight(QFont::Normal);
    for (KeyValueRow* row : {r_time, r_loc, r_sky, r_dew, r_pres, r_wind, r_sun, r_moon}) {
        row->k->setFont(key_font);
        row->v->setFont(value_font);
    }

    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(7);
    layout->addWidget(tb);
    layout->addWidget(r_time);
    layout->addWidget(r_loc);
    layout->addWidget(make_divider());
    layout->addWidget(r_sky);
    layout->addWidget(make_divider());
    layout->addWidget(r_dew);
    layout->addWidget(make_divider());
    layout->addWidget(r_pres);
    layout->addWidget(r_wind);
    layout->addWidget(r_sun);
    layout->addWidget(r_moon);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(root);

    resize(480, 246);
    // From here on the width follows the longest row.
    new RowsWidth(this, {r_time, r_loc, r_sky, r_dew, r_pres, r_wind, r_sun, r_moon}, QSize(480, 246));
    restore_window_pos();
    tray = setup_tray();
    // Without a tray the window stays shown (see hide_to_tray): its hide button says so.
    if (!tray_available()) {
        tb->btn_min->setEnabled(false);
        tb->btn_min->setToolTip(QStringLiteral("No system tray: the widget cannot hide"));
    }
    popup = std::make_unique<TrayPopup>();
    connect(popup.get(), &TrayPopup::action_settings, this, &Vondrel::open_settings);
    connect(popup.get(), &TrayPopup::action_toggle_show, this, &Vondrel::toggle_show_hide);
    connect(popup.get(), &TrayPopup::action_toggle_autostart, this, &Vondrel::toggle_autostart_from_popup);
    connect(popup.get(), &TrayPopup::action_quit, this, &Vondrel::quit_app);
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Vondrel::refresh);
    rearm_timer();
    apply_autostart_setting();
    ensure_location_then_refresh();
    // A forecast request asked for above starts on the first turn of the event loop.
    _constructing = false;
    QTimer::singleShot(0, this, &Vondrel::_start_refresh);
}

Vondrel::~Vondrel() { _stop_workers(); }

namespace {

// How long the window waits for its threads when it goes: a thread still blocked after that ends
// on its own and deletes itself.
constexpr int WORKER_STOP_MS = 300;

template <class Worker>
void let_go(std::unique_ptr<Worker>& worker, QObject* receiver, const QDeadlineTimer& deadline) {
    if (!worker) return;
    worker->disconnect(receiver);
    if (worker->isRunning() && !worker->wait(deadline)) {
        Worker* w = worker.release();
        QObject::connect(w, &QThread::finished, w, &QObject::deleteLater);
    }
    worker.reset();
}

}  // namespace

void Vondrel::_stop_workers() {
    for (QThread* t : {static_cast<QThread*>(loc_worker.get()), static_cast<QThread*>(forecast_worker.get())})
        if (t) t->requestInterruption();
    const QDeadlineTimer deadline(WORKER_STOP_MS);
    let_go(loc_worker, this, deadline);
    let_go(forecast_worker, this, deadline);
}

void Vondrel::_apply_window_flags() {
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::Tool;
    if (truth(setting(cfg, "always_on_top", true))) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
}

// ---- position memory

void Vondrel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    _pos_save_timer->start();
}

void Vondrel::save_window_pos() {
    if (!isVisible()) return;
    const QPoint p = pos();
    cfg["window_x"] = p.x();
    cfg["window_y"] = p.y();
    save_config();
}

void Vondrel::restore_window_pos() {
    const kit::json::Value none;
    const kit::json::Value& x = setting(cfg, "window_x", none);
    const kit::json::Value& y = setting(cfg, "window_y", none);
    if (x.is_null() || y.is_null()) return;
    const auto xi = to_int(x);
    const auto yi = to_int(y);
    if (!xi || !yi) return;
    QList<QRect> areas;
    for (QScreen* s : QGuiApplication::screens()) areas.append(s->availableGeometry());
    QScreen* primary = QGuiApplication::primaryScreen();
    // Clamp with the size the window will show at: its rows may need more than it was resized to.
    ensurePolished();
    if (layout()) layout()->activate();
    const QSize shown = size().expandedTo(minimumSize());
    const auto p = restored_position(QPoint(to_int_clamped(*xi), to_int_clamped(*yi)), shown, areas,
                                     primary ? primary->availableGeometry() : QRect());
    if (p) move(*p);
}

// ---- show, fade, quit, close

void Vondrel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_did_startup_fade) {
        _did_startup_fade = true;
        _start_fade_in();
    }
}

void Vondrel::_start_fade_in() {
    setWindowOpacity(0.0);
    const double target = 1.0;
    const double step = 0.16;
    _fade_timer = new QTimer(this);
    connect(_fade_timer, &QTimer::timeout, this, [this, step, target] {
        const double op = windowOpacity() + step;
        if (op >= target) {
            setWindowOpacity(target);
            _fade_timer->stop();
        } else {
            setWindowOpacity(op);
        }
    });
    _fade_timer->start(12);
}

void Vondrel::quit_app() {
    // A position save still waiting for the window to come to rest is made now.
    if (_pos_save_timer->isActive()) {
        _pos_save_timer->stop();
        save_window_pos();
    }
    if (tray) tray->hide();
    QApplication::quit();
}

void Vondrel::closeEvent(QCloseEvent* event) {
    save_window_pos();
    if (tray) tray->hide();
    event->accept();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void Vondrel::changeEvent(QEvent* event) { QWidget::changeEvent(event); }

// ---- settings file

Settings Vondrel::load_or_create_config() {
    return vondrel::load_or_create_config(cfg_path, _app_dir() + '/' + QString::fromLatin1(CONFIG_NAME), &_cfg_file_kept);
}

void Vondrel::save_config() {
    // The user's unreadable file may be all they have of their settings: changes last this run only.
    if (_cfg_file_kept) return;
    _set_settings_note(vondrel::save_config(cfg_path, cfg) ? QString() : SETTINGS_NOT_SAVED);
}

QString Vondrel::_with_settings_note(const QString& loc) const {
    return _settings_note.isEmpty() ? loc : loc + QStringLiteral(" | ") + _settings_note;
}

// The note follows the coordinates in the LAT/LON row, or stands alone while the row has none to
// show; a row that shows a failure keeps it, and the next refresh brings the note back.
void Vondrel::_set_settings_note(const QString& note) {
    if (note == _settings_note) return;
    const QString dash = QStringLiteral("\u2014");
    const QString loc = loc_row_text(row_settings(cfg));
    const QString shown = r_loc->v->text();
    const bool showing_loc = shown == _with_settings_note(loc);
    const bool showing_no_loc = shown == (_settings_note.isEmpty() ? dash : _settings_note);
    _settings_note = note;
    if (showing_loc) r_loc->v->setText(_with_settings_note(loc));
    else if (showing_no_loc) r_loc->v->setText(note.isEmpty() ? dash : note);
}

std::optional<QIcon> Vondrel::load_icon() {
    const QString path = resource_icon_path();
    if (path.isEmpty()) return std::nullopt;
    return icon_from_file(path);
}

// ---- tray

QSystemTrayIcon* Vondrel::setup_tray() {
    auto* t = new QSystemTrayIcon(this);
    if (icon) t->setIcon(*icon);
    t->setToolTip(QString::fromLatin1(APP_NAME));
    connect(t, &QSystemTrayIcon::activated, this, &Vondrel::on_tray_activated);
    if (tray_available()) t->show();
    return t;
}

void Vondrel::on_tray_activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) toggle_show_hide();
    else if (reason == QSystemTrayIcon::Context) show_tray_popup();
}

void Vondrel::show_tray_popup() {
    popup->chk_autostart->blockSignals(true);
    popup->chk_autostart->setChecked(truth(setting(cfg, "autostart", false)));
    popup->chk_autostart->blockSignals(false);
    popup->adjustSize();
    const QSize hint = popup->sizeHint();
    const QPoint cursor = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect geo = screen ? screen->availableGeometry() : QRect();
    const auto dx = to_int(setting(cfg, "tray_popup_dx", 220));
    const auto dy = to_int(setting(cfg, "tray_popup_dy", 80));
    if (!dx || !dy) return;
    const QPoint p = popup_position(cursor, hint, geo, to_int_clamped(*dx), to_int_clamped(*dy));
    popup->resize(hint);
    popup->move(p);
    popup->show();
    popup->raise();
    popup->activateWindow();
}

void Vondrel::toggle_show_hide() {
    if (isVisible()) hide_to_tray();
    else show_from_tray();
}

void Vondrel::hide_to_tray() {
    // Without a tray icon a hidden window could never come back.
    if (!tray_available()) return;
    hide();
}

void Vondrel::show_from_tray() {
    show();
    raise();
    activateWindow();
}

// ---- dialogs

void Vondrel::open_about() {
    AboutDialog dialog(this);
    dialog.exec();
}

void Vondrel::open_settings() {
    SettingsDialog dialog(this, cfg);
    if (dialog.exec() != QDialog::Accepted) return;
    const Settings values = dialog.get_values();
    const kit::json::Value units_before = setting(cfg, "units", "metric");
    for (auto it = values.begin(); it != values.end(); ++it) cfg[it.key()] = it.value();
    save_config();
    if (setting(cfg, "units", "metric") != units_before) _redraw_from_last_reply();
    _apply_window_flags();
    setAttribute(Qt::WA_TranslucentBackground, true);
    show_from_tray();
    apply_autostart_setting();
    rearm_timer();
    ensure_location_then_refresh();
}

// ---- start with the session

void Vondrel::toggle_autostart_from_popup(bool enabled) {
    cfg["autostart"] = enabled;
    save_config();
    apply_autostart_setting();
}

void Vondrel::apply_autostart_setting() {
    const bool enabled = truth(setting(cfg, "autostart", false));
    const auto [ok, err] = set_autostart(enabled, QString::fromLatin1(APP_NAME), get_autostart_cmd());
    if (!ok) r_time->v->setText(QStringLiteral("Autostart error: ") + first_chars(err, 70));
}

}  // namespace vondrel
