#pragma once
// The part of the platform layer that needs Qt Core alone: the running executable and its folder,
// the home and Documents folders, and the choice of windowing platform. Each function has the
// Linux counterpart behind it and never reports a failure by throwing.

#include <QString>

#include <optional>

namespace kit::platform {

// Full path of the running executable as the system reports it (/proc/self/exe), or nothing.
std::optional<QString> running_executable();

// The folder that holds the running executable: absolute, with symbolic links resolved, so that a
// link on the PATH finds the program's own folder. Falls back to the application object's idea of
// its file, and to the current folder when there is neither.
QString program_folder();

// When HOME is unset or empty, sets it to the home folder of the password database, so that every
// folder derived from it (here and in Qt: Documents, the configuration and autostart folders) is
// under the user's own home rather than the root folder. The launchers call it first thing; the
// folder functions below call it too.
void settle_home();

// The user's home folder (absolute).
QString home_folder();

// What stands in for the Documents folder when the desktop names none that exists.
enum class DocumentsFallback {
    // The home folder itself.
    Home,
    // ~/Documents whenever an entry of that name stands in the home folder, a link to a folder that
    // is not there (a drive not mounted) included, so that files are never saved into the home
    // folder in its place; else the home folder.
    HomeDocumentsEntry,
};

// The user's Documents folder: the one the desktop names (the XDG Documents folder) when it
// exists, else `fallback`. Always an absolute path; nothing is created.
QString documents_folder(DocumentsFallback fallback);

// On a Wayland session a program cannot place or move its own window; the launchers ask for the
// X11 platform (XWayland) unless the user chose a platform. Call before the application object.
void prefer_movable_windows();

}  // namespace kit::platform
