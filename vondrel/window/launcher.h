#pragma once
// vondrel's launcher: one widget per user (a later start brings the running one forward and ends),
// application id, the application object that stays alive while the window is in the tray, the
// kit's style and palette, the widget's style sheet and icon, and the window.

#include <QIcon>
#include <QString>

namespace vondrel {

void set_windows_appusermodelid();
// The icon in the file `path`. Reading an icon file decodes every image in it, so each file is read
// once per run and its icon shared by every caller.
QIcon icon_from_file(const QString& path);

// The name the running widget is claimed under: one for each settings folder.
QString instance_name();

// Runs the program; returns the event loop's result.
int main(int argc, char** argv);

}  // namespace vondrel
