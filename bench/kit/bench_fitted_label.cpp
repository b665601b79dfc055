// What a text costs the kit's fitted label, shown in a window as a conditions row shows it: the
// text set, the layout's size questions and the repaint. A text of 1,000,000 characters should cost
// about what a short one does: the label lays out only what its lines can show.

#include "widgets/fitted_label.h"
#include "../widget_bench_main.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>

namespace {

// `chars` characters of words, or of one word without a space.
QString text_of(qsizetype chars, bool words, QChar first) {
    QString text = words ? QStringLiteral("Fetch failed: no answer from the forecast service ").repeated(chars / 50 + 1)
                         : QString(chars, u'w');
    text.truncate(chars);
    text[0] = first;
    return text;
}

void label_text(benchmark::State& state, bool words) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->addStretch(1);
    auto* label = new kit::FittedLabel(QString(), int(state.range(1)));
    row->addWidget(label);
    window.resize(480, 120);
    window.show();
    QApplication::processEvents();
    // Two texts that differ, so that no layout is reused from the turn before.
    const std::array<QString, 2> texts{text_of(state.range(0), words, u'A'), text_of(state.range(0), words, u'B')};
    size_t turn = 0;
    for (auto _ : state) {
        label->setText(texts[turn ^= 1]);
        window.layout()->activate();
        label->repaint();
    }
    benchmark::DoNotOptimize(label->is_elided());
}

void BM_label_words(benchmark::State& state) { label_text(state, true); }
void BM_label_one_word(benchmark::State& state) { label_text(state, false); }

// Characters, lines.
BENCHMARK(BM_label_words)->ArgsProduct({{20, 300000, 1000000}, {1, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_label_one_word)->ArgsProduct({{20, 300000, 1000000}, {1, 3}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv); }
