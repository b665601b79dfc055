#pragma once
// vondrel's colours and its one application style sheet.

#include <QString>

namespace vondrel {

inline constexpr const char* RED = "#ff2b2b";
inline constexpr const char* RED_DARK = "#7a0000";
inline constexpr const char* BG = "#000000";
inline constexpr const char* BG2 = "#070707";

// The whole sheet, composed from the four colours.
QString NIGHT_QSS();

}  // namespace vondrel
