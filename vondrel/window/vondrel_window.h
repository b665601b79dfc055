#pragma once
// The conditions widget: a frameless, translucent, always-on-top window with its own title bar and
// eight key/value rows, a tray icon with its popup, the settings file, the refresh timer and the
// location lookup. Its refresh and scheduling methods are in refresh.cpp and scheduling.cpp; what
// they show is computed in conditions/, which holds no widget code.

#include "conditions/forecast.h"
#include "conditions/forecast_worker.h"
#include "conditions/location_worker.h"
#include "conditions/settings_values.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QWidget>

#include <memory>
#include <optional>
#include <span>

class QFrame;
class QTimer;

namespace vondrel {

class KeyValueRow;
class RowsWidth;
class TitleBar;
class TrayPopup;

// Whether the desktop shows tray icons. Without a tray the window never hides (it would leave no
// way back). A tray may come after the widget, or go: the desktop's notices of it (TrayWatch) keep
// the answer current without asking. `override_tray_availability` replaces the desktop's answer
// (none: the desktop's again) and tells the windows at once, as a notice would.
bool tray_available();
void override_tray_availability(std::optional<bool> available);

class Vondrel : public QWidget {
    Q_OBJECT
public:
    Vondrel();
    ~Vondrel() override;

    // What fills a row.
    enum class RowRole {
        Status,  // the refresh's, the lookup's and the settings' own texts (TIME, LAT/LON)
        Figure,  // a figure of the forecast reply, dimmed while it is not the last reply's asked for
        Local,   // worked out on this computer at every pass, a failed one too (SUN, MOON)
    };
    // One display row: the member that holds it and its object name (the member's name), its key
    // text, whether a divider follows it, what fills it, and its text among the rows of a reply and,
    // for a Local row, among those worked out here.
    struct Row {
        KeyValueRow* Vondrel::*member;
        const char* name;
        const char* key;
        bool divider_after;
        RowRole role;
        QString ConditionRows::*reply_text;
        QString LocalRows::*local_text;
    };
    // The rows, top to bottom: the window makes them, lays them out and fits its width to them in
    // this order.
    static std::span<const Row> rows();
    // Every row's key column is as wide, so that the values line up.
    static constexpr int KEY_WIDTH = 86;

    void save_window_pos();
    void restore_window_pos();
    void _start_fade_in();
    void quit_app();
    Settings load_or_create_config();
    void save_config();
    std::optional<QIcon> load_icon();
    QSystemTrayIcon* setup_tray();
    void on_tray_activated(QSystemTrayIcon::ActivationReason reason);
    void show_tray_popup();
    void toggle_show_hide();
    void hide_to_tray();
    void show_from_tray();
    void open_about();
    void open_settings();
    void toggle_autostart_from_popup(bool enabled);
    void apply_autostart_setting();
    void rearm_timer();
    void ensure_location_then_refresh();
    void start_location_worker();
    void on_got_location(double lat, double lon, const QString& source);
    void on_location_failed(const QString& msg);
    kit::json::Value fetch_open_meteo(const QString& lat, const QString& lon);
    void refresh();

protected:
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The tests read the state no control shows: the settings, the workers.
    friend class WindowProbe;

    QString cfg_path;
    Settings cfg;
    std::unique_ptr<LocationWorker> loc_worker;
    // The forecast request in flight (none while no request runs).
    std::unique_ptr<ForecastWorker> forecast_worker;
    // Fits the window's width to its rows.
    RowsWidth* rows_width = nullptr;
    bool _did_startup_fade = false;
    QTimer* _fade_timer = nullptr;
    QTimer* _pos_save_timer = nullptr;
    std::optional<QIcon> icon;
    QFrame* root = nullptr;
    TitleBar* tb = nullptr;
    KeyValueRow* r_time = nullptr;
    KeyValueRow* r_loc = nullptr;
    KeyValueRow* r_sky = nullptr;
    KeyValueRow* r_dew = nullptr;
    KeyValueRow* r_pres = nullptr;
    KeyValueRow* r_wind = nullptr;
    KeyValueRow* r_sun = nullptr;
    KeyValueRow* r_moon = nullptr;
    QSystemTrayIcon* tray = nullptr;
    std::unique_ptr<TrayPopup> popup;
    QTimer* timer = nullptr;

    // Asks the running lookup and request to stop and waits briefly for them, so the window can go
    // at any moment.
    void _stop_workers();
    // Starts the forecast request that refresh asked for, unless one is in flight.
    void _start_refresh();
    // The request is back: its rows (or the failure), then the request asked for meanwhile.
    void _on_forecast_done();
    // Every row but the Status rows, from the texts of a reply.
    void _show_unit_rows(const ConditionRows& texts);
    // Those rows made again from the last good reply with the settings of now (a change of units).
    void _redraw_from_last_reply();
    void _apply_window_flags();
    // Enables the hide button while the desktop has a tray, and shows the window again when the
    // tray it was hidden into goes away: at start and at each notice that the tray came or went.
    void _follow_tray();
    bool _hidden_to_tray = false;
    // Whether the desktop had a tray when last told (none before the first time).
    std::optional<bool> _tray_seen;

