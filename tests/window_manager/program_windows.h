#pragma once
// The programs' windows as the window-manager tests open them: each with the look and the kit
// variants its launcher sets.

#include "window/dialogs.h"
#include "conditions/settings_file.h"
#include "window/style_sheet.h"

#include "support/pixel_check.h"
#include "widgets/program.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace wmtest {

inline std::unique_ptr<QWidget> kit_window(const kit::ProgramInfo& info) {
    kit::set_program(info);
    testsupport::install_night_look(info.stylesheet);
    return std::unique_ptr<QWidget>(info.make_window());
}

// vondrel's dialogs use the kit's own variants of the fields and lists.
inline void vondrel_look() {
    kit::set_program(kit::ProgramInfo{});
    testsupport::install_night_look(vondrel::NIGHT_QSS());
}

inline std::unique_ptr<QWidget> vondrel_settings() {
    vondrel_look();
    static const vondrel::Settings cfg = vondrel::default_config();
    return std::unique_ptr<QWidget>(new vondrel::SettingsDialog(nullptr, cfg));
}

// Shows the window and makes it the active one, so its fields take the keyboard focus.
inline void show_active(QWidget* w) {
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

}  // namespace wmtest
