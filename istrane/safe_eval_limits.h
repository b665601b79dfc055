#pragma once
// Bounds that keep every evaluation short and its stack shallow.

namespace istrane {

// Longest prepared text, in characters.
inline constexpr int MAX_TEXT_LENGTH = 10000;
// Deepest nesting: levels of the tree (a chain of n operators is n levels deep) and levels of
// brackets, unary signs and powers in the text.
inline constexpr int MAX_DEPTH = 300;
// Largest integer literal, intermediate value or result, in decimal digits.
inline constexpr int MAX_INTEGER_DIGITS = 4300;

}  // namespace istrane
