#pragma once
// The text the calculator shows and stores for a result, and its memory-list line.

#include "safe_eval_value.h"

#include <QString>

namespace istrane {

// An integer as its decimal digits; a finite whole real as the exact integer the double holds
// (5.0 gives "5", 1e300 all 301 digits); any other finite real as its shortest round-trip text
// ("0.30000000000000004", "1e-05"); "inf", "-inf", "nan"; "True", "False".
QString result_text(const Value& value);

// One line of the memory list: the entry text as evaluated, trimmed of white space at both ends
// and without direction controls (a pasted U+202E would turn the line around) but otherwise as
// typed, then " = ", then the result text.
QString memory_line(const QString& expr, const QString& result);

// The result a memory line holds: what follows its last " = ", trimmed; the whole trimmed line when
// it has none. A comment or a leading "=" in the expression stays out of it.
QString memory_result(const QString& line);

}  // namespace istrane
