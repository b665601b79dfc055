#include "exposure_model.h"

#include "support/pelcora/initial_form.h"

#include <benchmark/benchmark.h>

namespace {

// One calculation of the planner's initial form, as the Calculate button runs it.
void BM_compute_results(benchmark::State& state) {
    const pelcora::TextPairs inp = testfixture::initial_form();
    for (auto _ : state) {
        pelcora::ExposureResults r = pelcora::compute_results(inp);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_compute_results)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
