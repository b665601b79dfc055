#pragma once
// The thin layer in place of the Windows shell and kernel calls the programs were designed around.
// Each function has the Linux counterpart behind it and never reports a failure by throwing.

#include <QString>

#include <optional>

class QWidget;

namespace kit::platform {

// The desktop's window-to-launcher match: the application id becomes the desktop file name.
// Called before the application object exists. Failures are ignored.
void set_application_id(const QString& id);

// Full path of the running executable as the system reports it (/proc/self/exe), or nothing.
std::optional<QString> running_executable();

// The minimise-box style step. A frameless Qt window already minimises from the taskbar here, so
// there is nothing to change; returns whether the window has a native handle.
bool add_minimise_box(QWidget* window);

// When HOME is unset or empty, sets it to the home folder of the password database, so that every
// folder derived from it (here and in Qt: Documents, the configuration and autostart folders) is
// under the user's own home rather than the root folder. The launchers call it first thing; the
// folder functions below call it too.
void settle_home();

// The user's Documents folder when the desktop names one that exists, else nothing.
std::optional<QString> documents_folder();

// The user's home folder (absolute).
QString home_folder();

// Folder that holds the suite's data: the Documents folder, or the home folder when there is no
// Documents folder. Always an absolute path.
QString data_root();

// On a Wayland session a program cannot place or move its own window; the launchers ask for the
// X11 platform (XWayland) unless the user chose a platform. Call before the application object.
void prefer_movable_windows();

}  // namespace kit::platform
