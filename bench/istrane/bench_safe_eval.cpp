// The evaluator's worst cases: every input must evaluate or fail well under 50 ms.
// Each case runs evaluate and, when it succeeds, the result text.

#include "result_text.h"
#include "safe_eval.h"

#include <benchmark/benchmark.h>

namespace {

QString repeat(const QString& s, int n) { return s.repeated(n); }

// A 10,000-character sum of 32-digit terms.
QString long_sum() {
    const QString term = QStringLiteral("12345678901234567890123456789012");
    QString s = term;
    while (s.size() + 1 + term.size() <= 10000) s += QLatin1Char('+') + term;
    return s;
}

// Up to 10,000 characters of `term` joined by `op`.
QString chain(const QString& term, const QString& op) {
    QString s = term;
    while (s.size() + op.size() + term.size() <= 10000) s += op + term;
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
BENCHMARK_CAPTURE(run, deepest_signs, QString(299, QLatin1Char('-')) + "1");
BENCHMARK_CAPTURE(run, deepest_calls, repeat(QStringLiteral("sin("), 149) + "1" + QString(149, QLatin1Char(')')), true);
BENCHMARK_CAPTURE(run, deepest_signed_powers, repeat(QStringLiteral("2**-"), 149) + "1");
BENCHMARK_CAPTURE(run, too_deep_parentheses, QString(5000, QLatin1Char('(')) + "1" + QString(4999, QLatin1Char(')')));
BENCHMARK_CAPTURE(run, too_deep_dict_unpacking, repeat(QStringLiteral("{**"), 3333));
// The longest texts.
BENCHMARK_CAPTURE(run, long_sum_within_bound, long_sum());
BENCHMARK_CAPTURE(run, balanced_sum, balanced_sum(11).left(10000));
// Chains of operators at one level, as long as the text allows.
BENCHMARK_CAPTURE(run, flat_sum, chain(QStringLiteral("1"), QStringLiteral("+")));
BENCHMARK_CAPTURE(run, flat_mixed_sum_and_product, chain(QStringLiteral("1*2"), QStringLiteral("+")));
BENCHMARK_CAPTURE(run, flat_power_chain, chain(QStringLiteral("1"), QStringLiteral("**")));
BENCHMARK_CAPTURE(run, flat_tower_of_twos, chain(QStringLiteral("2"), QStringLiteral("**")));
// Costly terms, paired as a - a so that the running value stays within the integer bound.
BENCHMARK_CAPTURE(run, flat_chain_of_factorials, chain(QStringLiteral("fact(1558)-fact(1558)"), QStringLiteral("+")));
BENCHMARK_CAPTURE(run, flat_chain_of_large_powers, chain(QStringLiteral("7**5088-7**5088"), QStringLiteral("+")));
BENCHMARK_CAPTURE(run, flat_chain_of_large_products,
                  chain(QStringLiteral("(10**2149+3)*(10**2149+7)-(10**2149+3)*(10**2149+7)"), QStringLiteral("+")));
BENCHMARK_CAPTURE(run, flat_chain_of_large_logarithms, chain(QStringLiteral("ln(7**5088)"), QStringLiteral("+")));
BENCHMARK_CAPTURE(run, flat_chain_of_large_remainders, "7**5088" + repeat(QStringLiteral("%(7**5087+1)"), 832));
BENCHMARK_CAPTURE(run, long_real_literal, QString(9990, QLatin1Char('1')) + QStringLiteral(".5e-9000"));
BENCHMARK_CAPTURE(run, long_text_literal, "'" + QString(9998, QLatin1Char('a')) + "'");
BENCHMARK_CAPTURE(run, long_refused_tuple, repeat(QStringLiteral("1,"), 5000));
BENCHMARK_CAPTURE(run, text_too_long, QString(100000, QLatin1Char('1')));

BENCHMARK_MAIN();
