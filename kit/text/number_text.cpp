/*
 * Parses typed numbers and formats doubles without the C locale. to_ascii first turns text into
 * trimmed ASCII, then parse_number and parse_integer_text scan it with read_digits; parse_number
 * rebuilds a canonical literal for std::from_chars, and parse_integer saturates
 * parse_integer_text's digits into int64. Every formatter starts from std::to_chars: fixed and
 * round_to use fixed notation, while shortest and general split scientific output into a digit
 * string and a decimal exponent, laid out by plain or by mantissa plus exponent_text. Non-finite
 * values go to special instead.
 */
#include "number_text.h"

#include <QChar>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace kit::text {

// The characters with the Unicode White_Space property. The information separators U+001C..U+001F
// are not among them, nor are U+180E, U+200B, U+2060 and U+FEFF.
bool is_space(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        // U+2000 through U+200A are one contiguous block of spaces, so a range test stands in for
        // eleven cases.
        return c >= 0x2000 && c <= 0x200A;
    }
}

QStringView trimmed(QStringView text) {
    // White space outside the Basic Multilingual Plane does not exist, so UTF-16 units serve.
    std::size_t b = 0;
    // b and e close in from both ends: for "  12 " b stops at 2 and e at 4, giving mid(2, 2) ==
    // "12"; an all-space text ends with b == e.
    std::size_t e = std::size_t(text.size());
    while (b < e && is_space(text[qsizetype(b)].unicode())) ++b;
    while (e > b && is_space(text[qsizetype(e - 1)].unicode())) --e;
    return text.mid(qsizetype(b), qsizetype(e - b));
}

std::u32string_view trimmed(std::u32string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && is_space(text[b])) ++b;
    while (e > b && is_space(text[e - 1])) --e;
    return text.substr(b, e - b);
}

namespace {

// The text as code points with white space trimmed at both ends, Unicode decimal digits turned into
// ASCII digits. Any other non-ASCII character makes the text invalid (returns false).
bool to_ascii(QStringView text, std::string& out) {
    std::u32string cps;
    cps.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A pair becomes one code point; a lone surrogate stays as its unit, which is neither
        // ASCII nor a decimal digit, so the loop below rejects the text.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        cps.push_back(c);
    }
    const std::u32string_view core = trimmed(std::u32string_view(cps));
    out.clear();
    out.reserve(core.size());
    for (char32_t c : core) {
        if (c < 0x80) {
            out.push_back(char(c));
            continue;
        }
        // Other scripts' digits map to their value: U+0663 ARABIC-INDIC DIGIT THREE becomes '3'.
        // ASCII letters pass here untouched and are judged by the callers.
        if (QChar::category(c) == QChar::Number_DecimalDigit) {
            int v = QChar::digitValue(c);
            if (v >= 0 && v <= 9) {
                out.push_back(char('0' + v));
                continue;
            }
        }
        return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with single underscores between digits, starting at pos; appends the digits to out and
// advances pos. Returns the number of digits read (0 when none).
size_t read_digits(const std::string& s, size_t& pos, std::string& out) {
    // An underscore is skipped only after a digit of this call and before another digit, so
    // "1_000" gives "1000", while "_1", "1__0" and "1_" stop at the underscore, where the caller's
    // end check rejects them.
    size_t n = 0;
    while (pos < s.size()) {
        if (is_digit(s[pos])) {
            out.push_back(s[pos]);
            ++pos;
            ++n;
        } else if (s[pos] == '_' && n > 0 && pos + 1 < s.size() && is_digit(s[pos + 1])) {
            ++pos;
        } else {
            break;
        }
    }
    return n;
}

bool iequals(const std::string& a, const char* b) {
    // Only a's ASCII capitals are folded, so b must be lower case: "INF" matches "inf".
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<double> parse_number(QStringView text) {
    std::string s;
    if (!to_ascii(text, s) || s.empty()) return std::nullopt;
    size_t pos = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        pos = 1;
    }
    std::string rest = s.substr(pos);
    // The words must fill the whole remainder, so "-Infinity" is -inf and "infx" falls to the
    // literal scan, which fails; "-nan" yields a NaN with its sign bit set.
    if (iequals(rest, "inf") || iequals(rest, "infinity")) {
        double v = std::numeric_limits<double>::infinity();
        return negative ? -v : v;
    }
    if (iequals(rest, "nan")) {
        double v = std::numeric_limits<double>::quiet_NaN();
        return negative ? -v : v;
    }

    std::string clean;  // the literal without sign and underscores, for from_chars
    // Scanning goes on in s from pos, past the sign; integer digits go to clean, fractional ones
    // to frac.
    size_t int_digits = read_digits(s, pos, clean);
    size_t frac_digits = 0;
    std::string frac;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        frac_digits = read_digits(s, pos, frac);
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    long long exp_value = 0;
    std::string exp_digits;
    bool exp_negative = false;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        ++pos;
        if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
            exp_negative = s[pos] == '-';
            ++pos;
        }
        if (read_digits(s, pos, exp_digits) == 0) return std::nullopt;
    }
    // Anything left, such as "1.5x" or inner white space, rejects the text.
    if (pos != s.size()) return std::nullopt;

