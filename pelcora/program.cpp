/*
 * Fills the kit::ProgramInfo the launcher starts from: texts from compile-time constants, the
 * stylesheet, the field variants, and two lambdas, one building a new MainWindow on each call, one
 * fetching the program folder only when called.
 */
#include "program.h"

#include "constants.h"
#include "look.h"
#include "main_window.h"

#include "platform/paths.h"

namespace pelcora {

QString _app_dir() { return kit::platform::program_folder(); }

kit::ProgramInfo program_info() {
    kit::ProgramInfo info;
    info.tool_name = QString::fromUtf8(TOOL_NAME);
    info.version = QString::fromUtf8(VERSION);
    info.title_text = QString::fromUtf8(TITLE_TEXT);
    info.icon_file = QString::fromUtf8(ICON_FILE);
    info.stylesheet = STYLESHEET;
    info.make_window = [] { return new MainWindow; };
    info.app_dir = [] { return _app_dir(); };
    info.line_edit = kit::LineEditVariant::PlainMenuIBeamOnMouse;
    info.combo = kit::ComboVariant::FocusGatedNoCursor;
    return info;
}

}  // namespace pelcora
