#pragma once
// How the tests reach into vondrel's window: its controls by object name or by their place among
// their siblings, and, through the window's friend, the state no control shows (the settings, the
// workers, the tray popup it owns).

#include "window/dialogs.h"
#include "window/key_value_row.h"
#include "window/title_bar.h"
#include "window/tray_popup.h"
#include "window/vondrel_window.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include <bit>
#include <optional>

namespace vondrel {

class WindowProbe {
public:
    static Settings& cfg(Vondrel& w) { return w.cfg; }
    static const QString& cfg_path(const Vondrel& w) { return w.cfg_path; }
    static LocationWorker* loc_worker(const Vondrel& w) { return w.loc_worker.get(); }
    static ForecastWorker* forecast_worker(const Vondrel& w) { return w.forecast_worker.get(); }
    static TrayPopup* popup(const Vondrel& w) { return w.popup.get(); }
    static bool has_icon(const Vondrel& w) { return w.icon.has_value(); }
    static bool did_startup_fade(const Vondrel& w) { return w._did_startup_fade; }
    static bool dragging(const TitleBar& bar) { return bar._dragging; }
};

}  // namespace vondrel

namespace vondreltest {

// One of the display rows by its name ("r_time" ... "r_moon").
inline vondrel::KeyValueRow* row(const QWidget& w, const char* name) {
    return w.findChild<vondrel::KeyValueRow*>(QString::fromLatin1(name));
}

// The display rows as the window lists them, top to bottom; only those of `role` when one is given.
inline QList<vondrel::KeyValueRow*> display_rows(const QWidget& w, std::optional<vondrel::Vondrel::RowRole> role = std::nullopt) {
    QList<vondrel::KeyValueRow*> found;
    for (const vondrel::Vondrel::Row& r : vondrel::Vondrel::rows())
        if (!role || r.role == *role) found.append(row(w, r.name));
    return found;
}

// A control of a window or dialog by its object name.
template <class T>
T* control(const QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

// The frame that holds everything else: the first frame among the widget's own children.
inline QFrame* outer_frame(const QWidget& w) { return w.findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly); }

inline vondrel::TitleBar* title_bar(const QWidget& w) { return w.findChild<vondrel::TitleBar*>(); }
inline QLabel* caption(const vondrel::TitleBar& bar) { return bar.findChild<QLabel*>(); }

// A title bar's button: the bar makes its five buttons in the order of their flags.
inline QPushButton* title_button(const vondrel::TitleBar& bar, vondrel::TitleBar::Button which) {
    const QList<QPushButton*> buttons = bar.findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    const int index = std::countr_zero(unsigned(which));
    return index < buttons.size() ? buttons[index] : nullptr;
}
inline QPushButton* title_button(const QWidget& w, vondrel::TitleBar::Button which) {
    return title_button(*title_bar(w), which);
}

// All five, left to right.
inline QList<QPushButton*> title_buttons(const QWidget& w) {
    return title_bar(w)->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

inline QTimer* timer(const QWidget& w, const char* name) { return control<QTimer>(w, name); }
inline QSystemTrayIcon* tray(const QWidget& w) { return w.findChild<QSystemTrayIcon*>(); }

// The tray popup's buttons in their order: Show/Hide, Settings, Quit; and its one check box.
inline QPushButton* popup_button(const vondrel::TrayPopup& p, int index) {
    const QList<QPushButton*> buttons = p.findChildren<QPushButton*>();
    return index < buttons.size() ? buttons[index] : nullptr;
}
inline QCheckBox* popup_autostart(const vondrel::TrayPopup& p) { return p.findChild<QCheckBox*>(); }

}  // namespace vondreltest
