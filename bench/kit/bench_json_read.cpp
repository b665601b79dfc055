// The kit's JSON reader on 1 MiB of each shape a file or a reply can take: reals, one short real
// over and over, 17-digit reals, integers, one object of many small keys, strings, arrays of
// profile-like objects and arrays nested as deep as allowed. Beside each, nlohmann-json's own parser
// (the library whose ordered value the kit's reader fills) on the same bytes, so the two figures
// come from one run: the kit's reader should take no longer on any shape.

#include "json/json_text.h"
#include "text/number_text.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <string>

namespace {

constexpr qsizetype MIB = qsizetype(1) << 20;

// [v,v,...] with values from `next(i)` until the text holds about 1 MiB.
template <typename Next>
QByteArray array_of(Next next) {
    QByteArray text = "[";
    for (int i = 0; text.size() < MIB - 64; ++i) {
        if (i > 0) text += ',';
        text += next(i);
    }
    text += "]";
    return text;
}

// A small deterministic generator, so every run reads the same bytes.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
}

// Reals with two decimals, as a form's figures read ("123.45").
QByteArray reals() {
    return array_of([](int i) { return QByteArray::fromStdString(kit::text::fixed(double(mix(i) % 1000000) / 100, 2)); });
}

// The same short real again and again.
QByteArray same_short_real() {
    return array_of([](int) { return QByteArray("1.5"); });
}

// Reals of 17 significant digits, as a computed figure writes in its shortest form.
QByteArray long_reals() {
    return array_of([](int i) {
        char digits[32];
        const double d = double(mix(i) >> 11) / double(std::uint64_t(1) << 53);
        const auto r = std::to_chars(digits, digits + sizeof digits, d, std::chars_format::general, 17);
        return QByteArray(digits, qsizetype(r.ptr - digits));
    });
}

// Integers of up to ten digits, some negative.
QByteArray integers() {
    return array_of([](int i) {
        const std::int64_t v = std::int64_t(mix(i) % 10000000000ULL) * (i % 3 == 0 ? -1 : 1);
        return QByteArray::number(qint64(v));
    });
}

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

// Many short strings, as lists of names and notes hold.
QByteArray short_strings() {
    return array_of([](int i) { return "\"M" + QByteArray::number(i % 110) + " in Andromeda\""; });
}

// The objects of pelcora's profiles, one after the other: texts of the form's fields and a note.
QByteArray profiles() {
    return array_of([](int i) {
        return "{\"Focal Length (mm)\": \"" + QByteArray::number(200 + i % 800) +
               "\", \"F-Stop\": \"5.6\", \"Barlow/Reducer\": \"1.0\", \"Pixel Size (um)\": \"3.76\", "
               "\"Read Noise (e-)\": \"1.5\", \"Quantum Efficiency (%)\": \"80\", \"Camera Type\": \"Monochrome\", "
               "\"Filter Type\": \"Luminance\", \"Bortle Class\": \"4\", \"Target Magnitude\": \"" +
               QByteArray::number(6 + i % 9) +
               ".5\", \"Seeing (arcsec)\": \"2.0\", \"Notes\": \"Clear night, \\u00b5 dew heater on\", "
               "\"saved\": " + QByteArray::number(1700000000 + i) + ", \"guided\": true}";
    });
}

// [[[...[1]...]], ...]: 499 arrays inside the outer one, as often as 1 MiB holds.
QByteArray deep_nesting() {
    const QByteArray one = QByteArray(499, '[') + '1' + QByteArray(499, ']');
    QByteArray text = "[";
    while (text.size() + one.size() + 2 < MIB) text += one + ',';
    text += "1]";
    return text;
}

void kit_read(benchmark::State& state, QByteArray (*shape)()) {
    const QByteArray text = shape();
    for (auto _ : state) {
        auto parsed = kit::json::parse(text);
        if (!parsed) state.SkipWithError(parsed.error().toUtf8().constData());
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void nlohmann_read(benchmark::State& state, QByteArray (*shape)()) {
    const QByteArray text = shape();
    for (auto _ : state) {
        auto parsed = kit::json::Value::parse(text.begin(), text.end(), nullptr, false);
        if (parsed.is_discarded()) state.SkipWithError("nlohmann-json refused the text");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// BM_json_read_<shape> is the kit's reader, BM_nlohmann_read_<shape> nlohmann's on the same bytes.
#define READ_SHAPE(shape)                                                                        \
    BENCHMARK_CAPTURE(kit_read, shape, &shape)->Name("BM_json_read_" #shape)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(nlohmann_read, shape, &shape)->Name("BM_nlohmann_read_" #shape)->Unit(benchmark::kMillisecond)

READ_SHAPE(reals);
READ_SHAPE(same_short_real);
READ_SHAPE(long_reals);
READ_SHAPE(integers);
READ_SHAPE(many_keys);
READ_SHAPE(long_string);
READ_SHAPE(short_strings);
READ_SHAPE(profiles);
READ_SHAPE(deep_nesting);

}  // namespace

BENCHMARK_MAIN();
