#pragma once
// The part of the platform layer that needs Qt Gui and Widgets; paths.h holds the rest.

#include "paths.h"

#include <QString>

class QWidget;

namespace kit::platform {

// The desktop's window-to-launcher match: the application id becomes the desktop file name.
// Called before the application object exists. Failures are ignored.
void set_application_id(const QString& id);

// The minimise-box style step. A frameless Qt window already minimises from the taskbar here, so
// there is nothing to change; returns whether the window has a native handle.
bool add_minimise_box(QWidget* window);

}  // namespace kit::platform
