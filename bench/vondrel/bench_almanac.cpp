#include "conditions/almanac.h"

#include <benchmark/benchmark.h>

namespace {

const QDateTime NOW(QDate(2025, 5, 12), QTime(21, 30), QTimeZone::utc());

// One refresh's sun and moon times for a site with a named zone.
void BM_calc_sun_moon_times(benchmark::State& state) {
    const QVariant lat(QStringLiteral("52.52"));
    const QVariant lon(QStringLiteral("13.405"));
    const QVariant zone(QStringLiteral("Europe/Berlin"));
    for (auto _ : state) {
        auto t = vondrel::calc_sun_moon_times(lat, lon, zone, NOW);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_calc_sun_moon_times)->Unit(benchmark::kMicrosecond);

// The same without a zone name: the computer's offset serves.
void BM_calc_sun_moon_times_local(benchmark::State& state) {
    for (auto _ : state) {
        auto t = vondrel::calc_sun_moon_times(52.52, 13.405, QStringLiteral("local"), NOW);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_calc_sun_moon_times_local)->Unit(benchmark::kMicrosecond);

// The events alone, for a site far south where the moon's day differs.
void BM_sun_moon_events(benchmark::State& state) {
    const QTimeZone zone("America/Punta_Arenas");
    for (auto _ : state) {
        auto e = vondrel::sun_moon_events(-60.0, -70.0, zone, QDate(2025, 9, 23));
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_sun_moon_events)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
