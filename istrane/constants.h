#pragma once
// The calculator's identity, its colours and its application style sheet.

#include "version.h"
#include "widgets/colours.h"

#include <QString>

namespace istrane {

inline constexpr const char* TOOL_NAME = "istrane";
inline constexpr const char* VERSION = kit::SUITE_VERSION;
inline constexpr const char* TITLE_TEXT = "Quorvel \u2014 Istrane";
inline constexpr const char* ICON_FILE = "istrane.ico";

using kit::C_BG;
using kit::C_RED;
using kit::C_RED_HOT;
using kit::C_RED_DIM;
using kit::C_SEL;
using kit::C_RED_DARK;
inline constexpr const char* C_FADE = "#1a0000";  // background of a hovered button

// The application style sheet, composed from the colours above.
QString compose_stylesheet();
extern const QString STYLESHEET;

}  // namespace istrane
