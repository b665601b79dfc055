#pragma once
// The arithmetic of the calculator: exact integers, doubles, the operators and the function table.

#include "safe_eval_tree.h"
#include "safe_eval_value.h"

#include <gmpxx.h>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace istrane::numbers {

inline constexpr double PI = 3.141592653589793;
inline constexpr double E = 2.718281828459045;
inline constexpr double DEG_TO_RAD = PI / 180.0;  // 0.017453292519943295
inline constexpr double RAD_TO_DEG = 180.0 / PI;  // 57.29577951308232

// Fails when the integer has more than MAX_INTEGER_DIGITS decimal digits.
void check_integer_bound(const mpz_class& n);

// The double nearest to num / den (den != 0), ties to even, subnormals included; none when the
// quotient lies beyond the double range.
std::optional<double> nearest_double(const mpz_class& num, const mpz_class& den);

// The value as a double: an integer too large for a double fails with an overflow error.
double to_real(const Value& v);

// The two-operand operators Add .. Pow and the one-operand UAdd and USub.
Value binary(NodeKind op, const Value& a, const Value& b);
Value unary(NodeKind op, const Value& a);

// a ** b for doubles, with the special cases of the power operator.
double real_pow(double a, double b);

// One entry of the function table: its name, how many arguments it takes, and the operation, which
// is called with that many argument values and the angle mode of the evaluation.
struct Function {
    const char* name;
    std::size_t min_args;
    std::size_t max_args;
    Value (*operation)(const std::vector<Value>& args, bool deg_mode);
};

// The callable functions, in the order the calculator lists them. A new function is one entry here
// (in safe_eval_numbers.cpp): the evaluator, its argument check and the tests take it from there.
std::span<const Function> function_table();

// Fails, as Python words it, when `given` is not a number of arguments `f` takes.
void check_arguments(const Function& f, std::size_t given);

}  // namespace istrane::numbers
