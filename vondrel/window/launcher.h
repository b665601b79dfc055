#pragma once
// vondrel's launcher: application id, the application object that stays alive while the window is
// in the tray, the kit's style and palette, the widget's style sheet and icon, and the window.

namespace vondrel {

// Runs the program; returns the event loop's result.
int main(int argc, char** argv);

}  // namespace vondrel
