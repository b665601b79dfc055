/*
 * Turns evaluator values into display text, and builds memory-list lines that memory_result can
 * split back into their result part.
 */
#include "result_text.h"

#include "kit/text/number_text.h"
#include "kit/text/plain_text.h"

#include <cmath>

namespace istrane {

QString result_text(const Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b ? QStringLiteral("True") : QStringLiteral("False");
    if (const mpz_class* n = std::get_if<mpz_class>(&value)) return QString::fromStdString(n->get_str(10));
    const double x = std::get<double>(value);
    // A whole double is printed through mpz_class so that every digit appears instead of an
    // exponent form; inf and nan fail isfinite and go to qshortest.
    if (std::isfinite(x) && x == std::floor(x)) return QString::fromStdString(mpz_class(x).get_str(10));
    return kit::text::qshortest(x);
}

namespace {
const QString SEPARATOR = QStringLiteral(" = ");

QString trimmed(QStringView s) { return kit::text::trimmed(s).toString(); }
}  // namespace

QString memory_line(const QString& expr, const QString& result) {
    return trimmed(kit::text::without_bidi_controls(expr)) + SEPARATOR + result;
}

QString memory_result(const QString& line) {
    const QString text = trimmed(line);
    // Searching from the end means an " = " inside the expression part is never taken as the split
    // point.
    const qsizetype at = text.lastIndexOf(SEPARATOR);
    return at < 0 ? text : trimmed(text.mid(at + SEPARATOR.size()));
}

}  // namespace istrane
