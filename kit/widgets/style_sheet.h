#pragma once
// The kit's style-sheet rules, built from the colour constants. Programs compose their own sheet
// from these pieces and rules of their own.

#include <QString>
#include <Qt>

namespace kit {

// Rules every kit program carries with the same declarations: labels, disabled labels, tooltips,
// rim, inner frame and title bar, title-bar buttons, caption and version badge.
QString shared_chrome_rules();

// Menus (above all the text fields' context menus): a red border, the entry under the pointer or
// keyboard on the selection red, unavailable entries dimmed, thin dim separators.
QString menu_rules();

// Scroll bars of one orientation: 10 px, a black track, a dim red handle that turns red under the
// pointer, no step buttons.
QString scroll_bar_rules(Qt::Orientation orientation);

// The push button that has the keyboard focus: a frame in the hot red of a focused text field, one
// pixel wider than the resting border, its padding one pixel less so the button keeps its size.
// Covers plain buttons (resting padding `plain_v` by `plain_h` px), the "accent" button (`accent_v`
// by `accent_h`) and the borderless title-bar buttons.
QString focus_frame_rules(int plain_v, int plain_h, int accent_v, int accent_h);

// brenholt's whole application style sheet (all widgets, popups, chrome, inputs and its own body).
QString kit_stylesheet();

}  // namespace kit