    // Until the constructor ends, a refresh waits for the event loop.
    bool _constructing = true;
    // A refresh was asked for and has not started its request yet.
    bool _refresh_wanted = false;
    // The last reply that made rows, and the coordinate texts it was for.
    std::optional<kit::json::Value> _last_reply;
    QString _last_reply_lat;
    QString _last_reply_lon;

    // ---- staying on the screen where the user put it
    // Where the user put the window (or where it was brought when its place was off the screens):
    // the position saved. The window stands there unless a wide row pushes it from the screen's edge.
    struct Anchor {
        QPoint pos;
        QSize size;  // the window's when it was put there
    };
    std::optional<Anchor> _anchor;
    // No place stored and none chosen yet: the window manager's first placement of the shown
    // window is its place.
    bool _awaiting_first_place = true;
    // The last move the window made itself, and the anchor it was made for.
    struct OwnMove {
        QPoint at;
        Anchor anchor;
    };
    std::optional<OwnMove> _own_move;
    // Since the window last changed its own size or place, or was shown: the window manager's
    // answers to those (placing it, keeping a wider window on the screen) come within moments.
    QElapsedTimer _since_own_geometry;
    void _own_geometry_changed();
    QSize _fitted_size;
    // A move the window system reports (the window manager's, or its answer to one of ours) is
    // being delivered, as against one the program made with move() (the title bar's drag).
    bool _system_move = false;
    bool _watching_system_moves = false;
    void _move_for_anchor(QPoint p);
    void _note_move();
    // After a change of size: at the anchor, or pushed from the screen's right or bottom edge.
    void _keep_in_place();
    // The whole window back on the screens' work areas (when they change).
    void _bring_onto_screens();
    void _follow_screens();

    // ---- how old the figures are, and the rows that need no reply (refresh.cpp)
    // What the TIME row says: the time at the site now, and that the last request failed; while a
    // request runs, that it does; when the figures shown are old, when they are from.
    enum class TimeStatus { Current, Refreshing, Failed };
    TimeStatus _time_status = TimeStatus::Current;
    // The last text the refresh wrote into the TIME row.
    QString _time_written;
    // When the figures shown came in (none while the rows have none), and the zone of their reply.
    std::optional<QDateTime> _figures_at;
    std::optional<SiteZone> _site_zone;
    bool _figures_dimmed = false;
    // Turns the TIME row at every minute of the site's clock, and the SUN and MOON rows at its
    // midnight: one single-shot timer to the next minute, and no other wake-up.
    QTimer* _minute_timer = nullptr;
    QDateTime _next_minute;
    QDateTime _midnight;  // the site's next midnight (invalid while there are no rows to turn)
    SiteZone _site_zone_at(const QDateTime& now) const;
    void _figures_came_in(const SiteZone& zone, const QDateTime& now);
    void _forget_figures();
    // Whether the figures shown are old: not of the last pass asked for, or well over a refresh
    // period old.
    bool _figures_old(TimeStatus status, const QDateTime& now) const;
    void _show_time(TimeStatus status);
    // SKY, DEW, PRESS and WIND in dim red while they are not the last reply's asked for.
    void _dim_figures(bool dimmed);
    // SUN and MOON (and TIME) worked out for now at the stored coordinates.
    void _show_local_rows();
    void _arm_minute(const QTimeZone& zone, const QDateTime& now);
    void _at_minute();

    // A settings file that could be neither read nor kept aside, or one that could not be read for
    // a passing reason: it is never written over in this run.
    bool _cfg_file_kept = false;
    // Why the settings file could not be read for a passing reason ("" when it could).
    QString _cfg_not_read;
    // What the LAT/LON row says about the settings file ("" while all is well).
    QString _settings_note;
    // The settings file was set aside at start and the defaults serve: said until a change the
    // user makes is saved.
    QString _reset_note;
    // The last autostart change failed: said until one goes through.
    QString _autostart_note;
    // Settings of the wrong type, whose defaults serve: said while the settings hold them.
    QString _types_note;
    void _note_setting_types();
    // The LAT/LON text `loc` with the notes after it (the notes alone, or a dash, without one).
    QString _with_settings_note(const QString& loc) const;
    QString _notes() const;
    void _set_note(QString& note, const QString& text);
    void _set_settings_note(const QString& note);
    // Saves a change the user made: once it is on disk, the old file set aside is told no more.
    void _save_users_change();
};

}  // namespace vondrel
