// The evaluator: syntax, the check's order of messages, arithmetic, functions, bounds and the
// result text, as tables of (expression, angle mode, expected outcome).

#include "result_text.h"
#include "safe_eval.h"

#include "kit/text/number_text.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

using istrane::EvalError;
using istrane::SafeEval;
using istrane::Value;

namespace {

// "int 6", "real 2.0", "bool True" or "error <message>".
QString outcome(const QString& expr, bool deg_mode) {
    // Each call builds a fresh SafeEval and evaluates once. A real result is reported through
    // kit::text::qshortest rather than result_text, so a whole real shows as "real 5.0" in these
    // tables while result_text prints "5".
    try {
        const Value v = SafeEval().evaluate(expr, deg_mode);
        // Reals are tested first. Truth values go next to result_text, which prints them as True
        // or False. Everything left is an integer.
        if (const double* x = std::get_if<double>(&v)) return QStringLiteral("real ") + kit::text::qshortest(*x);
        if (istrane::is_truth(v)) return QStringLiteral("bool ") + istrane::result_text(v);
        return QStringLiteral("int ") + istrane::result_text(v);
    } catch (const EvalError& e) {
        // Every failure becomes "error " plus the message, so the expected constants below carry
        // that prefix and rows can compare against them directly.
        return QStringLiteral("error ") + e.message();
    }
}

// Builds long literals around the digit bound. For example, "1" + zeros(4300) is a 4301-digit
// number, one digit past the limit.
QString zeros(int n) { return QString(n, QLatin1Char('0')); }

// These texts are whole expected outcomes, prefix included, and are shared by the rows that hit
// the same limit or arithmetic error.
const QString TOO_LARGE = QStringLiteral("error integer too large (more than 4300 digits)");
const QString TOO_DEEP = QStringLiteral("error expression nested too deeply (more than 300 levels)");
const QString DOMAIN = QStringLiteral("error math domain error");
const QString DIV_ZERO = QStringLiteral("error division by zero");
const QString INVALID = QStringLiteral("error Invalid expression.");
const QString ZERO_NEGATIVE = QStringLiteral("error zero cannot be raised to a negative power");

}  // namespace

// Each *_data slot fills a table of named rows, and its partner slot runs once per row.
// QTEST_APPLESS_MAIN means no application object is created.
class TestSafeEval : public QObject {
    Q_OBJECT

private slots:
    void evaluate_data();
    void evaluate();
    void result_text_data();
    void result_text();
    void memory_line();
    void long_chains_data();
    void long_chains();
    void bounds_fail_fast_data();
    void bounds_fail_fast();
    // Checks the values that sit exactly on the 4300-digit bound from the inside.
    void largest_allowed_values();
    void powers_past_the_bound_are_never_computed_data();
    void powers_past_the_bound_are_never_computed();
    // Drives nearest_double directly with exact integers, including ties and the subnormal range.
    void nearest_double_rounds_once();
    void allowed_and_table();
};

