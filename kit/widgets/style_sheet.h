#pragma once
// The kit's style-sheet rules, built from the colour constants. Programs compose their own sheet
// from these pieces and rules of their own.

#include <QString>

namespace kit {

// Rules every kit program carries with the same declarations: labels, disabled labels, tooltips,
// rim, inner frame and title bar, title-bar buttons, caption and version badge.
QString shared_chrome_rules();

// brenholt's whole application style sheet (all widgets, popups, chrome, inputs and its own body).
QString kit_stylesheet();

}  // namespace kit
