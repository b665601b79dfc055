#include "vondrel_window.h"

#include "dialogs.h"
#include "key_value_row.h"
#include "launcher.h"
#include "row_fit.h"
#include "title_bar.h"
#include "tray_popup.h"
#include "tray_watch.h"

#include "conditions/autostart.h"
#include "conditions/forecast.h"
#include "conditions/identity.h"
#include "conditions/placement.h"
#include "conditions/row_texts.h"
#include "conditions/settings_file.h"
#include "io/atomic_file.h"
#include "widgets/palette.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>


namespace vondrel {

namespace {

std::optional<bool>& tray_override() {
    static std::optional<bool> value;
    return value;
}

const QString SETTINGS_UNREADABLE = QStringLiteral("Settings file unreadable");

// "Settings not saved: the disk is full", and the like.
QString settings_not_saved(const kit::Error& failure) {
    return QStringLiteral("Settings not saved: ") + kit::io::failure_words(failure);
}

// "Settings could not be read (too many open files): defaults used, nothing saved".
QString settings_not_read(const QString& reason) {
    return QStringLiteral("Settings could not be read (%1): defaults used, nothing saved").arg(reason);
}
const QString SETTINGS_RESET = QStringLiteral("Settings reset: old file kept as ");

// What the LAT/LON row says of settings a hand-edited file gave the wrong type ("" when none).
QString wrong_types_note(const Settings& cfg) {
    const QStringList names = unusable_settings(cfg);
    if (names.isEmpty()) return QString();
    return QStringLiteral("Wrong type in settings (default used): ") + names.join(QStringLiteral(", "));
}
const QString NO_TRAY_TIP = QStringLiteral("No system tray: the widget cannot hide");
const QString NOTE_SEPARATOR = QStringLiteral(" | ");

// Where the hide button stands as the tray comes and goes; off unless asked for with
// QT_LOGGING_RULES="vondrel.tray.info=true".
Q_LOGGING_CATEGORY(tray_log, "vondrel.tray", QtWarningMsg)

}  // namespace

std::span<const Vondrel::Row> Vondrel::rows() {
    // A row's object name is its member's name.
#define VONDREL_ROW(member) &Vondrel::member, #member
    static constexpr Row table[] = {
        {VONDREL_ROW(r_time), "TIME", false, RowRole::Status, &ConditionRows::time, nullptr},
        {VONDREL_ROW(r_loc), "LAT/LON", true, RowRole::Status, &ConditionRows::loc, nullptr},
        {VONDREL_ROW(r_sky), "SKY", true, RowRole::Figure, &ConditionRows::sky, nullptr},
        {VONDREL_ROW(r_dew), "DEW", true, RowRole::Figure, &ConditionRows::dew, nullptr},
        {VONDREL_ROW(r_pres), "PRESS", false, RowRole::Figure, &ConditionRows::pres, nullptr},
        {VONDREL_ROW(r_wind), "WIND", false, RowRole::Figure, &ConditionRows::wind, nullptr},
        {VONDREL_ROW(r_sun), "SUN", false, RowRole::Local, &ConditionRows::sun, &LocalRows::sun},
        {VONDREL_ROW(r_moon), "MOON", false, RowRole::Local, &ConditionRows::moon, &LocalRows::moon},
    };
#undef VONDREL_ROW
    return table;
}

bool tray_available() {
    if (tray_override()) return *tray_override();
    const TrayWatch* watch = TrayWatch::instance();
    return watch ? watch->available() : QSystemTrayIcon::isSystemTrayAvailable();
}

void override_tray_availability(std::optional<bool> available) {
    tray_override() = available;
    if (TrayWatch* watch = TrayWatch::instance()) emit watch->changed();
}

Vondrel::Vondrel() : QWidget(nullptr) {
    cfg_path = _config_path();
    cfg = load_or_create_config();
    if (!_cfg_not_read.isEmpty()) _settings_note = settings_not_read(_cfg_not_read);
    else if (_cfg_file_kept) _settings_note = SETTINGS_UNREADABLE;
    _types_note = wrong_types_note(cfg);
    _apply_window_flags();
    setWindowOpacity(0.0);
    _pos_save_timer = new QTimer(this);
    _pos_save_timer->setObjectName(QStringLiteral("posSaveTimer"));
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
    tb = new TitleBar(this, QStringLiteral("VONDREL"), TitleBar::ALL_BUTTONS);
    connect(tb, &TitleBar::sig_refresh, this, &Vondrel::refresh);
    connect(tb, &TitleBar::sig_settings, this, &Vondrel::open_settings);
    connect(tb, &TitleBar::sig_about, this, &Vondrel::open_about);
    connect(tb, &TitleBar::sig_min, this, &Vondrel::hide_to_tray);
    connect(tb, &TitleBar::sig_close, this, &Vondrel::quit_app);

    QFont key_font(QStringLiteral("Calibri"), 12);
    key_font.setWeight(QFont::Weight(800));
    QFont value_font(QStringLiteral("Calibri"), 12);
    value_font.setWeight(QFont::Normal);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(7);
    layout->addWidget(tb);
    QList<KeyValueRow*> made;
    for (const Row& row : rows()) {
        auto* r = new KeyValueRow(QString::fromLatin1(row.key), KEY_WIDTH);
        // The rows are found by the names of their members.
        r->setObjectName(QString::fromLatin1(row.name));
        r->k->setFont(key_font);
        r->v->setFont(value_font);
        this->*row.member = r;
        made.append(r);
        layout->addWidget(r);
        if (row.divider_after) layout->addWidget(make_divider());
    }
    r_loc->v->setText(_with_settings_note(QString()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(root);

    resize(480, 246);
    // From here on the width follows the longest row.
    rows_width = new RowsWidth(this, made, QSize(480, 246), [this] {
        if (size() != _fitted_size) {
            _fitted_size = size();
            _own_geometry_changed();
        }
        _keep_in_place();
    });
    restore_window_pos();
    _follow_screens();
    tray = setup_tray();
    _follow_tray();
    if (TrayWatch* watch = TrayWatch::instance()) connect(watch, &TrayWatch::changed, this, &Vondrel::_follow_tray);
    popup = std::make_unique<TrayPopup>();
    connect(popup.get(), &TrayPopup::action_settings, this, &Vondrel::open_settings);
    connect(popup.get(), &TrayPopup::action_toggle_show, this, &Vondrel::toggle_show_hide);
    connect(popup.get(), &TrayPopup::action_toggle_autostart, this, &Vondrel::toggle_autostart_from_popup);
    connect(popup.get(), &TrayPopup::action_quit, this, &Vondrel::quit_app);
    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("refreshTimer"));
    connect(timer, &QTimer::timeout, this, &Vondrel::refresh);
    rearm_timer();
    // Settings that could not be read say nothing of the user's choice: the entry stays as it is.
    if (_cfg_not_read.isEmpty()) apply_autostart_setting();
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
    if (setting_flag(cfg, Key::AlwaysOnTop)) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
}

// ---- position memory

void Vondrel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    _note_move();
    _system_move = false;
    _pos_save_timer->start();
}

void Vondrel::save_window_pos() {
    if (!isVisible()) return;
    // Where the user put it, not where a wide row has pushed it for now.
    const QPoint p = _anchor ? _anchor->pos : pos();
    cfg[setting_name(Key::WindowX)] = p.x();
    cfg[setting_name(Key::WindowY)] = p.y();
    save_config();
}

void Vondrel::restore_window_pos() {
    const std::optional<QPoint> stored = stored_window_position(cfg);
    if (!stored) return;
    QList<QRect> areas;
    for (QScreen* s : QGuiApplication::screens()) areas.append(s->availableGeometry());
    QScreen* primary = QGuiApplication::primaryScreen();
    // Clamp with the size the window will show at: its rows may need more than it was resized to.
    ensurePolished();
    if (layout()) layout()->activate();
    const QSize shown = size().expandedTo(minimumSize());
    const auto p = restored_position(*stored, shown, areas, primary ? primary->availableGeometry() : QRect());
    if (!p) return;
    _anchor = Anchor{*p, shown};
    _awaiting_first_place = false;
    _move_for_anchor(*p);
}

// ---- staying on the screen where the user put it

namespace {

// How long after a change of its own the window takes a move it did not make for the window
// manager's answer to it. The manager answers within a few event-loop turns; a busy machine gets a
// generous margin.
constexpr qint64 WINDOW_MANAGER_ANSWER_MS = 2000;

}  // namespace

void Vondrel::_own_geometry_changed() { _since_own_geometry.start(); }

void Vondrel::_move_for_anchor(QPoint p) {
    _own_move = OwnMove{p, _anchor.value_or(Anchor{p, size()})};
    _own_geometry_changed();
    move(p);
}

void Vondrel::_note_move() {
    // A move of ours keeps the anchor it was made for (also when the window manager has had the
    // window elsewhere in between).
    if (_own_move && pos() == _own_move->at) {
        _anchor = _own_move->anchor;
        return;
    }
    // A move the program made (the title bar's drag) is the user's. Of those the window system
    // reports, the window manager's answers to a change of ours (placing the window as it shows,
    // keeping a window that grew on the screen) are never taken for the user's: the place the
    // user chose stays, to come back to when the window narrows and to be saved. One long after any
    // change of ours is the user's through the window manager (a drag with its key held, say).
    // A window with no place of its own yet stands where the window manager first puts it once
    // shown: that is its place, not an answer to one of ours. Before it shows, the window has only
    // the corner Qt gives every new window.
    if (_awaiting_first_place && isVisible()) {
        _awaiting_first_place = false;
        _anchor = Anchor{pos(), size()};
        return;
    }
    const bool answer = _system_move && _since_own_geometry.isValid() &&
                        !_since_own_geometry.hasExpired(WINDOW_MANAGER_ANSWER_MS);
    if (!_anchor || !answer) _anchor = Anchor{pos(), size()};
}

bool Vondrel::eventFilter(QObject* watched, QEvent* event) {
    // The window system's move reaches the widget's moveEvent from within this one's delivery.
    if (watched == windowHandle() && event->type() == QEvent::Move) {
        _system_move = true;
        QTimer::singleShot(0, this, [this] { _system_move = false; });
    }
    return QWidget::eventFilter(watched, event);
}

void Vondrel::_keep_in_place() {
    const QScreen* s = screen();
    if (!s) return;
    const Anchor a = _anchor.value_or(Anchor{pos(), size()});
    const QPoint p = kept_in_place(a.pos, a.size, size(), s->availableGeometry());
    if (p != pos()) _move_for_anchor(p);
}

void Vondrel::_bring_onto_screens() {
    QList<QRect> areas;
    for (QScreen* s : QGuiApplication::screens()) areas.append(s->availableGeometry());
    const Anchor anchor = _anchor.value_or(Anchor{pos(), size()});
    // The place stays while the window, as it was when put there, lies whole on the screens.
    if (lies_within(anchor.pos, anchor.size, areas)) {
        _keep_in_place();
        return;
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    const auto p = restored_position(anchor.pos, size(), areas, primary ? primary->availableGeometry() : QRect());
    if (!p) return;
    // The place the user chose is gone with its screen: the one it is brought to serves from now on.
    _anchor = Anchor{*p, size()};
    _move_for_anchor(*p);
}

void Vondrel::_follow_screens() {
    auto watch = [this](QScreen* s) {
        connect(s, &QScreen::availableGeometryChanged, this, &Vondrel::_bring_onto_screens);
        connect(s, &QScreen::geometryChanged, this, &Vondrel::_bring_onto_screens);
    };
    for (QScreen* s : QGuiApplication::screens()) watch(s);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* s) {
        watch(s);
        _bring_onto_screens();
    });
    // Qt gives the removed screen's windows another one after this signal.
    connect(qApp, &QGuiApplication::screenRemoved, this,
            [this] { QTimer::singleShot(0, this, &Vondrel::_bring_onto_screens); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &Vondrel::_bring_onto_screens);
}

// ---- show, fade, quit, close

void Vondrel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _own_geometry_changed();
    if (!_watching_system_moves && windowHandle()) {
        _watching_system_moves = true;
        windowHandle()->installEventFilter(this);
    }
    _hidden_to_tray = false;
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
    _fade_timer->setObjectName(QStringLiteral("fadeTimer"));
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

// ---- settings file

Settings Vondrel::load_or_create_config() {
    QString kept_as;
    Settings loaded = vondrel::load_or_create_config(cfg_path, _app_dir() + '/' + QString::fromLatin1(CONFIG_NAME),
                                                     &_cfg_file_kept, &kept_as, &_cfg_not_read);
    // Recorded in the settings, so that the note outlasts a restart before anyone has seen it.
    if (!kept_as.isEmpty()) loaded[RESET_KEPT_AS_KEY] = QFileInfo(kept_as).fileName().toStdString();
    // Told while the kept file is there to be found.
    const QString kept = reset_kept_as(loaded);
    const QFileInfo kept_file(QFileInfo(cfg_path).dir(), kept);
    if (!kept.isEmpty() && (kept_file.exists() || kept_file.isSymLink())) _reset_note = SETTINGS_RESET + kept;
    return loaded;
}

void Vondrel::_note_setting_types() {
    _set_note(_types_note, wrong_types_note(cfg));
}

void Vondrel::save_config() {
    // Every change is saved: what it put right is told no more.
    _note_setting_types();
    // The user's unreadable file may be all they have of their settings, and one that could not be
    // read for a passing reason may be perfectly good: changes last this run only.
    if (_cfg_file_kept) return;
    const kit::Result<> saved = vondrel::save_config(cfg_path, cfg);
    _set_settings_note(saved ? QString() : settings_not_saved(saved.failure()));
}

void Vondrel::_save_users_change() {
    // The position and the located coordinates are saved by themselves within moments of a start:
    // only a change of the user's own puts the defaults that replaced the old file in their hands.
    std::optional<kit::json::Value> reset_record;
    if (auto it = cfg.find(RESET_KEPT_AS_KEY); it != cfg.end()) {
        reset_record = *it;
        cfg.erase(RESET_KEPT_AS_KEY);
    }
    save_config();
    if (!_cfg_file_kept && _settings_note.isEmpty()) _set_note(_reset_note, QString());
    else if (reset_record) cfg[RESET_KEPT_AS_KEY] = *reset_record;  // told again until a change is saved
}

QString Vondrel::_notes() const {
    QStringList notes;
    for (const QString* note : {&_reset_note, &_types_note, &_settings_note, &_autostart_note})
        if (!note->isEmpty()) notes.append(*note);
    return notes.join(NOTE_SEPARATOR);
}

QString Vondrel::_with_settings_note(const QString& loc) const {
    const QString notes = _notes();
    if (loc.isEmpty() || loc == DASH) return notes.isEmpty() ? DASH : notes;
    return notes.isEmpty() ? loc : loc + NOTE_SEPARATOR + notes;
}

// The notes follow whatever the LAT/LON row shows (coordinates or a failure), or stand alone while
// it has nothing to show; a change of a note keeps the row's own text.
void Vondrel::_set_note(QString& note, const QString& text) {
    if (note == text) return;
    const QString old_notes = _notes();
    QString own = r_loc->v->text();
    if (!old_notes.isEmpty()) {
        if (own == old_notes) own.clear();
        else if (own.endsWith(NOTE_SEPARATOR + old_notes)) own.chop(NOTE_SEPARATOR.size() + old_notes.size());
    }
    note = text;
    r_loc->v->setText(_with_settings_note(own));
}

void Vondrel::_set_settings_note(const QString& note) { _set_note(_settings_note, note); }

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
    // Shown whether or not a tray is there yet: Qt docks the icon in a tray that comes later.
    t->show();
    return t;
}

