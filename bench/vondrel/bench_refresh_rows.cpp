// The whole refresh without the network: decode a recorded forecast reply, derive and format the
// row texts and write them into rows made as the window makes them; and the writing alone.

#include "refresh_fixture.h"

#include "conditions/forecast.h"
#include "window/key_value_row.h"
#include "window/vondrel_window.h"

#include "support/vondrel/forecast_fixture.h"
#include "../widget_bench_main.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

using benchfixture::NOW_UTC;
using benchfixture::stored_coordinates;

// The window's rows, shown, as the refresh finds them.
struct Rows {
    // Owns every row: the layout parents each KeyValueRow to it, so they are destroyed with the
    // struct.
    QWidget window;
    // Each row paired with the ConditionRows member holding its text, in the order Vondrel::rows()
    // lists them.
    std::vector<std::pair<vondrel::KeyValueRow*, QString vondrel::ConditionRows::*>> rows;

    // Builds the rows as the window does (key text, shared key width, stacked vertically), then
    // shows the window and drains pending events, so the timed loop starts on visible, laid-out
    // labels.
    Rows() {
        auto* layout = new QVBoxLayout(&window);
        for (const vondrel::Vondrel::Row& row : vondrel::Vondrel::rows()) {
            auto* r = new vondrel::KeyValueRow(QString::fromLatin1(row.key), vondrel::Vondrel::KEY_WIDTH);
            rows.emplace_back(r, row.reply_text);
            layout->addWidget(r);
        }
        window.resize(480, 246);
        window.show();
        QApplication::processEvents();
    }

    void write(const vondrel::ConditionRows& texts) {
        // Copies each row's text out of `texts` via its member pointer into the row's value label.
        for (auto [row, text] : rows) row->v->setText(texts.*text);
    }
};

// Per iteration: decodes the recorded reply, derives the row texts and writes them, so parsing,
// formatting and label updates are all timed.
void BM_refresh_work(benchmark::State& state) {
    Rows rows;
    const std::array<vondrel::RowSettings, 2> settings{stored_coordinates(false), stored_coordinates(true)};
    size_t turn = 0;
    for (auto _ : state) {
        // The first row is set to the refreshing text before the write, as a refresh does, so its
        // text changes on every pass.
        rows.rows.front().first->v->setText(QStringLiteral("Refreshing\u2026"));
        // `turn ^= 1` yields 1, 0, 1, ...: the first pass uses imperial settings, then metric,
        // alternating.
        rows.write(vondrel::conditions_rows(vondrel::decode_reply(FORECAST_REPLY), settings[turn ^= 1], NOW_UTC));
    }
}
BENCHMARK(BM_refresh_work)->Unit(benchmark::kMicrosecond);

// Texts for both unit systems are derived before the loop, so only the label writes are timed.
void BM_write_rows(benchmark::State& state) {
    Rows rows;
    const kit::json::Value reply = vondrel::decode_reply(FORECAST_REPLY);
    const std::array<vondrel::ConditionRows, 2> texts{vondrel::conditions_rows(reply, stored_coordinates(false), NOW_UTC),
                                                      vondrel::conditions_rows(reply, stored_coordinates(true), NOW_UTC)};
    size_t turn = 0;
    for (auto _ : state) {
        rows.rows.front().first->v->setText(QStringLiteral("Refreshing\u2026"));
        rows.write(texts[turn ^= 1]);
    }
}
BENCHMARK(BM_write_rows)->Unit(benchmark::kMicrosecond);

}  // namespace

// No ProgramInfo is passed: the offscreen platform is used and no program look is applied.
int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv); }
