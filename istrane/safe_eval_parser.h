#pragma once
// Tokenizer and recursive-descent parser for the calculator's expression syntax.

#include "safe_eval_tree.h"

#include <QString>

#include <string>
#include <utility>

namespace istrane {

// The text as code points, and the bounds [first, last) of what is left when white space (in the
// Unicode sense) is trimmed from both ends.
std::u32string code_points(const QString& text);
std::pair<std::size_t, std::size_t> trimmed_bounds(const std::u32string& text);

// Parses `text` (code points, already prepared) into a tree whose root is an Expression node.
// Fails with an EvalError: a syntax error naming its position (`offset` + index + 1, so that
// positions count in the caller's text), or a bound of safe_eval_limits.h exceeded.
Tree parse_expression(const std::u32string& text, int offset = 0);

}  // namespace istrane