// Columns are the expression, whether angles are in degrees, and the expected outcome text built
// by outcome().
void TestSafeEval::evaluate_data() {
    QTest::addColumn<QString>("expr");
    QTest::addColumn<bool>("deg");
    QTest::addColumn<QString>("expected");
    // The degree flag comes last with a default of false, so most rows run in radians and only the
    // trigonometry rows pass true.
    auto row = [](const char* name, const QString& expr, const QString& expected, bool deg = false) {
        QTest::newRow(name) << expr << deg << expected;
    };

    // Preparation.
    row("times sign", QStringLiteral("2×3"), "int 6");
    row("division sign", QStringLiteral("8÷4"), "real 2.0");
    row("leading equals", "=1+2", "int 3");
    // Surrounding white space, U+3000 included, is stripped first. Then a single leading '=' is
    // dropped. A blank right after it, or a second '=', is a syntax error at position 2.
    row("surrounding white space", QStringLiteral("\u3000 =2*3 \t"), "int 6");
    row("blank after equals", "= 1+2", "error Syntax error at position 2: blank at the start of the expression");
    row("second equals", "==1", "error Syntax error at position 2: unexpected '='");
    row("lone equals", "=", "error Syntax error: empty expression");
    row("only a comment", "# note", "error Syntax error: empty expression");
    row("comment", "1 + 2 # note", "int 3");
    row("tabs between tokens", "1\t+\t2", "int 3");
    // A printable invalid character is quoted together with its code point. Control characters
    // (next rows) show only the code point.
    row("minus sign is no operator", QStringLiteral("5\u22123"), QStringLiteral("error Syntax error at position 2: invalid character '\u2212' (U+2212)"));
    row("control character", QStringLiteral("1+\u0007"), "error Syntax error at position 3: invalid character U+0007");
    row("newline inside", "1\n+2", "error Syntax error at position 2: invalid character U+000A");
    // White space in the Unicode sense: U+001C..U+001F are separators but no white space.
    row("U+001C after a number", QStringLiteral("1\u001c"), "error Syntax error at position 2: invalid character U+001C");
    row("U+001F before a number", QStringLiteral("\u001f1"), "error Syntax error at position 1: invalid character U+001F");
    row("U+0085 and U+00A0 are white space", QStringLiteral("\u00851\u00a0"), "int 1");
    row("U+2028 and U+3000 are white space", QStringLiteral("\u20281\u3000"), "int 1");
    row("U+180E is no white space", QStringLiteral("1\u180e"), "error Syntax error at position 2: invalid character U+180E");
    row("U+200B is no white space", QStringLiteral("\u200b1"), "error Syntax error at position 1: invalid character U+200B");
    row("U+FEFF is no white space", QStringLiteral("1\ufeff"), "error Syntax error at position 2: invalid character U+FEFF");

    // Operator levels and grouping.
    row("unary minus looser than power", "-2**2", "int -4");
    row("negative exponent", "2**-1", "real 0.5");
    row("power from the right", "2**3**2", "int 512");
    row("repeated signs", "+-+1", "int -1");
    row("product before sum", "2+3*4", "int 14");
    row("sum from the left", "10-3-2", "int 5");
    row("term from the left", "100/10/5", "real 2.0");
    row("power over a unary exponent", "2**-2**2", "real 0.0625");
    row("parentheses group", "(2+3)*4", "int 20");
    // A parenthesised name still resolves as a function, and one trailing comma in an argument
    // list is accepted.
    row("callee in parentheses", "(sin)(0)", "real 0.0");
    row("trailing comma in a call", "abs(-3,)", "int 3");

    // Integer and real arithmetic.
    row("floor division", "7//2", "int 3");
    row("negative floor division", "-7//2", "int -4");
    row("true division", "7/2", "real 3.5");
    row("whole true division is real", "10/2", "real 5.0");
    row("modulo takes divisor's sign", "-7 % 3", "int 2");
    row("modulo negative divisor", "7 % -3", "int -2");
    // 0.1 as a double is slightly above one tenth. That gives 1 // 0.1 = 9.0, with the remainder 1
    // % 0.1 just under 0.1.
    row("real floor division", "1 // 0.1", "real 9.0");
    row("real modulo", "1 % 0.1", "real 0.09999999999999995");
    row("real floor division negative", "-7.5 // 2", "real -4.0");
    row("real modulo negative divisor", "7.5 % -2", "real -0.5");
    row("zero remainder takes divisor's sign", "6.0 % -3", "real -0.0");
    // An integer divided by an integer is rounded exactly from the two integers. So
    // 10**400/10**399 gives 10.0 even though neither operand fits a double, while a quotient that
    // itself exceeds doubles is an overflow error.
    row("huge integer quotient", "(10**400)/(10**399)", "real 10.0");
    row("integer quotient beyond doubles", "10**400/1", "error overflow: integer quotient too large for a real number");
    row("integer to real overflow", "10**400*1.0", "error overflow: integer too large to convert to a real number");
    row("tiny integer quotient", "1/10**400", "real 0.0");
    row("negative zero quotient", "0/-5", "real -0.0");
    row("real zero division", "0.0/0", DIV_ZERO);
    row("integer modulo by zero", "1%0", DIV_ZERO);
    row("integer floor division by zero", "1//0", DIV_ZERO);
    row("real modulo by zero", "1.5%0.0", DIV_ZERO);
    // Operators treat real overflow differently. A product overflows quietly to inf, but ** raises
    // an overflow error.
    row("real product overflows to inf", "1e308*10", "real inf");
    row("real power overflow", "1e308**2", "error overflow: result too large");
    row("real power overflow of 2", "2**1024.0", "error overflow: result too large");
    row("inf minus inf", "1e309-1e309", "real nan");
    // 0**0 is 1. Zero to any negative power, integer, real, fractional or minus infinity, and
    // signed or not, gets its own message, while zero to plus infinity is 0.0.
    row("zero to zero", "0**0", "int 1");
    row("exact big power", "3**40", "int 12157665459056928801");
    row("zero to a negative power", "0**-1", ZERO_NEGATIVE);
    row("real zero to a negative power", "0.0**-2.5", ZERO_NEGATIVE);
    row("zero to a negative fraction", "0**-1.5", ZERO_NEGATIVE);
    row("negative zero to a negative power", "(-0.0)**-1", ZERO_NEGATIVE);
    row("zero to minus inf", "0**-1e309", ZERO_NEGATIVE);
    row("negated zero to minus inf", "-0**-1e309", ZERO_NEGATIVE);
    row("negative zero to minus inf", "(-0.0)**-(1e309)", ZERO_NEGATIVE);
    row("zero to inf", "0**1e309", "real 0.0");
    row("zero to nan", "0**(1e309-1e309)", "real nan");
    // A negative base needs a whole exponent: (-8)**(1/3) is refused as complex, but (-2.0)**3 is
    // -8.0.
    row("complex power refused", "(-8)**(1/3)", "error complex result: a negative number raised to a fractional power");
    row("negative base whole exponent", "(-2.0)**3", "real -8.0");
    row("one to nan", "1**(1e309-1e309)", "real 1.0");
    row("nan to zero", "(1e309-1e309)**0", "real 1.0");
    row("inf to negative odd", "(-1e309)**-1", "real -0.0");
    row("half to minus inf", "0.5**-1e309", "real inf");
    // An integer base with a huge integer exponent stays exact, so (-1)**(10**4000+1) is -1. A
    // real base converts the exponent to a double first, and 10**400 overflows that conversion.
    row("minus one to a huge power", "(-1)**(10**4000+1)", "int -1");
    row("one real to a huge integer overflows", "1.0**10**400", "error overflow: integer too large to convert to a real number");
    row("negate real zero", "-0.0", "real -0.0");

    // Literals.
    row("hexadecimal", "0x1F", "int 31");
    row("octal", "0o17", "int 15");
    row("binary", "0b101", "int 5");
    row("upper-case prefixes", "0XfF + 0O7 + 0B1", "int 263");
    row("underscores", "1_000", "int 1000");
    row("underscore after prefix", "0x_ff", "int 255");
    row("point first", ".5", "real 0.5");
    row("point last", "5.", "real 5.0");
    row("real with leading zeros", "01.5", "real 1.5");
    row("exponent", "2.5E-3", "real 0.0025");
    row("underscores in a real", "1_000.000_1e0_0", "real 1000.0001");
    row("too large real", "1e309", "real inf");
    row("too small real", "1e-400", "real 0.0");
    // An integer made only of zeros is allowed, but any other decimal integer with a leading zero
    // is refused. Leading zeros before a decimal point are fine (01.5).
    row("all zeros", "00", "int 0");
    row("leading zero", "007", "error Syntax error at position 1: leading zeros in decimal integer literals are not permitted");
    row("letter after number", "2pi", "error Syntax error at position 1: invalid decimal literal");
    row("double underscore", "1__0", "error Syntax error at position 1: invalid decimal literal");
    row("trailing underscore", "1_", "error Syntax error at position 1: invalid decimal literal");
    row("empty exponent", "1e+", "error Syntax error at position 1: invalid decimal literal");
    row("empty hexadecimal", "0x", "error Syntax error at position 1: invalid hexadecimal literal");
    row("octal digit 8", "0o8", "error Syntax error at position 1: invalid octal literal");
    // "1.real" fails when the number is read, whereas "(1).real" parses and is refused later by
    // the check as member access.
    row("member of a real literal", "1.real", "error Syntax error at position 1: invalid decimal literal");
    row("two numbers", "1 2", "error Syntax error at position 3: unexpected '2'");
    // True and False are truth values. Any arithmetic on them, even a unary sign or abs, yields an
    // integer.
    row("truth value", "True", "bool True");
    row("truth value in parentheses", "(False)", "bool False");
    row("truth value counts as integer", "True + 1", "int 2");
    row("minus truth value", "-True", "int -1");
    row("plus truth value", "+False", "int 0");
    row("abs of truth value", "abs(True)", "int 1");
    // None, text, bytes, complex numbers and the ellipsis parse as literals but are refused as
    // non-numbers. Malformed literals fail earlier as syntax errors.
    row("None", "None", "error Only numbers are allowed.");
    row("text", "'a'", "error Only numbers are allowed.");
    row("double-quoted raw byte text", "rb\"\\\"\"", "error Only numbers are allowed.");
    row("adjacent texts", "'a' \"b\"", "error Only numbers are allowed.");
    // Position 6 is where the second literal 'b' starts, the first one that mixes with bytes.
    row("bytes and text mixed", "b'a' 'b'", "error Syntax error at position 6: cannot mix bytes and nonbytes literals");
    row("unterminated text", "'abc", "error Syntax error at position 1: unterminated text literal");
    row("bad escape", "'\\x4'", "error Syntax error at position 2: truncated \\xXX escape");
    row("formatted text", "f'{1}'", "error Syntax error at position 1: formatted text literals are not supported");
    row("complex literal", "2j", "error Only numbers are allowed.");
    row("complex real literal", "1.5e3J", "error Only numbers are allowed.");
    row("ellipsis", "...", "error Only numbers are allowed.");
    // Identifiers in other scripts are read as names and then reported as unknown. Name lookup is
    // case-sensitive.
    row("identifier of another script", QStringLiteral("\u03b1\u03b2 + 1"), QStringLiteral("error Unknown name: \u03b1\u03b2"));
    row("case matters", "PI", "error Unknown name: PI");
    row("reserved word", "lambda: 1", "error Syntax error at position 1: unexpected 'lambda'");

    // The check: breadth-first, a call before its parts.
    row("comparison", "1 < 2", INVALID);
    row("chained comparison", "1 < 2 <= 3", INVALID);
    row("is not", "1 is not 2", INVALID);
    row("not in", "1 not in 2", INVALID);
    row("bitwise or", "1 | 2", INVALID);
    row("shift", "1 << 2", INVALID);
    row("invert", "~1", INVALID);
    row("not", "not 1", INVALID);
    row("and", "1 and 2", INVALID);
    row("matrix product", "1 @ 2", INVALID);
    row("conditional", "1 if 2 else 3", INVALID);
    row("member access", "a.b", INVALID);
    row("member of a parenthesised number", "(1).real", INVALID);
    row("indexing", "a[1]", INVALID);
    row("slicing", "a[1:2, ::3]", INVALID);
    row("set", "{1}", INVALID);
    row("dict", "{}", INVALID);
    row("dict with unpacking", "{1: 2, **a}", INVALID);
    row("assignment in parentheses", "(x := 1)", INVALID);
    row("starred in a list", "[*a]", INVALID);
    row("tuple", "(1, 2)", INVALID);
    row("bare tuple", "1, 2", INVALID);
    row("one-element tuple", "(1,)", INVALID);
    row("list", "[1]", INVALID);
    row("empty tuple", "()", INVALID);
    // The tuple is refused by the check before anything is evaluated, so 1/0 never raises.
    row("tuple is refused before its elements are evaluated", "(1/0, 2)", INVALID);
    // Only a plain name may be called. A number, a sum or a call's result as callee is an invalid
    // function.
    row("call of a number", "2(3)", "error Invalid function.");
    row("call of a sum", "(1+2)(3)", "error Invalid function.");
    row("call of a call", "sin(30)(1)", "error Invalid function.");
    row("keyword argument", "sin(x=1)", "error Keywords not allowed.");
    row("double-star argument", "sin(**a)", "error Keywords not allowed.");
    row("starred argument", "sin(*[1])", INVALID);
    // The check walks the tree level by level, left to right within a level. In "f(x=1) + a.b"
    // both problems are one level below the sum, so the left one reports. Swapping the operands
    // swaps the message.
    row("keywords before member access", "f(x=1) + a.b", "error Keywords not allowed.");
    row("member access before keywords", "a.b + f(x=1)", INVALID);
    // The call node is checked before its callee a.b, so "Invalid function" wins over the member
    // access.
    row("call before its callee", "a.b(1)", "error Invalid function.");
    row("left operand before a refused operator", "f(x=1) | 1", "error Keywords not allowed.");
    row("refused operator before the right operand", "1 | f(x=1)", INVALID);
    row("refused unary operator before its operand", "not f(x=1)", INVALID);
    // The comparison is one level down, but the keyword sits inside a nested call two levels down,
    // so the shallower INVALID is reported.
    row("shallower node first", "f(g(x=1)) + (1 < 2)", INVALID);
    // Position 8 is the positional argument 2 that follows the keyword argument.
    row("positional after keyword", "f(x=1, 2)", "error Syntax error at position 8: positional argument follows keyword argument");
    row("starred at the top", "*a", "error Syntax error at position 1: unexpected '*'");
    row("starred in parentheses", "(*a)", "error Syntax error at position 2: cannot use starred expression here");
    row("unclosed parenthesis", "sin(1", "error Syntax error at position 4: '(' was never closed");
    row("unmatched parenthesis", "1)", "error Syntax error at position 2: unexpected ')'");
    row("incomplete", "1+", "error Syntax error at the end: the expression is incomplete");
    row("conditional without else", "1 if 2", "error Syntax error at the end: expected 'else' after 'if' expression");

    // Names and calls: arguments and left operands first.
    row("unknown name", "foo", "error Unknown name: foo");
    row("function name as a value", "sin", "error Unknown name: sin");
    row("constant called", "pi(2)", "error Function not allowed: pi");
    // A call evaluates its arguments before looking up the function, so foo(1/0) reports the
    // division. A binary operator evaluates its left operand first, so "foo + 1/0" reports the
    // unknown name.
    row("arguments before the lookup", "foo(1/0)", DIV_ZERO);
    row("left operand first", "foo + 1/0", "error Unknown name: foo");
    row("pi", "pi", "real 3.141592653589793");
    row("e", "e", "real 2.718281828459045");

    // The function table.
    row("sin degrees", "sin(30)", "real 0.49999999999999994", true);
    row("cos degrees", "cos(90)", "real 6.123233995736766e-17", true);
    row("tan 45 degrees", "tan(45)", "real 0.9999999999999999", true);
    row("tan 90 degrees", "tan(90)", "real 1.633123935319537e+16", true);
    row("asin degrees", "asin(0.5)", "real 30.000000000000004", true);
    row("atan degrees", "atan(1)", "real 45.0", true);
    row("atan of inf degrees", "atan(1e309)", "real 90.0", true);
    // Arguments outside the domain, and infinities passed to sin or cos, raise a domain error. NaN
    // passes through as nan.
    row("asin out of domain", "asin(2)", DOMAIN, true);
    row("acos out of domain", "acos(-1.5)", DOMAIN);
    row("sin of inf", "sin(1e309)", DOMAIN);
    row("cos of inf degrees", "cos(-1e309)", DOMAIN, true);
    row("sin of nan", "sin(1e309-1e309)", "real nan");
    row("sin radians", "sin(pi/6)", "real 0.49999999999999994");
    row("asin radians", "asin(1)", "real 1.5707963267948966");
    // Integer arguments are converted to a double, so 10**400 overflows for sin and exp. ln and
    // log accept huge integers: ln(10**400) = 400 * ln(10) ≈ 921.03.
    row("sin of a huge integer", "sin(10**400)", "error overflow: integer too large to convert to a real number");
    row("sqrt", "sqrt(16)", "real 4.0");
    row("sqrt of negative", "sqrt(-1)", DOMAIN);
    row("sqrt of minus inf", "sqrt(-1e309)", DOMAIN);
    row("sqrt of negative zero", "sqrt(-0.0)", "real -0.0");
    row("ln of e", "ln(e)", "real 1.0");
    // ln takes an optional base and divides by its logarithm: ln(8, 2) = ln 8 / ln 2 = 3.0. With
    // base 1 that divisor is 0, giving the division-by-zero error. log takes exactly one argument.
    row("ln with base", "ln(8, 2)", "real 3.0");
    row("ln of a huge integer", "ln(10**400)", "real 921.0340371976182");
    row("log of a huge integer", "log(10**400)", "real 400.0");
    row("log", "log(1000)", "real 3.0");
    row("log10", "log10(0.001)", "real -3.0");
    row("ln of zero", "ln(0)", DOMAIN);
    row("ln of negative real", "ln(-0.5)", DOMAIN);
    row("ln of negative base", "ln(2, -2)", DOMAIN);
    row("ln of inf", "ln(1e309)", "real inf");
    row("ln base one", "ln(1, 1)", DIV_ZERO);
    // False counts as 0 here, so ln(False) is a domain error like ln(0).
    row("ln of false", "ln(False)", DOMAIN);
    row("log with a base", "log(8, 2)", "error log() takes exactly 1 argument (2 given)");
    row("exp", "exp(2)", "real 7.3890560989306495");
    // The exp overflow threshold lies between 709 and 709.79. Infinities map to inf and 0.0
    // instead of raising.
    row("exp large", "exp(709)", "real 8.218407461554662e+307");
    row("exp very negative", "exp(-1000)", "real 0.0");
    row("exp overflow", "exp(710)", "error overflow: result too large");
    row("exp overflow just above", "exp(709.79)", "error overflow: result too large");
    row("exp of inf", "exp(1e309)", "real inf");
    row("exp of minus inf", "exp(-1e309)", "real 0.0");
    row("exp of huge integer", "exp(10**400)", "error overflow: integer too large to convert to a real number");
    // pow always returns a real, unlike **, which keeps integers exact (compare 3**40). Its
    // failures read as domain or range errors rather than the ** messages.
    row("pow is real", "pow(2, 3)", "real 8.0");
    row("pow large", "pow(3, 40)", "real 1.2157665459056929e+19");
    row("pow negative base", "pow(-8, 1/3)", DOMAIN);
    row("pow zero negative", "pow(0, -1)", DOMAIN);
    row("pow zero to a negative fraction", "pow(0, -1.5)", DOMAIN);
    row("pow zero to minus inf", "pow(0, -1e309)", DOMAIN);
    row("pow negative zero to minus inf", "pow(-0.0, -1e309)", DOMAIN);
    row("pow zero to inf", "pow(0, 1e309)", "real 0.0");
    row("pow overflow", "pow(10, 400)", "error range error: result too large");
    row("pow inf base odd", "pow(-1e309, 3)", "real -inf");
    row("pow one to nan", "pow(1, 1e309-1e309)", "real 1.0");
    row("abs integer", "abs(-10**30)", "int 1000000000000000000000000000000");
    row("abs negative zero", "abs(-0.0)", "real 0.0");
    // fact accepts whole reals and truth values and returns an integer. A fraction, a negative
    // number or nan is refused with one message, and infinity with its own.
    row("fact", "fact(5)", "int 120");
    row("fact of whole real", "fact(5.0)", "int 120");
    row("fact of zero", "fact(0)", "int 1");
    row("fact of truth value", "fact(True)", "int 1");
    row("fact of fraction", "fact(2.5)", "error fact() needs a non-negative integer");
    row("fact of negative", "fact(-1)", "error fact() needs a non-negative integer");
    row("fact of nan", "fact(1e309-1e309)", "error fact() needs a non-negative integer");
    row("fact of inf", "fact(1e309)", "error cannot convert infinity to an integer");
    // The argument-count message names the function and the number given; ln allows 1 or 2
    // arguments.
    row("too many arguments", "sin(1, 2)", "error sin() takes exactly 1 argument (2 given)");
    row("no argument", "sin()", "error sin() takes exactly 1 argument (0 given)");
    row("ln with three", "ln(1, 2, 3)", "error ln() takes 1 or 2 arguments (3 given)");
    row("pow with one", "pow(1)", "error pow() takes exactly 2 arguments (1 given)");

    // Bounds.
    row("largest literal", "9" + QString(4299, QLatin1Char('9')) + "//10**4299", "int 9");
    row("literal beyond the bound", "1" + zeros(4300), TOO_LARGE);
    // 0x1 followed by 3600 hexadecimal zeros is 16**3600 = 2**14400, which has about 14400 ×
    // 0.30103 ≈ 4335 decimal digits, so it is over the bound.
    row("hexadecimal beyond the bound", "0x1" + zeros(3600), TOO_LARGE);
    row("power beyond the bound", "9**9**9", TOO_LARGE);
    // 10**4300 has 4301 digits. Likewise 10**2200*10**2200 = 10**4400, and 4300 nines plus 1 is
    // 10**4300, so results are bounded as well as literals.
    row("power at the bound", "10**4300", TOO_LARGE);
    row("product beyond the bound", "10**2200*10**2200", TOO_LARGE);
    row("sum beyond the bound", QString(4300, QLatin1Char('9')) + "+1", TOO_LARGE);
    row("factorial beyond the bound", "fact(10**9)", TOO_LARGE);
    row("factorial of a huge real", "fact(1e300)", TOO_LARGE);
    // "1+", 9998 spaces and "1" make 10001 characters, one over the length limit.
    row("text too long", "1+" + QString(9998, QLatin1Char(' ')) + "1", "error expression too long (more than 10000 characters)");
    // Long chains at one operator level do not count as nesting: 301 terms, and 301 links of
    // power, pass while the depth limit is 300 levels.
    row("sum of 301 terms", "1" + QString("+1").repeated(300), "int 301");
    row("power chain of 301 terms", QString("1**").repeated(300) + "1", "int 1");
    row("power chain from the right", "2**2**2**2", "int 65536");
    // Every nested call or parenthesis adds a level. 300 nested abs calls are already refused
    // while 299 pass.
    row("calls too deep", QString("abs(").repeated(300) + "1" + QString(300, QLatin1Char(')')), TOO_DEEP);
    row("calls within the bound", QString("abs(").repeated(299) + "1" + QString(299, QLatin1Char(')')), "int 1");
    row("parentheses too deep", QString(301, QLatin1Char('(')) + "1" + QString(301, QLatin1Char(')')), TOO_DEEP);
    row("parentheses within the bound", QString(250, QLatin1Char('(')) + "1" + QString(250, QLatin1Char(')')), "int 1");
    // Each unary sign is a level. After ** the sign nests inside the exponent, so 301 "2**-" links
    // count as 301 levels.
    row("signs too deep", QString(301, QLatin1Char('-')) + "1", TOO_DEEP);
    row("signs in a power chain count", QString("2**-").repeated(301) + "1", TOO_DEEP);
    // 9000 unclosed brackets report depth rather than an unclosed bracket, so depth is checked
    // while parsing, before the end of the text is reached.
    row("unclosed parentheses too deep", QString(9000, QLatin1Char('[')), TOO_DEEP);
}

