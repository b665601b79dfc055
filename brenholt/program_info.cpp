/*
 * Fills brenholt's kit::ProgramInfo: header names and icon, the kit style sheet, a factory
 * creating MainWindow, and the kit's line-edit and combo variants.
 */
#include "program_info.h"

#include "main_window.h"
#include "widgets/style_sheet.h"

namespace brenholt {

kit::ProgramInfo program_info() {
    kit::ProgramInfo info;
    info.tool_name = TOOL_NAME;
    info.version = VERSION;
    info.title_text = TITLE_TEXT;
    info.icon_file = ICON_FILE;
    info.stylesheet = kit::kit_stylesheet();
    info.make_window = [] { return new MainWindow; };
    info.line_edit = kit::LineEditVariant::Kit;
    info.combo = kit::ComboVariant::Kit;
    return info;
}

}  // namespace brenholt
