#pragma once
// What the planner's window tests share: the program's values and look, installed once, and a
// fresh temporary home for each test function with the planner's two folders under it.

#include "look.h"
#include "program.h"

#include "support/pixel_check.h"
#include "support/temp_home.h"
#include "widgets/program.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace testfixture {

// The whole file, or nothing when it cannot be read.
inline QByteArray file_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Writes a whole file, failing the test when it cannot.
inline void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Shows the window and waits until it is exposed and active, so keys reach it.
inline bool show_active(QWidget* w) {
    w->show();
    if (!QTest::qWaitForWindowExposed(w)) return false;
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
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
