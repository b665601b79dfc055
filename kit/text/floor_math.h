#pragma once
// Floor division and modulo with the sign of the divisor, for integers and doubles.
// C++ truncates toward zero; these round toward minus infinity.

#include <cmath>
#include <cstdint>

namespace kit::text {

// a // b for integers (b != 0): -99 // 2 == -50, -1 // 2 == -1.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// a % b for integers (b != 0), with the sign of b: -1 % 60 == 59.
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
    std::int64_t r = a % b;
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}

struct DoubleDivMod {
    double quotient;
    double remainder;
};

// Floor quotient and modulo of doubles (b != 0), the remainder taking the divisor's sign
// (and a zero remainder the divisor's sign of zero).
inline DoubleDivMod floor_divmod(double a, double b) {
    double mod = std::fmod(a, b);
    double div = (a - mod) / b;
    if (mod != 0.0) {
        if ((b < 0) != (mod < 0)) {
            mod += b;
            div -= 1.0;
        }
    } else {
        mod = std::copysign(0.0, b);
    }
    double floordiv;
    if (div != 0.0) {
        floordiv = std::floor(div);
        if (div - floordiv > 0.5) floordiv += 1.0;
    } else {
        floordiv = std::copysign(0.0, a / b);
    }
    return {floordiv, mod};
}

inline double floor_div(double a, double b) { return floor_divmod(a, b).quotient; }
inline double floor_mod(double a, double b) { return floor_divmod(a, b).remainder; }

}  // namespace kit::text
