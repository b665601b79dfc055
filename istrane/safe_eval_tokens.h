#pragma once
// The tokens of the calculator's expression syntax: numbers (their values read here, bounds
// checked), quoted texts, names, reserved words and operators.

#include "safe_eval_value.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace istrane {

enum class Tok { End, Number, String, Name, Keyword, Op };

struct Token {
    Tok type = Tok::End;
    int pos = 0;     // index of the first character
    int length = 0;  // characters in the source
    std::string op;  // Op: the operator; Keyword: the word
    std::u32string name;
    std::optional<Value> number;  // Number: none for an imaginary literal
    bool bytes = false;           // String: a byte literal
};

// The text as code points.
std::u32string code_points(const QString& text);

// The tokens of `text` (code points, already prepared), ending with one End token. Fails with an
// EvalError: a syntax error naming its position (`offset` + index + 1), or an integer literal
// beyond the bound of safe_eval_limits.h.
std::vector<Token> tokenize(const std::u32string& text, int offset = 0);

}  // namespace istrane
