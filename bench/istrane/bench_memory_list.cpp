// What one more calculation costs the calculator window: the entry "1+1", the = key, the new line
// in the memory list and the repaint, once with an empty list and once with 5,000 lines in it (a
// long result every tenth line). The two figures should be about the same.

#include "constants.h"
#include "main_window.h"
#include "program.h"

#include "widgets/line_edit.h"
#include "widgets/program_look.h"
#include "../widget_bench_main.h"

#include <QApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>

namespace {

void BM_memory_add_line(benchmark::State& state) {
    istrane::MainWindow w;
    w.show();
    auto* entry = w.findChild<kit::NVLineEdit*>(QStringLiteral("entry"));
    auto* mem = w.findChild<QListWidget*>(QStringLiteral("memlist"));
    const QString long_result = QString(QStringLiteral("1234567890")).repeated(300);
    for (int i = 0; i < state.range(0); ++i)
        w._append_memory(i % 10 == 0 ? QStringLiteral("7**3500 = ") + long_result : QStringLiteral("%1+%1 = %2").arg(i).arg(2 * i));
    QApplication::processEvents();
    for (auto _ : state) {
        entry->setText(QStringLiteral("1+1"));
        w.equals();
        QApplication::processEvents();
    }
    benchmark::DoNotOptimize(mem->count());
}
BENCHMARK(BM_memory_add_line)->Arg(0)->Arg(5000)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const kit::ProgramInfo info = istrane::program_info();
    return bench::run_widget_benchmarks(argc, argv, &info);
}
