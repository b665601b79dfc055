#pragma once
// What a program hands to the kit: its names, its style sheet, its main window and the variants of
// the kit widgets it uses. The launcher records it process-wide, so every kit function reads the
// values of the program it is linked into; tests call set_program themselves.

#include "platform/application_id.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kit {

// How the kit line edit behaves in this program.
enum class LineEditVariant {
    Kit,          // own context menu with the red arrow (brenholt, vondrel)
    PlainMenu,    // Qt's standard context menu handling (istrane)
    PlainMenuIBeamOnMouse,  // Qt's menu, and the red I-beam set again after every press and move (pelcora)
};

// How the kit combo box treats the mouse wheel and its own cursor.
enum class ComboVariant {
    Kit,                 // wheel always ignored; red arrow on the combo itself
    FocusGatedNoCursor,  // wheel acts only with keyboard focus; no cursor of its own (pelcora)
};

struct ProgramInfo {
    QString tool_name;   // TOOL_NAME
    QString version;     // VERSION
    QString title_text;  // TITLE_TEXT
    QString icon_file;   // ICON_FILE
    QString stylesheet;  // STYLESHEET
    std::function<QWidget*()> make_window;  // MainWindow, constructed with no arguments
    std::function<QString()> app_dir;       // the program's own _app_dir; empty: the kit's
    std::function<QIcon()> app_icon;        // the program's own icon reader; empty: the kit's _app_icon
    // Off for a program that lives on in the tray with no window shown.
    bool quit_on_last_window_closed = true;
    LineEditVariant line_edit = LineEditVariant::Kit;
    ComboVariant combo = ComboVariant::Kit;
};

void set_program(const ProgramInfo& info);
const ProgramInfo& program();

// The launcher: application id, application object, name, version, style, palette, style sheet,
// icons, the main window, the event loop. Returns the loop's result.
int main(int argc, char** argv, const ProgramInfo& info);

void _set_windows_app_id();
bool _is_frozen();
std::optional<QString> _running_exe();
QString _app_dir();   // the kit's default: the folder of the running executable
QIcon _app_icon();    // <program's app dir>/_internal/.assets/<icon file>, or an empty icon

}  // namespace kit