// Compares the whole outcome text, so both the kind and the value or message must match.
void TestSafeEval::evaluate() {
    QFETCH(QString, expr);
    QFETCH(bool, deg);
    QFETCH(QString, expected);
    QCOMPARE(outcome(expr, deg), expected);
}

// result_text prints whole reals without ".0" and uses the shortest round-trip digits. Below 1e-4
// it switches to exponent form, large whole reals are written with all their decimal digits (1e16,
// 1e22, 1e300), and negative zero and negative nan lose their sign.
void TestSafeEval::result_text_data() {
    QTest::addColumn<QString>("expr");
    QTest::addColumn<bool>("deg");
    QTest::addColumn<QString>("text");
    auto row = [](const char* name, const QString& expr, const QString& text, bool deg = false) {
        QTest::newRow(name) << expr << deg << text;
    };
    row("fraction", "10/4", "2.5");
    row("whole real as integer", "10/2", "5");
    row("shortest round trip", "0.1+0.2", "0.30000000000000004");
    row("plain at 1e-4", "1e-4", "0.0001");
    row("exponent below 1e-4", "1e-5", "1e-05");
    row("long exponent form", "1/3e6", "3.3333333333333335e-07");
    row("smallest double", "5e-324", "5e-324");
    row("negative fraction", "-1/3", "-0.3333333333333333");
    row("1e16", "1e16", "1" + zeros(16));
    row("1e22", "1e22", "1" + zeros(22));
    row("1e300 exact digits",
        "1e300",
        "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160");
    row("negative zero", "-0.0", "0");
    // The same double that qshortest shows as 1.633123935319537e+16 prints here as its full
    // integer digits.
    row("tan 90 degrees", "tan(90)", "16331239353195370", true);
    row("sin 30 degrees", "sin(30)", "0.49999999999999994", true);
    row("sqrt", "sqrt(16)", "4");
    row("rounding error shows", "2**0.5*2**0.5", "2.0000000000000004");
    row("inf", "1e309", "inf");
    row("minus inf", "-1e309", "-inf");
    row("nan", "1e309-1e309", "nan");
    row("negative nan", "-(1e309-1e309)", "nan");
    row("True", "True", "True");
    row("False", "(False)", "False");
    row("negative integer", "-12345678901234567890", "-12345678901234567890");
    row("factorial", "fact(25)", "15511210043330985984000000");
}

