// The evaluator's worst cases: every input must evaluate or fail well under 50 ms.
// Each case runs evaluate and, when it succeeds, the result text.

#include "result_text.h"
#include "safe_eval.h"

#include <benchmark/benchmark.h>

namespace {

QString repeat(const QString& s, int n) { return s.repeated(n); }

// A 10,000-character sum of 32-digit terms, within the nesting bound.
QString long_sum() {
    const QString term = QStringLiteral("12345678901234567890123456789012");
    QString s = term;
    while (s.size() + 1 + term.size() <= 10000) s += QLatin1Char('+') + term;
    return s;
}

// A 10,000-character sum grouped as a balanced tree: many terms, shallow nesting.
QString balanced_sum(int levels) {
    if (levels == 0) return QStringLiteral("9");
    const QString half = balanced_sum(levels - 1);
    return QLatin1Char('(') + half + QLatin1Char('+') + half + QLatin1Char(')');
}

void run(benchmark::State& state, const QString& expr, bool deg_mode = false) {
    const istrane::SafeEval engine;
    for (auto _ : state) {
        try {
            const istrane::Value v = engine.evaluate(expr, deg_mode);
            benchmark::DoNotOptimize(istrane::result_text(v));
        } catch (const istrane::EvalError& e) {
            benchmark::DoNotOptimize(e.message());
        }
    }
}

const QString NINES = QString(4300, QLatin1Char('9'));

}  // namespace

// Integer work at the bound.
BENCHMARK_CAPTURE(run, largest_power, QStringLiteral("7**5088"));
BENCHMARK_CAPTURE(run, largest_power_of_a_large_base, QStringLiteral("(10**2149+7)**2"));
BENCHMARK_CAPTURE(run, largest_product, QStringLiteral("(10**2149+3)*(10**2149+7)"));
BENCHMARK_CAPTURE(run, largest_factorial, QStringLiteral("fact(1558)"));
BENCHMARK_CAPTURE(run, largest_floor_division, NINES + QStringLiteral("//(7**2500+1)"));
BENCHMARK_CAPTURE(run, largest_true_division, NINES + QStringLiteral("/(7**5087+1)"));
BENCHMARK_CAPTURE(run, largest_logarithm, QStringLiteral("ln(") + NINES + QStringLiteral(", 7**5088)"));
BENCHMARK_CAPTURE(run, largest_literal, NINES);
BENCHMARK_CAPTURE(run, whole_real_text, QStringLiteral("1e308"));
// Refused at once by the bound.
BENCHMARK_CAPTURE(run, power_tower, QStringLiteral("9**9**9"));
BENCHMARK_CAPTURE(run, huge_factorial, QStringLiteral("fact(10**9)"));
BENCHMARK_CAPTURE(run, literal_beyond_bound, QString(9999, QLatin1Char('9')));
// Nesting at and beyond the bound.
BENCHMARK_CAPTURE(run, deepest_parentheses, QString(299, QLatin1Char('(')) + "1" + QString(299, QLatin1Char(')')));
BENCHMARK_CAPTURE(run, deepest_chain, "1" + repeat(QStringLiteral("+1"), 299));
BENCHMARK_CAPTURE(run, deepest_signs, QString(299, QLatin1Char('-')) + "1");
BENCHMARK_CAPTURE(run, deepest_calls, repeat(QStringLiteral("sin("), 149) + "1" + QString(149, QLatin1Char(')')), true);
BENCHMARK_CAPTURE(run, deepest_powers, repeat(QStringLiteral("1**"), 299) + "1");
BENCHMARK_CAPTURE(run, too_deep_parentheses, QString(5000, QLatin1Char('(')) + "1" + QString(4999, QLatin1Char(')')));
// The longest texts.
BENCHMARK_CAPTURE(run, long_sum_within_bound, long_sum());
BENCHMARK_CAPTURE(run, balanced_sum, balanced_sum(11).left(10000));
BENCHMARK_CAPTURE(run, flat_sum_too_deep, "1" + repeat(QStringLiteral("+1"), 4999));
BENCHMARK_CAPTURE(run, long_real_literal, QString(9990, QLatin1Char('1')) + QStringLiteral(".5e-9000"));
BENCHMARK_CAPTURE(run, long_text_literal, "'" + QString(9998, QLatin1Char('a')) + "'");
BENCHMARK_CAPTURE(run, long_refused_tuple, repeat(QStringLiteral("1,"), 5000));
BENCHMARK_CAPTURE(run, text_too_long, QString(100000, QLatin1Char('1')));

BENCHMARK_MAIN();
