#pragma once
// Whether the desktop has a tray for the widget's icon, followed by the desktop's own notices, so
// that an idle widget is never woken to ask. On X11 the tray is the owner of the selection
// _NET_SYSTEM_TRAY_S<screen>, whose changes the XFixes extension reports as they happen; where Qt
// put the icon on a StatusNotifier host (D-Bus) instead, the host's watcher service is followed on
// the session bus. On any other platform the first answer stands.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

namespace vondrel {

class TrayWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The application's one watch, made at the first call; it goes with the application object.
    // Null while no QGuiApplication exists.
    static TrayWatch* instance();

    bool available() const;
    // Whether the tray is followed through the X selection (the xcb platform with XFixes).
    bool follows_x_selection() const { return _xfixes_notify >= 0; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

signals:
    // The tray came or went (or the answer may have changed: ask `available`).
    void changed();

private:
    TrayWatch();
    bool _follow_x_selection();
    bool _follow_status_notifier_host();
    void _set(bool there);

    bool _there = false;
    // The event number of XFixesSelectionNotify (-1 while the X selection is not followed), and
    // the selection and root window it is for.
    int _xfixes_notify = -1;
    std::uint32_t _selection = 0;
    std::uint32_t _root = 0;
};

}  // namespace vondrel
