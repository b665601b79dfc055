#pragma once
// The arithmetic of the calculator: exact integers, doubles, the operators and the function table.

#include "safe_eval_tree.h"
#include "safe_eval_value.h"

#include <gmpxx.h>

#include <array>
#include <optional>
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

// One entry of the function table.
struct Function {
    const char* name;
    Value (*operation)(const std::vector<Value>& args, bool deg_mode);
};
const std::array<Function, 14>& function_table();

}  // namespace istrane::numbers
