#pragma once
// The kit's six colours, the same names and values in every program.

namespace kit {

inline constexpr const char* C_BG = "#000000";        // every background
inline constexpr const char* C_RED = "#ff2b2b";       // text, lines, cursors, caret, rim
inline constexpr const char* C_RED_HOT = "#ff5555";   // focus and hover, error texts
inline constexpr const char* C_RED_DIM = "#7a0000";   // disabled state
inline constexpr const char* C_SEL = "#551111";       // selection and highlight background
inline constexpr const char* C_RED_DARK = "#9e1a1a";  // accent button background

}  // namespace kit