    // Build a canonical literal: digits, point, digits, exponent (clamped so from_chars never sees a
    // huge exponent text; anything past 1e400 or below 1e-400 overflows or underflows anyway).
    const std::string int_part = clean;
    std::string lit = int_part.empty() ? std::string("0") : int_part;
    if (!frac.empty()) lit += "." + frac;
    for (char c : exp_digits) {
        exp_value = exp_value * 10 + (c - '0');
        // Clamping keeps exp_value from overflowing: a twenty-digit exponent stops at 100000 and
        // takes the infinity branch below.
        if (exp_value > 100000) exp_value = 100000;
    }
    if (exp_negative) exp_value = -exp_value;
    // Decimal magnitude of the leading nonzero digit, to tell overflow from underflow.
    long long magnitude = 0;
    // The power of ten just above the leading nonzero digit: integer part "00123" gives 3; a zero
    // integer part with fraction "0045" gives -2.
    bool all_zero = true;
    {
        size_t nz = int_part.find_first_not_of('0');
        if (nz != std::string::npos) {
            all_zero = false;
            magnitude = (long long)(int_part.size() - nz);
        } else {
            size_t fz = frac.find_first_not_of('0');
            if (fz != std::string::npos) {
                all_zero = false;
                magnitude = -(long long)fz;
            }
        }
    }
    double value = 0.0;
    // An all-zero literal such as "0.000e5" stays 0 without from_chars; "-0" becomes negative zero
    // at the end.
    if (!all_zero) {
        long long total = magnitude + exp_value;
        // Doubles lie below 1e309 and their smallest nonzero value is near 4.9e-324, so a total
        // beyond 400 either way cannot be represented.
        if (total > 400) {
            value = std::numeric_limits<double>::infinity();
        } else if (total < -400) {
            value = 0.0;
        } else {
            lit += "e" + std::to_string(exp_value);
            auto res = std::from_chars(lit.data(), lit.data() + lit.size(), value, std::chars_format::general);
            if (res.ec == std::errc::result_out_of_range) {
                // An out-of-range result is settled by its side: "2e308" has total 309 and becomes
                // inf.
                value = total > 0 ? std::numeric_limits<double>::infinity() : 0.0;
            } else if (res.ec != std::errc() || res.ptr != lit.data() + lit.size()) {
                return std::nullopt;
            }
        }
    }
    return negative ? -value : value;
}

std::optional<IntegerText> parse_integer_text(QStringView text) {
    std::string s;
    if (!to_ascii(text, s) || s.empty()) return std::nullopt;
    size_t pos = 0;
    IntegerText out;
    if (s[0] == '+' || s[0] == '-') {
        out.negative = s[0] == '-';
        pos = 1;
    }
    std::string digits;
    if (read_digits(s, pos, digits) == 0 || pos != s.size()) return std::nullopt;
    size_t nz = digits.find_first_not_of('0');
    // Zero keeps one form: "-0_0" gives digits "0" with negative false; "007" gives "7".
    out.digits = nz == std::string::npos ? std::string("0") : digits.substr(nz);
    if (out.digits == "0") out.negative = false;
    return out;
}

std::optional<std::int64_t> parse_integer(QStringView text) {
    auto t = parse_integer_text(text);
    if (!t) return std::nullopt;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    std::int64_t v = 0;
    for (char c : t->digits) {
        int d = c - '0';
        // v * 10 + d would pass max exactly when v > (max - d) / 10; for "-9223372036854775808"
        // the last step has v = 922337203685477580 against bound 922337203685477579, so min is
        // returned directly.
        if (v > (max - d) / 10) return t->negative ? min : max;
        v = v * 10 + d;
    }
    return t->negative ? -v : v;
}

namespace {

std::string special(double v) {
    // NaN is tested first, so a negative NaN is plain "nan".
    if (std::isnan(v)) return "nan";
    return v < 0 ? "-inf" : "inf";
}

}  // namespace

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) return special(value);
    // The largest finite double takes 309 integer digits in fixed notation; negative decimals
    // count as 0.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::max(decimals, 0));
    if (res.ec != std::errc()) return special(value);
    return std::string(buf, res.ptr);
}

