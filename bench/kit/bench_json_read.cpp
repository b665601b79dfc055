// The kit's JSON reader on 1 MiB of each shape a file or a reply can take at the reader's bounds:
// one object of many small keys, one long string, and arrays nested as deep as allowed, over and
// over. Each should cost about the same per byte.

#include "json/json_text.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr qsizetype MIB = qsizetype(1) << 20;

// {"000":1,"001":1,...}: three letters and digits a key, over 130,000 keys.
QByteArray many_keys() {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray text = "{";
    for (int i = 0; text.size() < MIB - 16; ++i) {
        const char key[] = {'"', digits[i / 3844 % 62], digits[i / 62 % 62], digits[i % 62], '"', ':', '1', ',', 0};
        text += key;
    }
    text += "\"end\":0}";
    return text;
}

// One string of 1 MiB, with an escape now and then.
QByteArray long_string() {
    QByteArray text = "\"";
    while (text.size() < MIB - 16) text += "Session notes \\u00b5 \\n";
    text += "\"";
    return text;
}

// [[[...[1]...]], ...]: 499 arrays inside the outer one, as often as 1 MiB holds.
QByteArray deep_nesting() {
    const QByteArray one = QByteArray(499, '[') + '1' + QByteArray(499, ']');
    QByteArray text = "[";
    while (text.size() + one.size() + 2 < MIB) text += one + ',';
    text += "1]";
    return text;
}

void read(benchmark::State& state, const QByteArray& text) {
    for (auto _ : state) {
        auto parsed = kit::json::parse(text);
        if (!parsed) state.SkipWithError(parsed.error().toUtf8().constData());
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_json_read_many_keys(benchmark::State& state) { read(state, many_keys()); }
void BM_json_read_long_string(benchmark::State& state) { read(state, long_string()); }
void BM_json_read_deep_nesting(benchmark::State& state) { read(state, deep_nesting()); }

BENCHMARK(BM_json_read_many_keys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_json_read_long_string)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_json_read_deep_nesting)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
