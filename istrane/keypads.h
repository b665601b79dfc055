#pragma once
// The two keypads of the calculator: every key's label, place and command.

#include <array>

namespace istrane {

// What a key does to the entry.
enum class KeyCommand {
    Function,    // appends the label and "("
    Insert,      // appends the key's text
    Fact,        // _fact
    Recip,       // _recip
    ClearAll,    // clear_all
    ClearEntry,  // clear_entry
    Backspace,   // backspace
    Paren,       // _paren
    Equals,      // equals
};

struct KeySpec {
    const char* label;  // UTF-8
    int row;
    int column;
    KeyCommand command;
    const char* text = nullptr;  // the appended text of an Insert key
};

// The scientific grid, 4 rows by 5 columns, row by row.
extern const std::array<KeySpec, 20> sci_buttons;
// The regular pad, 5 rows by 4 columns, row by row.
extern const std::array<KeySpec, 20> pad_buttons;

}  // namespace istrane
