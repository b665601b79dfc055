#pragma once
// Window positions under a reparenting X11 window manager (the frames of GNOME, KDE, Xfce, openbox).

namespace kit::platform {

// Keeps Qt's idea of where each top-level window is in step with the X server once the window
// manager has put the window into its frame. Every launcher calls it right after the application
// object exists; on any platform but X11 (and on a second call) it does nothing.
void follow_window_frames();

// Whether follow_window_frames is active in this process.
bool following_window_frames();

}  // namespace kit::platform
