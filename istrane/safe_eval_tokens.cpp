/*
 * Splits the code points of an expression into tokens for the parser: numbers, names and keywords,
 * quoted texts and operators, each with its start index and its length in code points, followed by
 * one final token positioned at the text's length. A Tokenizer walks the text once and chooses a
 * scanner by the first character of each token, and each scanner returns the index just after its
 * token. Integer and real literals get their value here, with the digit bound applied. Text
 * literals and imaginary numbers are only checked and get no value. Malformed input ends in an
 * EvalError whose one-based position adds the caller's offset.
 */
#include "safe_eval_tokens.h"

#include "safe_eval_limits.h"
#include "safe_eval_numbers.h"

#include "kit/text/number_text.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <array>
#include <string_view>

namespace istrane {

namespace {

// An ASCII name equal to one of these becomes a Keyword token with the word in op; the parser
// accepts only a few of them and rejects the rest.
constexpr std::array<std::string_view, 35> KEYWORDS = {
    "False", "None", "True", "and", "as", "assert", "async", "await", "break", "class", "continue",
    "def", "del", "elif", "else", "except", "finally", "for", "from", "global", "if", "import", "in",
    "is", "lambda", "nonlocal", "not", "or", "pass", "raise", "return", "try", "while", "with", "yield",
};

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_dec(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex(char32_t c) { return is_dec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_oct(char32_t c) { return c >= '0' && c <= '7'; }
bool is_bin(char32_t c) { return c == '0' || c == '1'; }

// Beyond ASCII, a character is judged by its Unicode category: letters of every kind and letter
// numbers may start a name.
bool is_id_start(char32_t c) {
    if (c < 0x80) return is_ascii_letter(c) || c == '_';
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase: case QChar::Letter_Lowercase: case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier: case QChar::Letter_Other: case QChar::Number_Letter:
        return true;
    default:
        return false;
    }
}

// Adds ASCII digits, combining marks, decimal digits and connector punctuation to the starting
// characters.
bool is_id_continue(char32_t c) {
    if (is_id_start(c) || is_dec(c)) return true;
    if (c < 0x80) return false;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing: case QChar::Mark_SpacingCombining:
    case QChar::Number_DecimalDigit: case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

// Meant only for hex digits. The "| 0x20" maps "A" to "F" onto "a" to "f", so "C" gives 12.
int hex_value(char32_t c) { return is_dec(c) ? int(c - '0') : int((c | 0x20) - 'a' + 10); }

class Tokenizer {
public:
    Tokenizer(const std::u32string& s, int offset) : s_(s), n_(s.size()), offset_(offset) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        out.reserve(n_ + 1);  // every token takes at least one character
        // A blank at index 0 is rejected and reported at position offset + 1.
        if (n_ > 0 && is_blank(s_[0])) fail(0, QStringLiteral("blank at the start of the expression"));
        std::size_t i = 0;
        while (true) {
            while (i < n_ && is_blank(s_[i])) ++i;
            // "#" ends the expression and the rest of the text is ignored. Newlines are not
            // blanks, so outside a triple-quoted text a newline reaches op and fails as "invalid
            // character U+000A".
            if (i >= n_ || s_[i] == '#') break;
            Token t;
            t.pos = int(i);
            const char32_t c = s_[i];
            std::size_t end;
            // ".5" starts a number, while a lone "." is an operator.
            if (is_dec(c) || (c == '.' && i + 1 < n_ && is_dec(s_[i + 1]))) {
                end = number(i, t);
            } else if (is_id_start(c)) {
                end = word(i, t);
            } else if (c == '\'' || c == '"') {
                end = text_literal(i, i, false, false, t);
            } else {
                end = op(i, t);
            }
            t.length = int(end - i);
            out.push_back(std::move(t));
            i = end;
        }
        // The final token's position equals the text's length, which is how the parser's errors
        // there come to read "at the end".
        Token end_token;
        end_token.pos = int(n_);
        out.push_back(end_token);
        return out;
    }

private:
    const std::u32string& s_;
    std::size_t n_;
    int offset_;

    // Unlike the parser, this form never says "at the end"; the position is one-based and adds the
    // offset.
    [[noreturn]] void fail(std::size_t pos, const QString& what) const {
        throw EvalError(QStringLiteral("Syntax error at position %1: %2").arg(offset_ + int(pos) + 1).arg(what));
    }

    static bool is_blank(char32_t c) { return c == ' ' || c == '\t'; }

    // Digits accepted by `digit`, with single underscores between them (and, when `lead` is set,
    // one before the first digit). Returns the digits without underscores.
    std::string digits(std::size_t& k, bool (*digit)(char32_t), bool lead, std::size_t start, const QString& what) const {
        std::string out;
        while (k < n_) {
            if (digit(s_[k])) {
                out.push_back(char(s_[k]));
                ++k;
            } else if (s_[k] == '_') {
                if ((out.empty() && !lead) || k + 1 >= n_ || !digit(s_[k + 1])) fail(start, what);
                ++k;
            } else {
                break;
            }
        }
        return out;
    }

    std::size_t number(std::size_t i, Token& t) const {
        t.type = Tok::Number;
        if (s_[i] == '0' && i + 1 < n_) {
            const char32_t p = s_[i + 1];
            int base = 0;
            bool (*digit)(char32_t) = nullptr;
            QString what;
            if (p == 'x' || p == 'X') { base = 16; digit = is_hex; what = QStringLiteral("invalid hexadecimal literal"); }
            if (p == 'o' || p == 'O') { base = 8; digit = is_oct; what = QStringLiteral("invalid octal literal"); }
            if (p == 'b' || p == 'B') { base = 2; digit = is_bin; what = QStringLiteral("invalid binary literal"); }
            if (base != 0) {
                std::size_t k = i + 2;
                const std::string d = digits(k, digit, true, i, what);
                // "0x" fails for lack of digits, and "0b12" fails because "2" can continue a name.
                if (d.empty() || (k < n_ && is_id_continue(s_[k]))) fail(i, what);
                mpz_class value(d, base);
                numbers::check_integer_bound(value);
                t.number = Value(std::move(value));
                return k;
            }
        }
        const QString invalid = QStringLiteral("invalid decimal literal");
        std::size_t k = i;
        // ".5" has no whole part, so the literal starts with the ".".
        const std::string whole = s_[i] == '.' ? std::string() : digits(k, is_dec, false, i, invalid);
        bool real = false;
        std::string literal = whole;
        if (k < n_ && s_[k] == '.') {
            real = true;
            ++k;
            literal += '.' + digits(k, is_dec, false, i, invalid);
        }
        if (k < n_ && (s_[k] == 'e' || s_[k] == 'E')) {
            std::size_t m = k + 1;
            std::string exponent = "e";
            if (m < n_ && (s_[m] == '+' || s_[m] == '-')) exponent.push_back(char(s_[m++]));
            // An exponent needs at least one digit after the optional sign, so "1e" and "1e+"
            // fail.
            if (m >= n_ || !is_dec(s_[m])) fail(i, invalid);
            exponent += digits(m, is_dec, false, i, invalid);
            literal += exponent;
            real = true;
            k = m;
        }
        bool imaginary = false;
        if (k < n_ && (s_[k] == 'j' || s_[k] == 'J')) {
            imaginary = true;
            ++k;
        }
        // "007" fails, while "000" and "007.5" pass.
        if (!real && !imaginary && whole.size() > 1 && whole[0] == '0' &&
            whole.find_first_not_of('0') != std::string::npos)
            fail(i, QStringLiteral("leading zeros in decimal integer literals are not permitted"));
        // A literal run straight into a name, as in "1abc" or "1.5x", fails.
        if (k < n_ && is_id_continue(s_[k])) fail(i, invalid);
        if (imaginary) return k;  // a literal that is no number
        if (real) {
            // The literal is rebuilt without underscores; a text that parse_number rejects fails
            // as an invalid literal.
            const auto v = kit::text::parse_number(QString::fromLatin1(literal.data(), qsizetype(literal.size())));
            if (!v) fail(i, invalid);
            t.number = Value(*v);
        } else {
            // Leading zeros are stripped before counting, so "000123" counts 3 digits. An all-zero
            // text makes find return npos, which min clamps to the size, and that case gives 0.
            // The bound is checked before the number is built.
            const std::size_t first = std::min(whole.find_first_not_of('0'), whole.size());
            if (whole.size() - first > std::size_t(MAX_INTEGER_DIGITS))
                throw EvalError(QStringLiteral("integer too large (more than %1 digits)").arg(MAX_INTEGER_DIGITS));
            t.number = Value(first == whole.size() ? mpz_class(0) : mpz_class(whole.substr(first), 10));
        }
        return k;
    }

    std::size_t word(std::size_t i, Token& t) const {
        std::size_t k = i + 1;
        while (k < n_ && is_id_continue(s_[k])) ++k;
        // A name of one or two characters right before a quote may be a text prefix.
        if (k < n_ && (s_[k] == '\'' || s_[k] == '"') && k - i <= 2) {
            std::string prefix;
            for (std::size_t m = i; m < k; ++m)
                if (s_[m] < 0x80) prefix.push_back(char(s_[m] | 0x20));
            if (prefix.size() == k - i) {
                if (prefix == "f" || prefix == "fr" || prefix == "rf")
                    fail(i, QStringLiteral("formatted text literals are not supported"));
                const bool raw = prefix.find('r') != std::string::npos;
                const bool bytes = prefix.find('b') != std::string::npos;
                // Any other prefix, e.g. "x'a'", leaves a Name token, and the quote then starts a
                // separate text token.
                if (prefix == "r" || prefix == "u" || prefix == "b" || prefix == "br" || prefix == "rb")
                    return text_literal(i, k, raw, bytes, t);
            }
        }
        t.name.assign(s_, i, k - i);
        const std::string ascii(t.name.begin(), t.name.end());
        const bool all_ascii = std::all_of(t.name.begin(), t.name.end(), [](char32_t c) { return c < 0x80; });
        // Only all-ASCII names are compared with the keywords.
        if (all_ascii && std::find(KEYWORDS.begin(), KEYWORDS.end(), ascii) != KEYWORDS.end()) {
            t.type = Tok::Keyword;
            t.op = ascii;
        } else {
            t.type = Tok::Name;
        }
        return k;
    }

    // A quoted text starting at `start` (its prefix included); the quote is at `q`.
    std::size_t text_literal(std::size_t start, std::size_t q, bool raw, bool bytes, Token& t) const {
        t.type = Tok::String;
        t.bytes = bytes;
        const char32_t quote = s_[q];
        // Three equal quotes open a triple-quoted text. An empty "''" is not one, since it takes a
        // third quote.
        const bool triple = q + 2 < n_ && s_[q + 1] == quote && s_[q + 2] == quote;
        std::size_t k = q + (triple ? 3 : 1);
        const QString unterminated = QStringLiteral("unterminated text literal");
        while (true) {
            if (k >= n_) fail(start, unterminated);
            const char32_t c = s_[k];
            // A single-quoted text cannot cross a line break.
            if (!triple && (c == '\n' || c == '\r')) fail(start, unterminated);
            if (c == '\\') {
                if (k + 1 >= n_) fail(start, unterminated);
                if (bytes && s_[k + 1] >= 0x80) fail(k + 1, QStringLiteral("bytes can only contain ASCII literal characters"));
                // A raw text skips the backslash and the next character, so r'\'' contains the
                // quote instead of ending at it.
                k = raw ? k + 2 : escape(k, bytes);
                continue;
            }
            // A triple-quoted text ends only at three quotes of its own kind.
            if (c == quote && (!triple || (k + 2 < n_ && s_[k + 1] == quote && s_[k + 2] == quote)))
                return k + (triple ? 3 : 1);
            if (bytes && c >= 0x80) fail(k, QStringLiteral("bytes can only contain ASCII literal characters"));
            ++k;
        }
    }

    // The escape sequence at k (a backslash) in a text that is not raw; returns the index after it.
    std::size_t escape(std::size_t k, bool bytes) const {
        const char32_t e = s_[k + 1];
        auto hex_run = [&](std::size_t count, const QString& what) {
            for (std::size_t m = 0; m < count; ++m)
                if (k + 2 + m >= n_ || !is_hex(s_[k + 2 + m])) fail(k, what);
            return k + 2 + count;
        };
        // \x takes two hex digits in both text kinds.
        if (e == 'x') return hex_run(2, QStringLiteral("truncated \\xXX escape"));
        if (bytes) return k + 2;
        if (e == 'u') return hex_run(4, QStringLiteral("truncated \\uXXXX escape"));
        if (e == 'U') {
            const std::size_t end = hex_run(8, QStringLiteral("truncated \\UXXXXXXXX escape"));
            uint code = 0;
            for (std::size_t m = k + 2; m < end; ++m) code = code * 16 + uint(hex_value(s_[m]));
            // \U00110000 gives 0x110000, beyond the last code point, and fails.
            if (code > 0x10FFFF) fail(k, QStringLiteral("illegal Unicode character"));
            return end;
        }
        if (e == 'N') {
            std::size_t m = k + 2;
            if (m >= n_ || s_[m] != '{') fail(k, QStringLiteral("malformed \\N character escape"));
            ++m;
            const std::size_t name_start = m;
            while (m < n_ && (is_ascii_letter(s_[m]) || is_dec(s_[m]) || s_[m] == ' ' || s_[m] == '-')) ++m;
            if (m == name_start || m >= n_ || s_[m] != '}') fail(k, QStringLiteral("malformed \\N character escape"));
            return m + 1;
        }
        // Every other escape, unknown ones included, spans two characters.
        return k + 2;
    }

    std::size_t op(std::size_t i, Token& t) const {
        static constexpr std::array<std::string_view, 10> pairs = {"**", "//", "<<", ">>", "<=", ">=", "==", "!=", ":=", "->"};
        static constexpr std::string_view singles = "+-*/%@&|^~<>()[]{},:.;=";
        t.type = Tok::Op;
        const char32_t c = s_[i];
        // "..." is checked first, so it is never read as three "." tokens.
        if (c == '.' && i + 2 < n_ && s_[i + 1] == '.' && s_[i + 2] == '.') {
            t.op = "...";
            return i + 3;
        }
        // Both characters must be ASCII because char() keeps only the low byte of a code point, so
        // U+012A could otherwise match "*".
        if (i + 1 < n_ && c < 0x80 && s_[i + 1] < 0x80) {
            const std::string two{char(c), char(s_[i + 1])};
            // Pairs are tried before single characters, so "**" is one token and not two "*".
            if (std::find(pairs.begin(), pairs.end(), two) != pairs.end()) {
                t.op = two;
                return i + 2;
            }
        }
        if (c < 0x80 && singles.find(char(c)) != std::string_view::npos) {
            t.op = std::string(1, char(c));
            return i + 1;
        }
        // The code is uppercase hex padded to four digits. "$" gives "invalid character '$'
        // (U+0024)", while a character that does not print, such as a newline, gives "invalid
        // character U+000A".
        const QString code = QStringLiteral("U+%1").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        if (QChar::isPrint(c) && c != ' ')
            fail(i, QStringLiteral("invalid character '%1' (%2)").arg(QString::fromUcs4(&c, 1), code));
        fail(i, QStringLiteral("invalid character %1").arg(code));
    }
};

}  // namespace

// Positions count code points, so a character outside the Basic Multilingual Plane takes one
// index, not two.
std::u32string code_points(const QString& text) {
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

std::vector<Token> tokenize(const std::u32string& text, int offset) { return Tokenizer(text, offset).run(); }

}  // namespace istrane
