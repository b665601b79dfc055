#pragma once
// Recursive-descent parser for the calculator's expression syntax, over the tokens of
// safe_eval_tokens.h.

#include "safe_eval_tree.h"

#include <string>

namespace istrane {

// Parses `text` (code points, already prepared) into a tree whose root is an Expression node.
// Fails with an EvalError: a syntax error naming its position (`offset` + index + 1, so that
// positions count in the caller's text), or a bound of safe_eval_limits.h exceeded.
Tree parse_expression(const std::u32string& text, int offset = 0);

}  // namespace istrane
