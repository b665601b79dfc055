/*
 * Fills the two keypad tables that the window walks to build its grids. Each entry gives a key's
 * label, its row and column, its command and, for Insert keys only, the text it appends.
 */
#include "keypads.h"

namespace istrane {

namespace {
using K = KeyCommand;
}  // namespace

// Function keys carry no text: the window appends the label and "(", so "sin" puts "sin(". A key
// whose label differs from what the evaluator reads, such as the root sign, carries its own text.
const std::array<KeySpec, 20> sci_buttons = {{
    {"sin", 0, 0, K::Function},
    {"cos", 0, 1, K::Function},
    {"tan", 0, 2, K::Function},
    {"ln", 0, 3, K::Function},
    {"log", 0, 4, K::Function},
    {"asin", 1, 0, K::Function},
    {"acos", 1, 1, K::Function},
    {"atan", 1, 2, K::Function},
    {"\u221a", 1, 3, K::Insert, "sqrt("},
    {"x\u00b2", 1, 4, K::Insert, "**2"},
    {"\u03c0", 2, 0, K::Insert, "pi"},
    {"e", 2, 1, K::Insert, "e"},
    {"exp", 2, 2, K::Function},
    {"x^y", 2, 3, K::Insert, "**"},
    {"!", 2, 4, K::Fact},
    {"1/x", 3, 0, K::Recip},
    {"(", 3, 1, K::Insert, "("},
    {")", 3, 2, K::Insert, ")"},
    {"abs", 3, 3, K::Function},
    {"log10", 3, 4, K::Function},
}};

// "( )" is a Paren key: it appends ")" while the entry has more "(" than ")", and "(" otherwise.
const std::array<KeySpec, 20> pad_buttons = {{
    {"C", 0, 0, K::ClearAll},
    {"CE", 0, 1, K::ClearEntry},
    {"\u232b", 0, 2, K::Backspace},
    {"/", 0, 3, K::Insert, "/"},
    {"7", 1, 0, K::Insert, "7"},
    {"8", 1, 1, K::Insert, "8"},
    {"9", 1, 2, K::Insert, "9"},
    {"*", 1, 3, K::Insert, "*"},
    {"4", 2, 0, K::Insert, "4"},
    {"5", 2, 1, K::Insert, "5"},
    {"6", 2, 2, K::Insert, "6"},
    {"-", 2, 3, K::Insert, "-"},
    {"1", 3, 0, K::Insert, "1"},
    {"2", 3, 1, K::Insert, "2"},
    {"3", 3, 2, K::Insert, "3"},
    {"+", 3, 3, K::Insert, "+"},
    {"( )", 4, 0, K::Paren},
    {"0", 4, 1, K::Insert, "0"},
    {".", 4, 2, K::Insert, "."},
    {"=", 4, 3, K::Equals},
}};

}  // namespace istrane
