/*
 * Carries out the evaluator's arithmetic over the Value variant: exact GMP integers, with truth
 * values counted as 0 and 1, and doubles. binary and unary keep integer arithmetic when is_real
 * holds for neither operand, and otherwise convert both with to_real. Integer results pass
 * check_integer_bound, and powers, products and factorials are first refused by bit-length
 * estimates before any work is done. nearest_double rounds a ratio of integers once to a double,
 * for true division, big-integer conversion and logarithms. The function table maps names to
 * argument counts and handlers; every failure throws EvalError with a message.
 */
#include "safe_eval_numbers.h"

#include "safe_eval_limits.h"

#include "kit/text/floor_math.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace istrane::numbers {

namespace {

// These messages are shared by the integer and real paths, so 1 // 0 and 1.0 // 0 both report
// "division by zero".
const QString DIVISION_BY_ZERO = QStringLiteral("division by zero");
const QString DOMAIN_ERROR = QStringLiteral("math domain error");
const QString FACT_NEEDS = QStringLiteral("fact() needs a non-negative integer");
const QString ZERO_TO_NEGATIVE = QStringLiteral("zero cannot be raised to a negative power");

[[noreturn]] void fail(const QString& message) { throw EvalError(message); }

[[noreturn]] void too_large() {
    fail(QStringLiteral("integer too large (more than %1 digits)").arg(MAX_INTEGER_DIGITS));
}

// 10 ** MAX_INTEGER_DIGITS, the first integer beyond the bound, and its bit length.
const mpz_class& integer_limit() {
    // The limit is built once, on first use, as 10 to the 4300th power, a 4301-digit number of
    // 14285 bits.
    static const mpz_class limit = [] {
        mpz_class p;
        mpz_ui_pow_ui(p.get_mpz_t(), 10, MAX_INTEGER_DIGITS);
        return p;
    }();
    return limit;
}

// In base 2, mpz_sizeinbase gives the exact bit length of |n|, and 1 for zero.
std::size_t bits(const mpz_class& n) { return mpz_sizeinbase(n.get_mpz_t(), 2); }

// Any integer of this bit length or more is beyond the bound.
std::size_t limit_bits() { return bits(integer_limit()) + 1; }

// An mpfr number that frees itself.
class Mpfr {
public:
    // The requested precision is raised to at least MPFR_PREC_MIN, so mpfr_init2 always gets a
    // precision it accepts.
    explicit Mpfr(mpfr_prec_t precision) { mpfr_init2(x_, std::max<mpfr_prec_t>(precision, MPFR_PREC_MIN)); }
    ~Mpfr() { mpfr_clear(x_); }
    // Copying is deleted because two copies would both clear the same mpfr storage.
    Mpfr(const Mpfr&) = delete;
    Mpfr& operator=(const Mpfr&) = delete;
    mpfr_ptr get() { return x_; }

private:
    mpfr_t x_;
};

// A truth value counts as 0 or 1; callers must not pass a double, which std::get would reject by
// throwing.
mpz_class integer_of(const Value& v) {
    if (const bool* b = std::get_if<bool>(&v)) return mpz_class(*b ? 1 : 0);
    return std::get<mpz_class>(v);
}

Value checked(mpz_class n) {
    check_integer_bound(n);
    return Value(std::move(n));
}

Value integer_power(const mpz_class& a, const mpz_class& b) {
    // This test comes first, so 0 ** 0 is 1.
    if (b == 0) return Value(mpz_class(1));
    // Here b is positive, because integer_binary sends negative exponents to the real path.
    if (a == 0 || a == 1) return Value(a);
    // A base of -1 alternates by parity, so an exponent of any size gives ±1 without reaching the
    // bound checks.
    if (a == -1) return Value(mpz_class(mpz_odd_p(b.get_mpz_t()) ? -1 : 1));
    // |a| >= 2: the result has at least (bits(a) - 1) * b + 1 bits.
    if (b >= mpz_class(static_cast<unsigned long>(limit_bits()))) too_large();
    // At this point b is below limit_bits (14286), so it fits an unsigned long.
    const unsigned long e = b.get_ui();
    // This estimate only rejects what is surely too large. For a = 10 (4 bits), e = 4762 is
    // refused here, while 10 ** 4761 passes the estimate, is computed, and is then refused by
    // checked.
    if ((bits(a) - 1) * e + 1 >= limit_bits()) too_large();
    mpz_class r;
    mpz_pow_ui(r.get_mpz_t(), a.get_mpz_t(), e);
    return checked(std::move(r));
}

Value integer_binary(NodeKind op, const mpz_class& a, const mpz_class& b) {
    switch (op) {
    // Sums and differences are checked after the fact; they have at most one bit more than the
    // larger operand.
    case NodeKind::Add: return checked(a + b);
    case NodeKind::Sub: return checked(a - b);
    case NodeKind::Mult:
        // A product has bits(a)+bits(b)-1 or bits(a)+bits(b) bits, so the lower count alone can
        // reject it without multiplying.
        if (bits(a) + bits(b) - 1 >= limit_bits()) too_large();
        return checked(a * b);
    case NodeKind::Div: {
        if (b == 0) fail(DIVISION_BY_ZERO);
        // True division of integers always gives a real, the exact quotient rounded once. Because
        // the operands are never converted first, 10**400 / 10**399 gives 10.0.
        const auto q = nearest_double(a, b);
        if (!q) fail(QStringLiteral("overflow: integer quotient too large for a real number"));
        return Value(*q);
    }
    case NodeKind::FloorDiv:
    case NodeKind::Mod: {
        if (b == 0) fail(DIVISION_BY_ZERO);
        mpz_class r;
        // The fdiv functions round toward negative infinity, so -7 // 2 is -4 and -7 % 2 is 1.
        // Neither result exceeds its operands in size, so no bound check follows.
        if (op == NodeKind::FloorDiv) mpz_fdiv_q(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        else mpz_fdiv_r(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        return Value(std::move(r));
    }
    case NodeKind::Pow:
        // A negative exponent yields a real: 2 ** -1 is 0.5 through real_pow, and 0 ** -1 fails
        // there.
        if (b < 0) return Value(real_pow(to_real(Value(a)), to_real(Value(b))));
        return integer_power(a, b);
    default:
        fail(QStringLiteral("Invalid expression."));
    }
}

Value real_binary(NodeKind op, double a, double b) {
    switch (op) {
    case NodeKind::Add: return Value(a + b);
    case NodeKind::Sub: return Value(a - b);
    case NodeKind::Mult: return Value(a * b);
    case NodeKind::Div:
        // The zero test also matches -0.0, so dividing by either zero fails instead of giving an
        // infinity or NaN.
        if (b == 0.0) fail(DIVISION_BY_ZERO);
        return Value(a / b);
    case NodeKind::FloorDiv:
        if (b == 0.0) fail(DIVISION_BY_ZERO);
        return Value(kit::text::floor_div(a, b));
    case NodeKind::Mod:
        if (b == 0.0) fail(DIVISION_BY_ZERO);
        return Value(kit::text::floor_mod(a, b));
    case NodeKind::Pow: return Value(real_pow(a, b));
    default:
        fail(QStringLiteral("Invalid expression."));
    }
}

bool is_odd_integer(double x) { return std::fmod(std::fabs(x), 2.0) == 1.0; }

// ---- the function table ----

using Args = std::vector<Value>;

// A libm result: NaN from a number, or an infinity from a finite argument, is a domain error.
double checked_math(double x, double r) {
    // A NaN from a number is a domain error, as with asin(2) or sqrt(-1), while a NaN argument
    // passes through unchanged.
    if (std::isnan(r) && !std::isnan(x)) fail(DOMAIN_ERROR);
    // An infinite argument may give an infinite result, so sqrt(inf) stays inf.
    if (std::isinf(r) && std::isfinite(x)) fail(DOMAIN_ERROR);
    return r;
}

Value trig(double (*f)(double), const Args& args, bool deg_mode) {
    double x = to_real(args[0]);
    // Degrees are converted before the call, so sin(90) in degree mode is sin(pi/2); the result is
    // a ratio and needs no conversion.
    if (deg_mode) x *= DEG_TO_RAD;
    return Value(checked_math(x, f(x)));
}

Value inverse_trig(double (*f)(double), const Args& args, bool deg_mode) {
    const double x = to_real(args[0]);
    const double r = checked_math(x, f(x));
    // The inverse functions convert their result instead: asin(1) is pi/2 radians, about 90 in
    // degree mode.
    return Value(deg_mode ? r * RAD_TO_DEG : r);
}

// The lambdas pick the double overload of each std function, so a plain function pointer can be
// passed.
Value _sin(const Args& a, bool deg) { return trig([](double x) { return std::sin(x); }, a, deg); }
Value _cos(const Args& a, bool deg) { return trig([](double x) { return std::cos(x); }, a, deg); }
Value _tan(const Args& a, bool deg) { return trig([](double x) { return std::tan(x); }, a, deg); }
Value _asin(const Args& a, bool deg) { return inverse_trig([](double x) { return std::asin(x); }, a, deg); }
Value _acos(const Args& a, bool deg) { return inverse_trig([](double x) { return std::acos(x); }, a, deg); }
Value _atan(const Args& a, bool deg) { return inverse_trig([](double x) { return std::atan(x); }, a, deg); }

Value square_root(const Args& a, bool) {
    const double x = to_real(a[0]);
    return Value(checked_math(x, std::sqrt(x)));
}

// A logarithm of a positive number; integers of any size are written as m * 2**k first.
double logarithm(const Value& v, double (*f)(double)) {
    if (const double* x = std::get_if<double>(&v)) {
        // NaN is returned before the positivity test, which would otherwise reject it too, since
        // !(NaN > 0.0) holds.
        if (std::isnan(*x)) return *x;
        if (!(*x > 0.0)) fail(DOMAIN_ERROR);
        return f(*x);
    }
    const mpz_class n = integer_of(v);
    // A truth value arrives as 0 or 1, so the log of False fails here like the log of 0.
    if (n <= 0) fail(DOMAIN_ERROR);
    // An integer that fits a double uses it; only one beyond about 1.8e308 takes the mpfr path.
    if (const auto d = nearest_double(n, mpz_class(1))) return f(*d);
    Mpfr m(53);
    mpfr_set_z(m.get(), n.get_mpz_t(), MPFR_RNDN);
    long k = 0;
    // Here n = mantissa * 2**k with the mantissa in [0.5, 1), so f(n) = f(mantissa) + k f(2) for
    // either logarithm. For 10**400, k is 1329.
    const double mantissa = mpfr_get_d_2exp(&k, m.get(), MPFR_RNDN);
    return f(mantissa) + f(2.0) * double(k);
}

double natural_log(double x) { return std::log(x); }
double common_log(double x) { return std::log10(x); }

Value ln(const Args& a, bool) {
    const double num = logarithm(a[0], natural_log);
    if (a.size() == 1) return Value(num);
    // With a second argument the result is the log to that base as a ratio of natural logs, so
    // ln(8, 2) gives about 3. Base 1 makes the denominator 0 and fails.
    const double den = logarithm(a[1], natural_log);
    if (den == 0.0) fail(DIVISION_BY_ZERO);
    return Value(num / den);
}

Value log10(const Args& a, bool) { return Value(logarithm(a[0], common_log)); }

Value exp(const Args& a, bool) {
    // Going through real_pow means exp(1000) fails as an overflow instead of giving inf, and
    // exp(-inf) gives 0.
    return Value(real_pow(E, to_real(a[0])));
}

// The two-argument power of the function table, always a real.
Value power(const Args& a, bool) {
    const double x = to_real(a[0]);
    const double y = to_real(a[1]);
    // Also for y = -inf, where the special cases below would give +inf.
    if (x == 0.0 && y < 0.0) fail(DOMAIN_ERROR);
    // From here on, the IEEE special cases apply. A NaN base with exponent 0 gives 1, and a base
    // of 1 with a NaN exponent gives 1. An infinite exponent gives inf when |x| lies on the side
    // of 1 that grows, otherwise 0.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        if (std::isnan(x)) return Value(y == 0.0 ? 1.0 : x);
        if (std::isnan(y)) return Value(x == 1.0 ? 1.0 : y);
        if (std::isinf(x)) {
            const bool odd_y = std::isfinite(y) && is_odd_integer(y);
            if (y > 0.0) return Value(odd_y ? x : std::fabs(x));
            if (y == 0.0) return Value(1.0);
            // A negative exponent on an infinite base gives a zero, signed only for an odd
            // exponent, so (-inf) ** -3 is -0.0.
            return Value(odd_y ? std::copysign(0.0, x) : 0.0);
        }
        if (std::fabs(x) == 1.0) return Value(1.0);
        if (y > 0.0 && std::fabs(x) > 1.0) return Value(y);
        if (y < 0.0 && std::fabs(x) < 1.0) return Value(-y);
        return Value(0.0);
    }
    // For finite inputs, a negative base with a fractional exponent gives NaN and reports a domain
    // error, and overflow reports a range error. The ** operator reports these same cases through
    // real_pow with other messages.
    const double r = std::pow(x, y);
    if (std::isnan(r)) fail(DOMAIN_ERROR);
    if (std::isinf(r)) fail(QStringLiteral("range error: result too large"));
    return Value(r);
}

Value absolute(const Args& a, bool) {
    // A real stays real, while an integer or truth value becomes an integer: abs(True) is 1 and
    // abs(-2.5) is 2.5.
    if (const double* x = std::get_if<double>(&a[0])) return Value(std::fabs(*x));
    return Value(mpz_class(abs(integer_of(a[0]))));
}

Value factorial(const Args& a, bool) {
    mpz_class n;
    if (const double* x = std::get_if<double>(&a[0])) {
        // The negated test rejects negatives and NaN together.
        if (!(*x >= 0.0)) fail(FACT_NEEDS);
        if (std::isinf(*x)) fail(QStringLiteral("cannot convert infinity to an integer"));
        // A fractional real fails, but a whole one is accepted and computed exactly, so fact(5.0)
        // is the integer 120.
        if (*x != std::floor(*x)) fail(FACT_NEEDS);
        n = mpz_class(*x);
    } else {
        n = integer_of(a[0]);
        if (n < 0) fail(FACT_NEEDS);
    }
    // log10(n!) = lgamma(n + 1) / ln(10); the margin covers its rounding.
    if (n > 100000) too_large();
    // n is now at most 100000, so it fits an unsigned long.
    const unsigned long k = n.get_ui();
    // lgamma(k + 1) is ln(k!), so this quotient approximates the digit count. 1000! (2568 digits)
    // passes, while 2000! (5736 digits) is refused before it is computed.
    if (std::lgamma(double(k) + 1.0) / std::log(10.0) > MAX_INTEGER_DIGITS + 1) too_large();
    mpz_class r;
    mpz_fac_ui(r.get_mpz_t(), k);
    // checked decides the cases within the margin that the estimate lets through.
    return checked(std::move(r));
}

}  // namespace

void check_integer_bound(const mpz_class& n) {
    const std::size_t b = bits(n);
    // lb is the bit length of 10**4300 itself. Shorter integers pass at once, longer ones fail,
    // and those of equal length are compared by magnitude.
    const std::size_t lb = limit_bits() - 1;
    if (b < lb) return;
    // Equality with the limit fails too, so the largest allowed magnitude is 10**4300 - 1, which
    // is 4300 nines.
    if (b > lb || mpz_cmpabs(n.get_mpz_t(), integer_limit().get_mpz_t()) >= 0) too_large();
}

std::optional<double> nearest_double(const mpz_class& num, const mpz_class& den) {
    // The sign comes from both operands, so a negative denominator works. Callers reject a zero
    // denominator before calling.
    const bool negative = (sgn(num) < 0) != (sgn(den) < 0);
    const double sign = negative ? -1.0 : 1.0;
    // A zero numerator keeps the quotient's sign, so 0 / -5 gives -0.0.
    if (num == 0) return std::copysign(0.0, sign);
    const mpz_class a = abs(num), b = abs(den);
    // 2**(e - 1) <= a / b < 2**e
    long e = long(bits(a)) - long(bits(b));
    {
        // The bit-length difference may be one too small, and comparing a with the shifted b
        // corrects it. For 12 / 5, the bit lengths 4 and 3 give e = 1; 12 >= 10 raises e to 2, and
        // 2 <= 2.4 < 4.
        mpz_class lhs = a, rhs = b;
        if (e >= 0) rhs <<= mp_bitcnt_t(e);
        else lhs <<= mp_bitcnt_t(-e);
        if (lhs >= rhs) ++e;
    }
    // Quotients of 2**1024 or more lie beyond every double.
    if (e > 1024) return std::nullopt;
    // Bits the double has for a value of this size: 53, fewer among the subnormals.
    const long precision = std::min(53L, e + 1074);
    // Below 2**-1075 the quotient is under half the smallest double and rounds to zero.
    if (precision < 0) return std::copysign(0.0, sign);
    if (precision == 0) {
        // 2**-1075 <= a / b < 2**-1074: the tie goes to zero, anything above to the smallest double.
        const mpz_class scaled = a << 1075;
        if (scaled == b) return std::copysign(0.0, sign);
        return sign * std::numeric_limits<double>::denorm_min();
    }
    // x holds a exactly because it gets as many bits as a has. The only rounding happens in the
    // division to the target precision, and q then fits a double as it is.
    Mpfr x(mpfr_prec_t(bits(a)));
    mpfr_set_z(x.get(), a.get_mpz_t(), MPFR_RNDN);
    Mpfr q(precision);
    mpfr_div_z(q.get(), x.get(), b.get_mpz_t(), MPFR_RNDN);
    const double d = mpfr_get_d(q.get(), MPFR_RNDN);
    // When e is 1024, the quotient can still round up to 2**1024, which mpfr_get_d returns as an
    // infinity.
    if (std::isinf(d)) return std::nullopt;
    return sign * d;
}

double to_real(const Value& v) {
    if (const double* x = std::get_if<double>(&v)) return *x;
    if (const bool* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    const auto d = nearest_double(std::get<mpz_class>(v), mpz_class(1));
    // An integer beyond the double range fails instead of becoming an infinity.
    if (!d) fail(QStringLiteral("overflow: integer too large to convert to a real number"));
    return *d;
}

Value binary(NodeKind op, const Value& a, const Value& b) {
    // Integers and truth values stay exact, so True + True is 2. A single real makes both operands
    // real, so 2 + 0.5 is 2.5, and a huge integer beside a real fails in to_real.
    if (!is_real(a) && !is_real(b)) return integer_binary(op, integer_of(a), integer_of(b));
    const double x = to_real(a);
    const double y = to_real(b);
    return real_binary(op, x, y);
}

Value unary(NodeKind op, const Value& a) {
    switch (op) {
    case NodeKind::UAdd:
        // A real passes through unchanged, while +True becomes the integer 1.
        if (is_real(a)) return a;
        return Value(integer_of(a));
    case NodeKind::USub:
        if (const double* x = std::get_if<double>(&a)) return Value(-*x);
        // Negation does not change the size of an integer, so no bound check follows.
        return Value(mpz_class(-integer_of(a)));
    default:
        fail(QStringLiteral("Invalid expression."));
    }
}

double real_pow(double a, double b) {
    // These tests come first, so nan ** 0 and 1 ** nan are both 1.
    if (b == 0.0 || a == 1.0) return 1.0;
    // Before the special cases of infinities: 0 ** -inf fails like 0 ** -1.
    if (a == 0.0 && b < 0.0) fail(ZERO_TO_NEGATIVE);
    if (std::isnan(a)) return a;
    if (std::isnan(b)) return b;
    if (std::isinf(b)) {
        const double m = std::fabs(a);
        if (m == 1.0) return 1.0;
        // With an infinite exponent, the result is inf when |a| > 1 meets +inf or |a| < 1 meets
        // -inf, and 0 otherwise; 0.5 ** -inf is inf.
        return (b > 0.0) == (m > 1.0) ? std::fabs(b) : 0.0;
    }
    if (std::isinf(a)) {
        // A fractional b is never odd, so (-inf) ** 0.5 is +inf while (-inf) ** 3 is -inf.
        const bool odd = is_odd_integer(b);
        if (b > 0.0) return odd ? a : std::fabs(a);
        return odd ? std::copysign(0.0, a) : 0.0;
    }
    // Here b is positive, and only an odd exponent keeps the sign of zero, so (-0.0) ** 3 is -0.0.
    if (a == 0.0) return is_odd_integer(b) ? a : 0.0;
    bool negate = false;
    if (a < 0.0) {
        // A negative base allows only whole exponents. The power is taken of |a| and the sign
        // restored by parity, so (-2.0) ** 3 is -8.
        if (b != std::floor(b))
            fail(QStringLiteral("complex result: a negative number raised to a fractional power"));
        a = -a;
        negate = is_odd_integer(b);
    }
    if (a == 1.0) return negate ? -1.0 : 1.0;
    double r = std::pow(a, b);
    // Overflow fails instead of returning inf, while underflow to 0 passes.
    if (std::isinf(r)) fail(QStringLiteral("overflow: result too large"));
    return negate ? -r : r;
}

namespace {

// Each entry holds a name, its least and most argument counts, and its handler, and the evaluator
// searches the table in order by name. log and log10 share a handler; ln accepts one or two
// arguments, and pow takes exactly two.
const Function FUNCTIONS[] = {
    {"sin", 1, 1, _sin},
    {"cos", 1, 1, _cos},
    {"tan", 1, 1, _tan},
    {"asin", 1, 1, _asin},
    {"acos", 1, 1, _acos},
    {"atan", 1, 1, _atan},
    {"sqrt", 1, 1, square_root},
    {"ln", 1, 2, ln},
    {"log", 1, 1, log10},
    {"log10", 1, 1, log10},
    {"exp", 1, 1, exp},
    {"pow", 2, 2, power},
    {"abs", 1, 1, absolute},
    {"fact", 1, 1, factorial},
};

}  // namespace

// The span views a namespace-level array, so it stays valid for the whole run.
std::span<const Function> function_table() { return FUNCTIONS; }

void check_arguments(const Function& f, std::size_t given) {
    if (given >= f.min_args && given <= f.max_args) return;
    // For example, fact(1, 2) gives "fact() takes exactly 1 argument (2 given)", and ln() gives
    // "ln() takes 1 or 2 arguments (0 given)".
    if (f.min_args == f.max_args)
        fail(QStringLiteral("%1() takes exactly %2 argument%3 (%4 given)")
                 .arg(QLatin1String(f.name)).arg(f.min_args).arg(f.min_args == 1 ? "" : "s").arg(given));
    fail(QStringLiteral("%1() takes %2 or %3 arguments (%4 given)")
             .arg(QLatin1String(f.name)).arg(f.min_args).arg(f.max_args).arg(given));
}

}  // namespace istrane::numbers
