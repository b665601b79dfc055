// The refresh's own work, without the network and without the window: decode a recorded forecast
// reply and derive and format the eight row texts. The parts are timed on their own too, so the
// almanac's share of the whole is visible. bench_refresh_rows adds writing the texts into the
// window's rows.

#include "refresh_fixture.h"

#include "conditions/almanac.h"
#include "conditions/forecast.h"

#include "support/vondrel/forecast_fixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <array>

namespace {

using benchfixture::NOW_UTC;
using benchfixture::stored_coordinates;

// Decode and derive, in turn metric and imperial.
void BM_row_texts(benchmark::State& state) {
    const std::array<vondrel::RowSettings, 2> settings{stored_coordinates(false), stored_coordinates(true)};
    size_t turn = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(vondrel::conditions_rows(vondrel::decode_reply(FORECAST_REPLY), settings[turn ^= 1], NOW_UTC));
}
BENCHMARK(BM_row_texts)->Unit(benchmark::kMicrosecond);

void BM_decode_reply(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vondrel::decode_reply(FORECAST_REPLY));
}
BENCHMARK(BM_decode_reply)->Unit(benchmark::kMicrosecond);

void BM_conditions_rows(benchmark::State& state) {
    const kit::json::Value reply = vondrel::decode_reply(FORECAST_REPLY);
    const vondrel::RowSettings s = stored_coordinates(false);
    for (auto _ : state) benchmark::DoNotOptimize(vondrel::conditions_rows(reply, s, NOW_UTC));
}
BENCHMARK(BM_conditions_rows)->Unit(benchmark::kMicrosecond);

// The almanac's part of conditions_rows.
void BM_sun_moon_times(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(vondrel::calc_sun_moon_times(QVariant(QStringLiteral("52.52")), QVariant(QStringLiteral("13.42")),
                                                              QVariant(QStringLiteral("Europe/Berlin")), NOW_UTC));
}
BENCHMARK(BM_sun_moon_times)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
