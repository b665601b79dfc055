#pragma once
// What the planner's window tests share: the program's values and look, installed once, and a
// fresh temporary home for each test function with the planner's two folders under it.

#include "constants.h"
#include "program.h"

#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "widgets/program.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

namespace testfixture {

// The whole file, or nothing when it cannot be read.
inline QByteArray file_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

class PlannerWindowTest : public QObject {
protected:
    // For initTestCase.
    static void install_planner() {
        kit::set_program(pelcora::program_info());
        testsupport::install_night_look(pelcora::STYLESHEET);
    }

    std::unique_ptr<testsupport::TempHome> home;
    QString profiles() const { return home->documents() + "/Quorvel/profiles"; }
    QString results() const { return home->documents() + "/Quorvel/results"; }
};

}  // namespace testfixture
