/*
 * Passes the application id on as desktop file name; checks a window for a native handle.
 */
#include "platform.h"

#include <QGuiApplication>
#include <QWidget>

namespace kit::platform {

void set_application_id(const QString& id) { QGuiApplication::setDesktopFileName(id); }

bool add_minimise_box(QWidget* window) {
    if (!window) return false;
    return window->winId() != 0;
}

}  // namespace kit::platform
