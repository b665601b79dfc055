#pragma once
// Bounds that keep every evaluation short and its stack shallow.

namespace istrane {

// Longest prepared text, in characters.
inline constexpr int MAX_TEXT_LENGTH = 10000;
// Deepest nesting: levels of brackets, calls and unary signs in the text, and levels of the tree
// that the evaluation recurses through. A chain of operators at one level (1+2+3..., 2*3-4...,
// 2**3**4...) counts as one level however long it is; only the text bound limits it.
inline constexpr int MAX_DEPTH = 300;
// Largest integer literal, intermediate value or result, in decimal digits.
inline constexpr int MAX_INTEGER_DIGITS = 4300;

}  // namespace istrane