// evaluate is called without a try, so every row must evaluate successfully or the exception ends
// the test.
void TestSafeEval::result_text() {
    QFETCH(QString, expr);
    QFETCH(bool, deg);
    QFETCH(QString, text);
    QCOMPARE(istrane::result_text(SafeEval().evaluate(expr, deg)), text);
}

// memory_line keeps the entry's text with its leading '=' and comment, trims the surrounding white
// space, then appends " = " and the result text.
void TestSafeEval::memory_line() {
    const QString entry = QStringLiteral("  =2×3 # six\t");
    const QString text = istrane::result_text(SafeEval().evaluate(entry));
    QCOMPARE(istrane::memory_line(entry, text), QStringLiteral("=2×3 # six = 6"));
    QCOMPARE(istrane::memory_line(QStringLiteral("True"), QStringLiteral("True")), QStringLiteral("True = True"));
}

// A chain of operators at one level evaluates up to the text bound, quickly and on a small stack:
// nothing recurses once per link (parser, check, evaluation, freeing the tree).
void TestSafeEval::long_chains_data() {
    // Each row stays within the 10000-character limit, which long_chains asserts first.
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("expected");
    // "1" plus 4999 "+1" links is 9999 characters and sums to 5000; the difference row gives 5000
    // - 4998 = 2.
    QTest::newRow("sum of 5000 terms") << "1" + QString("+1").repeated(4999) << "int 5000";
    QTest::newRow("product") << "1" + QString("*1").repeated(4999) << "int 1";
    QTest::newRow("difference") << "5000" + QString("-1").repeated(4998) << "int 2";
    // 2499 links of "1*2+" contribute 2 each, plus the final 1: 4998 + 1 = 4999.
    QTest::newRow("mixed sum and product") << QString("1*2+").repeated(2499) + "1" << "int 4999";
    // Dividing 1e300 by 10 3300 times passes through the subnormals and ends at 0.0 without an
    // error.
    QTest::newRow("real quotients") << "1e300" + QString("/10").repeated(3300) << "real 0.0";
    // 7**3000 has about 2536 digits, within the bound. Dividing by 7 2999 times leaves 7, and 7 %
    // 5 = 2.
    QTest::newRow("floor division and modulo") << "7**3000" + QString("//7").repeated(2999) + "%5" << "int 2";
    // Each "+-1" is a sum link with a unary sign, not extra nesting. There are 3333 of them,
    // giving -3333 in exactly 10000 characters.
    QTest::newRow("sum of signed terms") << "0" + QString("+-1").repeated(3333) << "int -3333";
    QTest::newRow("power chain") << QString("1**").repeated(3332) + "1" << "int 1";
    // 4991 ones inside one pair of parentheses sum to 4991, doubled to 9982.
    QTest::newRow("sum inside parentheses") << "(" + QString("1+").repeated(4990) + "1)*2" << "int 9982";
}

