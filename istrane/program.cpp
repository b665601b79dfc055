/*
 * Fills the kit's program description from the calculator's constants, and gives it factories for
 * the main window and the application directory.
 */
#include "program.h"

#include "constants.h"
#include "main_window.h"

namespace istrane {

kit::ProgramInfo program_info() {
    kit::ProgramInfo info;
    info.tool_name = QString::fromLatin1(TOOL_NAME);
    info.version = QString::fromLatin1(VERSION);
    // The title is decoded as UTF-8, unlike the Latin-1 constants around it, so it may hold
    // non-ASCII text.
    info.title_text = QString::fromUtf8(TITLE_TEXT);
    info.icon_file = QString::fromLatin1(ICON_FILE);
    info.stylesheet = STYLESHEET;
    info.make_window = [] { return new MainWindow; };
    info.app_dir = [] { return _app_dir(); };
    info.line_edit = kit::LineEditVariant::PlainMenu;
    return info;
}

}  // namespace istrane
