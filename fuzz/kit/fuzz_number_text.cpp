// Any text reads as a number or as nothing, never crashes; what it reads agrees between the number
// and the integer readers, and every formatted value reads back. The input is tried both as UTF-8
// and as raw UTF-16 code units (which may hold lone surrogates).

#include "text/number_text.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(QStringView text) {
    using namespace kit::text;
    const std::optional<double> number = parse_number(text);
    const std::optional<IntegerText> integer = parse_integer_text(text);
    const std::optional<std::int64_t> saturated = parse_integer(text);
    if (integer.has_value() != saturated.has_value()) std::abort();
    if (integer) {
        // An integer text is a number too, of the same sign and (while exact) the same value.
        if (!number) std::abort();
        const std::string& d = integer->digits;
        if (d.empty() || (d.size() > 1 && d[0] == '0')) std::abort();
        for (char c : d) {
            if (c < '0' || c > '9') std::abort();
        }
        if (d.size() <= 15) {
            const double magnitude = std::strtod(d.c_str(), nullptr);
            if (*number != (integer->negative ? -magnitude : magnitude)) std::abort();
            if (double(*saturated) != *number) std::abort();
        }
        if (d.size() > 19 && *saturated != (integer->negative ? INT64_MIN : INT64_MAX)) std::abort();
    }
    if (!number) return;
    const double x = *number;
    // The shortest form reads back exactly; fixed and general forms read back as numbers.
    const QString back = qshortest(x);
    const std::optional<double> again = parse_number(back);
    if (!again) std::abort();
    if (std::isnan(x) ? !std::isnan(*again) : (*again != x || std::signbit(*again) != std::signbit(x))) std::abort();
    const int decimals = int(text.size() % 24);
    if (!parse_number(qfixed(x, decimals))) std::abort();
    if (!parse_number(qgeneral(x, 1 + decimals))) std::abort();
    if (std::isfinite(x)) {
        const double r = round_to(x, decimals);
        const double ulp = std::fabs(std::nextafter(x, INFINITY) - x);
        if (!std::isfinite(r) || std::fabs(r - x) > 0.5 * std::pow(10.0, -decimals) + 2 * ulp) std::abort();
        const double h = round_half_even(x);
        if (std::isnan(h) || std::fabs(h - x) > 0.5) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString units(qsizetype(size / 2), QChar());
    if (size >= 2) std::memcpy(units.data(), data, (size / 2) * 2);
    check(units);
    return 0;
}