// Runs the evaluation on a thread with a small stack so deep recursion would crash. It waits up to
// a minute, then asserts the result and an elapsed time under one second.
void TestSafeEval::long_chains() {
    QFETCH(QString, expr);
    QFETCH(QString, expected);
    QVERIFY(expr.size() <= 10000);
    QString got;
    QElapsedTimer timer;
    // 256 KiB: a few frames per nesting level fit many times over, one frame per link would not.
    QThread* thread = QThread::create([&] {
        // The timer starts inside the thread, so thread creation is not counted. It is read only
        // after wait() has joined the thread.
        timer.start();
        got = outcome(expr, false);
    });
    // The stack size must be set before start() to take effect.
    thread->setStackSize(256 * 1024);
    thread->start();
    QVERIFY(thread->wait(60000));
    delete thread;
    QCOMPARE(got, expected);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed()) + " ms"));
}

// Inputs that would take long or nest deeply fail at once, without touching the stack much.
void TestSafeEval::bounds_fail_fast_data() {
    // Each row only has to fail with a non-empty message within a second; which message it is does
    // not matter here.
    QTest::addColumn<QString>("expr");
    QTest::newRow("tower of powers") << "9**9**9**9";
    QTest::newRow("huge factorial") << "fact(10**4000)";
    QTest::newRow("huge exponent") << "2**(10**4000)";
    QTest::newRow("deep parentheses") << QString(5000, QLatin1Char('(')) + "1" + QString(5000, QLatin1Char(')'));
    QTest::newRow("deep calls") << QString("abs(").repeated(2400) + "1" + QString(2400, QLatin1Char(')'));
    QTest::newRow("deep member chain") << "a" + QString(".b").repeated(4999);
    QTest::newRow("deep subscripts") << "a" + QString("[1]").repeated(3000);
    QTest::newRow("deep not") << QString("not ").repeated(2500) + "1";
    QTest::newRow("long tower of twos") << QString("2**").repeated(3332) + "2";
    QTest::newRow("deep signs in a power chain") << QString("2**-").repeated(2499) + "1";
    QTest::newRow("deep dict unpacking") << QString("{**").repeated(3333);
    QTest::newRow("deep lists") << QString(5000, QLatin1Char('[')) + QString(5000, QLatin1Char(']'));
    // 200000 characters, twenty times the length limit.
    QTest::newRow("far too long") << QString(200000, QLatin1Char('1'));
}

