#pragma once
// The planner's colours and application style sheet.

#include "widgets/colours.h"

#include <QString>

namespace pelcora {

inline constexpr const char* C_BG = kit::C_BG;
inline constexpr const char* C_RED = kit::C_RED;
inline constexpr const char* C_RED_HOT = kit::C_RED_HOT;
inline constexpr const char* C_RED_DIM = kit::C_RED_DIM;
inline constexpr const char* C_SEL = kit::C_SEL;
inline constexpr const char* C_RED_DARK = kit::C_RED_DARK;

// The application style sheet, composed from the colours above.
QString compose_stylesheet();
extern const QString STYLESHEET;

}  // namespace pelcora
