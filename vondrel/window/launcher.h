#pragma once
// vondrel's launcher: one widget per user (a later start brings the running one forward and ends),
// application id, the application object that stays alive while the window is in the tray, the
// kit's style and palette, the widget's style sheet and icon, and the window.

#include <QString>

namespace vondrel {

// The name the running widget is claimed under: one for each settings folder.
QString instance_name();

// Runs the program; returns the event loop's result.
int main(int argc, char** argv);

}  // namespace vondrel