// Only EvalError is caught. Any other exception escapes the test, and a success leaves failed
// false.
void TestSafeEval::bounds_fail_fast() {
    QFETCH(QString, expr);
    QElapsedTimer timer;
    timer.start();
    bool failed = false;
    try {
        SafeEval().evaluate(expr);
    } catch (const EvalError& e) {
        failed = !e.message().isEmpty();
    }
    QVERIFY(failed);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed()) + " ms"));
}

// A 4300-digit base to the power 14283 would have about 4299 × 14283 ≈ 61.4 million digits. That
// is roughly 25 MB in binary (61.4M × log2(10) / 8).
void TestSafeEval::powers_past_the_bound_are_never_computed_data() {
    QTest::addColumn<QString>("expr");
    // Each would take some 25 MB and about a second to compute before it could be found too large.
    QTest::newRow("largest base, largest exponent") << "(10**4299)**14283";
    QTest::newRow("negative base") << "(-(10**4299))**14283";
}

// The 200 ms limit means the size must be judged from the operands, since computing the power
// first would take far longer.
void TestSafeEval::powers_past_the_bound_are_never_computed() {
    QFETCH(QString, expr);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(outcome(expr, false), TOO_LARGE);
    QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed()) + " ms"));
}

// Checks the largest allowed values from the inside. 2**14284 has floor(14284 × 0.30103) + 1 =
// 4300 digits.
void TestSafeEval::largest_allowed_values() {
    const QString nines = QString(4300, QLatin1Char('9'));
    QCOMPARE(istrane::result_text(SafeEval().evaluate(nines)), nines);
    QCOMPARE(istrane::result_text(SafeEval().evaluate(QStringLiteral("10**4299"))).size(), 4300);
    // 1558! has 4300 digits, 1559! one more.
    QCOMPARE(istrane::result_text(SafeEval().evaluate(QStringLiteral("fact(1558)"))).size(), 4300);
    QCOMPARE(outcome(QStringLiteral("fact(1559)"), false), TOO_LARGE);
    QCOMPARE(istrane::result_text(SafeEval().evaluate(QStringLiteral("2**14284"))).size(), 4300);
}

