#pragma once
// The main of a benchmark that builds real widgets: Qt's offscreen platform unless one is named,
// Qt's own notes silenced, and the program's look when the benchmark measures one program's window.

#include "widgets/program.h"
#include "widgets/program_look.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace bench {

inline int run_widget_benchmarks(int argc, char** argv, const kit::ProgramInfo* program = nullptr) {
    // The offscreen platform's notes about window hints would bury the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (program) {
        kit::set_program(*program);
        kit::apply_night_look(program->stylesheet);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