void Vondrel::_follow_tray() {
    const bool there = tray_available();
    // The first call (from the constructor) always sets the button.
    if (_tray_seen != there) {
        _tray_seen = there;
        tb->set_hide_enabled(there, there ? QString() : NO_TRAY_TIP);
        // Where it stands in the screen's own pixels, as a tool outside the program would click it.
        QString place = QStringLiteral("(window not shown)");
        if (isVisible()) {
            const QPointF centre = QPointF(tb->hide_button_centre()) * devicePixelRatioF();
            place = QStringLiteral("at %1,%2").arg(qRound(centre.x())).arg(qRound(centre.y()));
        }
        qCInfo(tray_log, "%s: hide button %s %s", there ? "tray" : "no tray", there ? "enabled" : "disabled",
               qPrintable(place));
    }
    if (!there && _hidden_to_tray) show_from_tray();
}

void Vondrel::on_tray_activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) toggle_show_hide();
    else if (reason == QSystemTrayIcon::Context) show_tray_popup();
}

void Vondrel::show_tray_popup() {
    popup->show_autostart(setting_flag(cfg, Key::Autostart));
    popup->adjustSize();
    const QSize hint = popup->sizeHint();
    const QPoint cursor = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect geo = screen ? screen->availableGeometry() : QRect();
    const QPoint offset = popup_offset(cfg);
    const QPoint p = popup_position(cursor, hint, geo, offset.x(), offset.y());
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
    _hidden_to_tray = true;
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
    const kit::json::Value units_before = setting(cfg, Key::Units);
    for (auto it = values.begin(); it != values.end(); ++it) cfg[it.key()] = it.value();
    _save_users_change();
    if (setting(cfg, Key::Units) != units_before) _redraw_from_last_reply();
    _apply_window_flags();
    setAttribute(Qt::WA_TranslucentBackground, true);
    show_from_tray();
    apply_autostart_setting();
    rearm_timer();
    ensure_location_then_refresh();
}

// ---- start with the session

void Vondrel::toggle_autostart_from_popup(bool enabled) {
    cfg[setting_name(Key::Autostart)] = enabled;
    _save_users_change();
    apply_autostart_setting();
}

void Vondrel::apply_autostart_setting() {
    const bool enabled = setting_flag(cfg, Key::Autostart);
    const kit::Result<> done =
        set_autostart(enabled, QString::fromLatin1(APP_NAME), get_autostart_cmd(), get_autostart_icon());
    // Kept in the LAT/LON row, where the refresh texts leave it, until a change goes through.
    _set_note(_autostart_note, done ? QString() : QStringLiteral("Autostart error: ") + first_chars(done.error(), 70));
}

}  // namespace vondrel