// Integer quotients and conversions are rounded once, ties to even, into the subnormals too.
void TestSafeEval::nearest_double_rounds_once() {
    using istrane::numbers::nearest_double;
    // nearest_double returns an optional that is empty when the rounded value overflows, so the
    // dereferences below assume a finite result.
    const mpz_class one(1);
    const mpz_class p53 = mpz_class(1) << 53;
    // 2**53+1 lies halfway between the doubles 2**53 and 2**53+2. The tie goes to the even
    // mantissa, 2**53. For 2**53+3 the even neighbour is 2**53+4.
    QCOMPARE(*nearest_double(p53 + 1, one), 9007199254740992.0);  // tie to even, down
    QCOMPARE(*nearest_double(p53 + 3, one), 9007199254740996.0);  // tie to even, up
    QCOMPARE(*nearest_double(mpz_class(1), mpz_class(3)), 1.0 / 3.0);
    QCOMPARE(*nearest_double(mpz_class(-2), mpz_class(3)), -2.0 / 3.0);
    // 1/2**1074 is the smallest subnormal, 5e-324. 1/2**1075 is exactly half of it, so the tie
    // falls to 0, and 3/2**1075 = 1.5 ulp rounds to 2 ulp.
    const mpz_class p1074 = mpz_class(1) << 1074;
    QCOMPARE(*nearest_double(one, p1074), 5e-324);
    QCOMPARE(*nearest_double(one, p1074 * 2), 0.0);                      // exactly half: to even
    QCOMPARE(*nearest_double(one, p1074 * 2 - 1), 5e-324);               // just above half
    QCOMPARE(*nearest_double(mpz_class(3), p1074 * 2), 2 * 5e-324);      // 1.5 ulp: to even
    QCOMPARE(*nearest_double(mpz_class(1) << 1023, one), 0x1p1023);
    // The largest double is 2**1024 - 2**971. Adding 2**970 lands halfway to 2**1024; the tie
    // rounds up to the even 2**1024 and overflows, while one less rounds down to the maximum.
    const mpz_class max_double = (mpz_class(1) << 1024) - (mpz_class(1) << 971);
    QCOMPARE(*nearest_double(max_double, one), std::numeric_limits<double>::max());
    QVERIFY(!nearest_double(max_double + (mpz_class(1) << 970), one));  // halfway: up to 2**1024
    QCOMPARE(*nearest_double(max_double + (mpz_class(1) << 970) - 1, one), std::numeric_limits<double>::max());
    // Just below the smallest normal: the 53-bit quotient would round to it, the double must not.
    const mpz_class den = mpz_class(1) << 1075;
    const mpz_class num = (mpz_class(1) << 53) - 1;  // (2**53 - 1) / 2**1075, below 2**-1022
    QCOMPARE(*nearest_double(num, den), 0x1p-1022);
    QCOMPARE(*nearest_double(num - 2, den), 0x1p-1022 - 0x1p-1074);
}

// allowed holds 18 node kinds with Expression first. The first 14 names of table() are the
// calculator's functions in a fixed order.
void TestSafeEval::allowed_and_table() {
    QCOMPARE(SafeEval::allowed.size(), std::size_t(18));
    QCOMPARE(QString::fromLatin1(istrane::kind_name(SafeEval::allowed.front())), QStringLiteral("Expression"));
    // The calculator's functions stand first in the table, in this order; a new one follows them.
    QStringList names;
    for (const auto& f : SafeEval::table()) names << QString::fromLatin1(f.name);
    QCOMPARE(names.mid(0, 14).join(' '), QStringLiteral("sin cos tan asin acos atan sqrt ln log log10 exp pow abs fact"));
}

QTEST_APPLESS_MAIN(TestSafeEval)
#include "test_safe_eval.moc"
