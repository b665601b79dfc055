// The refresh's own work, without the network: decode a recorded forecast reply, derive and format
// the eight row texts and write them into the window's rows. The parts are timed on their own too,
// so the almanac's share of the whole is visible.

#include "conditions/almanac.h"
#include "conditions/forecast.h"
#include "window/settings_file.h"
#include "window/key_value_row.h"

#include "support/vondrel/forecast_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>

namespace {

const QDateTime NOW_UTC = QDateTime(QDate(2026, 12, 15), QTime(20, 45), Qt::UTC);

// The stored coordinates; metric or imperial units, so that consecutive refreshes change every row
// (a label given its current text again does nothing).
vondrel::RowSettings stored_coordinates(bool imperial = false) {
    vondrel::Settings cfg = vondrel::default_config();
    cfg["units"] = imperial ? "imperial" : "metric";
    cfg["latitude"] = "52.52";
    cfg["longitude"] = "13.42";
    cfg["auto_location"] = false;
    cfg["last_loc_source"] = "manual";
    return vondrel::row_settings(cfg);
}

// The eight rows of the window, shown, as the refresh finds them.
struct Rows {
    QWidget window;
    std::array<vondrel::KeyValueRow*, 8> rows{};

    Rows() {
        auto* layout = new QVBoxLayout(&window);
        const char* keys[] = {"TIME", "LAT/LON", "SKY", "DEW", "PRESS", "WIND", "SUN", "MOON"};
        for (int i = 0; i < 8; ++i) {
            rows[size_t(i)] = new vondrel::KeyValueRow(QString::fromLatin1(keys[i]), 86);
            layout->addWidget(rows[size_t(i)]);
        }
        window.resize(480, 246);
        window.show();
        QApplication::processEvents();
    }

    void write(const vondrel::ConditionRows& r) {
        const QString* texts[] = {&r.time, &r.loc, &r.sky, &r.dew, &r.pres, &r.wind, &r.sun, &r.moon};
        for (size_t i = 0; i < 8; ++i) rows[i]->v->setText(*texts[i]);
    }
};

void BM_refresh_work(benchmark::State& state) {
    Rows rows;
    const std::array<vondrel::RowSettings, 2> settings{stored_coordinates(false), stored_coordinates(true)};
    size_t turn = 0;
    for (auto _ : state) {
        rows.rows[0]->v->setText(QStringLiteral("Refreshing\u2026"));
        rows.write(vondrel::conditions_rows(vondrel::decode_reply(FORECAST_REPLY), settings[turn ^= 1], NOW_UTC));
    }
}
BENCHMARK(BM_refresh_work)->Unit(benchmark::kMicrosecond);

void BM_decode_reply(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vondrel::decode_reply(FORECAST_REPLY));
}
BENCHMARK(BM_decode_reply)->Unit(benchmark::kMicrosecond);

void BM_conditions_rows(benchmark::State& state) {
    const kit::json::Value reply = vondrel::decode_reply(FORECAST_REPLY);
    const vondrel::RowSettings s = stored_coordinates();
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

void BM_write_rows(benchmark::State& state) {
    Rows rows;
    const kit::json::Value reply = vondrel::decode_reply(FORECAST_REPLY);
    const std::array<vondrel::ConditionRows, 2> texts{vondrel::conditions_rows(reply, stored_coordinates(false), NOW_UTC),
                                                      vondrel::conditions_rows(reply, stored_coordinates(true), NOW_UTC)};
    size_t turn = 0;
    for (auto _ : state) {
        rows.rows[0]->v->setText(QStringLiteral("Refreshing\u2026"));
        rows.write(texts[turn ^= 1]);
    }
}
BENCHMARK(BM_write_rows)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform's notes about window hints would bury the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
