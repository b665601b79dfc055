// One letter typed at the end of 1 MiB of Session Notes in the planner window: the key, the edit,
// the layout and the repaint, once with the notes written in lines and once in one paragraph.

#include "main_window.h"
#include "program.h"
#include "text_edit.h"

#include "widgets/program_look.h"
#include "../widget_bench_main.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype MIB = 1 << 20;

QString notes(bool lines) {
    const QString sentence = QStringLiteral("Seeing poor, dew at 23:00, guiding drifts east; ");
    QString text;
    text.reserve(MIB + 128);
    for (int i = 0; text.size() < MIB; ++i) {
        text += sentence;
        if (lines && i % 2 == 1) text += u'\n';
    }
    text.truncate(MIB);
    return text;
}

void type(QWidget* field, int key, const QString& letter) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, letter);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, letter);
    QApplication::sendEvent(field, &release);
}

void BM_notes_letter_typed(benchmark::State& state) {
    pelcora::MainWindow w;
    w.show();
    auto* field = w.findChild<pelcora::NVTextEdit*>(QStringLiteral("user_notes"));
    field->setPlainText(notes(state.range(0) == 1));
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    const int before = field->document()->characterCount();
    for (auto _ : state) {
        type(field, Qt::Key_X, QStringLiteral("x"));
        QApplication::processEvents();
    }
    if (field->document()->characterCount() != before + int(state.iterations()))
        state.SkipWithError("the letters did not reach the notes");
}
// 1: in lines of some 100 characters; 0: in one paragraph.
BENCHMARK(BM_notes_letter_typed)->Arg(1)->Arg(0)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const kit::ProgramInfo info = pelcora::program_info();
    return bench::run_widget_benchmarks(argc, argv, &info);
}
