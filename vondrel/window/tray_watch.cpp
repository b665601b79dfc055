#include "tray_watch.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
// Xlib's macros (None, Bool, Status ...) clash with Qt's names: these come last.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace vondrel {

namespace {

const QString SNI_WATCHER = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString SNI_WATCHER_PATH = QStringLiteral("/StatusNotifierWatcher");

// XFixesSelectionNotify as it comes over the wire (the X Fixes protocol, version 1 on).
struct SelectionNotifyEvent {
    std::uint8_t response_type;
    std::uint8_t subtype;
    std::uint16_t sequence;
    std::uint32_t window;
    std::uint32_t owner;
    std::uint32_t selection;
    std::uint32_t timestamp;
    std::uint32_t selection_timestamp;
};

// Qt shows the icon on a StatusNotifier host when the watcher service runs and has a host at the
// moment the first icon is shown, and keeps to that choice for the whole run.
bool status_notifier_host_registered(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(SNI_WATCHER)) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(SNI_WATCHER, SNI_WATCHER_PATH,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << SNI_WATCHER << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusReply<QVariant> reply = bus.call(get, QDBus::Block, 2000);
    return reply.isValid() && reply.value().toBool();
}

}  // namespace

TrayWatch* TrayWatch::instance() {
    static QPointer<TrayWatch> watch;
    if (!watch && qGuiApp) watch = new TrayWatch;
    return watch;
}

TrayWatch::TrayWatch() : QObject(qGuiApp) {
    if (_follow_status_notifier_host() || _follow_x_selection()) return;
    _there = QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayWatch::available() const { return _there; }

void TrayWatch::_set(bool there) {
    if (there == _there) return;
    _there = there;
    emit changed();
}

bool TrayWatch::_follow_status_notifier_host() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!status_notifier_host_registered(bus)) return false;
    _there = QSystemTrayIcon::isSystemTrayAvailable();
    auto* watcher = new QDBusServiceWatcher(SNI_WATCHER, bus,
                                            QDBusServiceWatcher::WatchForRegistration |
                                                QDBusServiceWatcher::WatchForUnregistration,
                                            this);
    // Qt's own answer then is whether the watcher runs: asked again only when that changes.
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this,
            [this] { _set(QSystemTrayIcon::isSystemTrayAvailable()); });
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { _set(false); });
    return true;
}

bool TrayWatch::_follow_x_selection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    // Selection events came with version 1 of the extension.
    if (!XFixesQueryExtension(display, &event_base, &error_base) || !XFixesQueryVersion(display, &major, &minor) ||
        major < 1)
        return false;
    const int screen = DefaultScreen(display);
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    const Atom selection = XInternAtom(display, name.constData(), False);
    const Window root = RootWindow(display, screen);
    XFixesSelectSelectionInput(display, root, selection,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    // Asked after the notices were: a change in between comes as a notice too, and a notice
    // carries the owner it is about.
    _there = XGetSelectionOwner(display, selection) != 0;
    _selection = std::uint32_t(selection);
    _root = std::uint32_t(root);
    _xfixes_notify = event_base + XFixesSelectionNotify;
    qGuiApp->installNativeEventFilter(this);
    return true;
}

bool TrayWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (_xfixes_notify < 0 || type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != _xfixes_notify) return false;
    const auto* notice = reinterpret_cast<const SelectionNotifyEvent*>(event);
    if (notice->selection != _selection || notice->window != _root) return false;
    // A new owner, or none when the owner's window or connection went.
    _set(notice->owner != XCB_NONE);
    // Qt sees the event too (its clipboard follows other selections the same way).
    return false;
}

}  // namespace vondrel