namespace {

// Shortest round-trip digits and decimal exponent of a finite nonzero |value|: value = 0.d1d2... * 10^(exp+1),
// i.e. d1.d2d3... * 10^exp.
void shortest_digits(double value, std::string& digits, int& exp10) {
    char buf[64];
    // Scientific to_chars without precision gives the shortest round-trip digits: 1234.5 becomes
    // "1.2345e+03", so digits "12345" and exp10 3.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    std::string s(buf, res.ptr);
    size_t e = s.find('e');
    std::string mant = s.substr(0, e);
    exp10 = std::atoi(s.c_str() + e + 1);
    digits.clear();
    for (char c : mant)
        if (c != '.') digits.push_back(c);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::string exponent_text(int exp10) {
    // At least two exponent digits: 5 gives "e+05", -7 "e-07", 123 "e+123".
    std::string out = exp10 < 0 ? "e-" : "e+";
    int a = exp10 < 0 ? -exp10 : exp10;
    if (a < 10) out += '0';
    out += std::to_string(a);
    return out;
}

// Place digits d1d2... with exponent exp10 in plain notation.
std::string plain(const std::string& digits, int exp10) {
    std::string out;
    // With digits "12345": exp10 -3 gives "0.0012345", exp10 6 pads to "1234500", exp10 1 gives
    // "12.345".
    if (exp10 < 0) {
        out = "0.";
        out.append(size_t(-exp10 - 1), '0');
        out += digits;
    } else if (size_t(exp10) + 1 >= digits.size()) {
        out = digits;
        out.append(size_t(exp10) + 1 - digits.size(), '0');
    } else {
        out = digits.substr(0, size_t(exp10) + 1) + "." + digits.substr(size_t(exp10) + 1);
    }
    return out;
}

// The digits "d1d2d3..." as the mantissa of a scientific form: "d1.d2d3...", or "d1" alone. Built by
// appending, so no temporary string is inserted in front of another.
std::string mantissa(const std::string& digits) {
    std::string mant(1, digits.front());
    if (digits.size() > 1) {
        mant.push_back('.');
        mant.append(digits, 1, std::string::npos);
    }
    return mant;
}

}  // namespace

std::string shortest(double value) {
    if (!std::isfinite(value)) return special(value);
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0.0) return sign + "0.0";
    std::string digits;
    int exp10 = 0;
    shortest_digits(value, digits, exp10);
    // 0.0001 has exp10 -4 and stays plain; 1e-05 and 1e+16 take exponent form.
    if (exp10 < -4 || exp10 >= 16) {
        return sign + mantissa(digits) + exponent_text(exp10);
    }
    std::string p = plain(digits, exp10);
    // Integral plain forms get a point: 100 is digits "1" with exp10 2, "100", then "100.0".
    if (p.find('.') == std::string::npos) p += ".0";
    return sign + p;
}

std::string general(double value, int precision) {
    if (!std::isfinite(value)) return special(value);
    if (precision <= 0) precision = 1;
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0.0) return sign + "0";
    char buf[64];
    // precision - 1 decimals give precision significant digits, rounded before the exponent is
    // read: 999999.5 at precision 6 becomes "1.00000e+06", exp10 6 reaches the limit, so "1e+06".
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, precision - 1);
    std::string s(buf, res.ptr);
    size_t e = s.find('e');
    int exp10 = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (char c : s.substr(0, e))
        if (c != '.') digits.push_back(c);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (exp10 < -4 || exp10 >= precision) {
        return sign + mantissa(digits) + exponent_text(exp10);
    }
    return sign + plain(digits, exp10);
}

double round_to(double value, int ndigits) {
    if (!std::isfinite(value)) return value;
    // Rounding works on the exact binary value: 2.675 is stored just below it, so round_to(2.675,
    // 2) gives 2.67.
    std::string t = fixed(value, std::max(ndigits, 0));
    double out = 0.0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), out);
    if (res.ec != std::errc()) return value;
    return out;
}

// nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5 gives
// 2.0, 3.5 gives 4.0.
double round_half_even(double value) { return std::nearbyint(value); }

QString size_text(qint64 bytes) {
    // MiB is tested first, so 3145728 is "3 MiB", not "3072 KiB"; 1536 stays "1536 bytes", as do 0
    // and negative counts.
    if (bytes > 0 && bytes % (qint64(1) << 20) == 0) return QStringLiteral("%1 MiB").arg(bytes >> 20);
    if (bytes > 0 && bytes % 1024 == 0) return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace kit::text
