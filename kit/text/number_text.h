#pragma once
// Number texts shared by every program: the parser for typed numbers and the exact formatters.
//
// Parsing follows the familiar scientific-calculator syntax: surrounding white space (any Unicode
// white space) is ignored, an optional ASCII sign, then a decimal literal or one of the words
// inf / infinity / nan in any letter case. A decimal literal is digits with an optional point (at
// least one digit on one side), optionally followed by e/E, an optional sign and digits. A single
// underscore may stand between two digits; any Unicode decimal digit counts as a digit. The value is
// the nearest double; beyond the double range it becomes +-inf, below the smallest double 0.
//
// Formatting never goes through the C locale: all texts come from std::to_chars on the exact double.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kit::text {

// A typed number, or nothing when the text is not a number.
std::optional<double> parse_number(QStringView text);

// An integer text: surrounding white space, optional sign, decimal digits (any Unicode decimal digit)
// with single underscores between digits. "3.0" is not an integer.
struct IntegerText {
    bool negative = false;
    std::string digits;  // ASCII digits, leading zeros removed ("0" for zero)
};
std::optional<IntegerText> parse_integer_text(QStringView text);

// The same, as a 64-bit value saturated at the ends of the int64 range (a huge text still orders
// correctly against any small bound).
std::optional<std::int64_t> parse_integer(QStringView text);

// Fixed point with exactly `decimals` digits after the point, correctly rounded from the exact double
// with ties to even. "nan", "inf", "-inf" for the special values (never "-nan").
std::string fixed(double value, int decimals);

// The shortest text that reads back as the same double, in the familiar repr form: plain notation
// for decimal exponents -4..15 (always with a point: "100.0", "0.0001"), exponent notation otherwise
// ("1e-05", "3.3333333333333335e-07", "1e+16"). "nan", "inf", "-inf".
std::string shortest(double value);

// General form with `precision` significant digits ("%g"): trailing zeros dropped, exponent
// notation when the decimal exponent is below -4 or at least `precision` ("1e+06").
std::string general(double value, int precision = 6);

// Round to `ndigits` decimals (ndigits >= 0), correctly rounded with ties to even, as a double.
double round_to(double value, int ndigits);

// Round to the nearest integer, ties to even, as a double (no int conversion).
double round_half_even(double value);

// QString forms of the formatters.
inline QString qfixed(double v, int decimals) { return QString::fromStdString(fixed(v, decimals)); }
inline QString qshortest(double v) { return QString::fromStdString(shortest(v)); }
inline QString qgeneral(double v, int precision = 6) { return QString::fromStdString(general(v, precision)); }

// A byte count as a short text: "64 KiB", "1 MiB", or "300 bytes" when it is no whole KiB.
QString size_text(qint64 bytes);

// True for the characters that count as white space around a number text: Unicode white space.
bool is_space(char32_t c);

// `text` without the white space around it (is_space): typed and stored texts are compared and
// parsed this way, never with QString::trimmed, which knows less of Unicode's white space.
QStringView trimmed(QStringView text);
std::u32string_view trimmed(std::u32string_view text);

}  // namespace kit::text
