#include "window_frames.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <unordered_set>
#include <vector>

namespace kit::platform {

namespace {

// A top-level window is created as a child of the root window. When it is first mapped, a
// reparenting window manager creates a frame (often at (0, 0)), puts the window inside it at
// (0, 0) and only then moves the frame to the place the program asked for. Qt does not trust the
// position in a real ConfigureNotify and asks the server where the window is at the moment it
// reads the event. A ConfigureNotify that the program's own move caused before the first map (the
// first-show placement, a dialog centred over its parent, a remembered position) is often read
// after the reparenting but before the frame has moved: Qt is then told (0, 0), while the window
// stands where it was asked to go. From then on every popup opens offset by the window's position,
// QWidget::pos() reports (0, 0) and the next resize moves the window to the corner.
//
// Such an event was generated while the window was still a child of the root window, so its
// position is already in root coordinates. This filter marks it as if the window manager had sent
// it, which is the form whose position Qt takes as it stands. Events generated after the window
// went into a frame are left to Qt.
class FrameFollower final : public QAbstractNativeEventFilter {
public:
    explicit FrameFollower(xcb_connection_t* connection) {
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
            _roots.push_back(it.data->root);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const bool sent = event->response_type & 0x80;
        switch (event->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (e->event != e->window) break;
            if (is_root(e->parent)) _framed.erase(e->window);
            else _framed.insert(e->window);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (e->event == e->window) _framed.erase(e->window);
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (sent || e->event != e->window || is_root(e->window)) break;
            if (!_framed.count(e->window)) event->response_type |= 0x80;
            break;
        }
        default:
            break;
        }
        return false;  // Qt handles every event as usual
    }

private:
    bool is_root(xcb_window_t w) const {
        for (xcb_window_t r : _roots)
            if (r == w) return true;
        return false;
    }

    std::vector<xcb_window_t> _roots;
    std::unordered_set<xcb_window_t> _framed;  // windows that sit inside a window manager's frame
};

FrameFollower*& follower() {
    static FrameFollower* instance = nullptr;
    return instance;
}

}  // namespace

void follow_window_frames() {
    if (follower() || !qGuiApp) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    follower() = new FrameFollower(x11->connection());
    qGuiApp->installNativeEventFilter(follower());
    QObject::connect(qGuiApp, &QObject::destroyed, [] {
        delete follower();
        follower() = nullptr;
    });
}

bool following_window_frames() { return follower() != nullptr; }

}  // namespace kit::platform
