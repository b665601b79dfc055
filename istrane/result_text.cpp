#include "result_text.h"

#include "safe_eval_tokens.h"

#include "kit/text/number_text.h"

#include <cmath>
#include <string_view>

namespace istrane {

QString result_text(const Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b ? QStringLiteral("True") : QStringLiteral("False");
    if (const mpz_class* n = std::get_if<mpz_class>(&value)) return QString::fromStdString(n->get_str(10));
    const double x = std::get<double>(value);
    if (std::isfinite(x) && x == std::floor(x)) return QString::fromStdString(mpz_class(x).get_str(10));
    return kit::text::qshortest(x);
}

QString memory_line(const QString& expr, const QString& result) {
    const std::u32string text = code_points(expr);
    const std::u32string_view core = kit::text::trimmed(text);
    return QString::fromUcs4(core.data(), qsizetype(core.size())) + QStringLiteral(" = ") + result;
}

}  // namespace istrane
