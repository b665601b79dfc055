#include "launcher.h"

#include "identity.h"
#include "style_sheet.h"
#include "vondrel_window.h"

#include "widgets/program.h"

namespace vondrel {

int main(int argc, char** argv) {
    kit::ProgramInfo info;
    info.tool_name = QString::fromLatin1(APP_NAME);
    info.version = QString::fromLatin1(VERSION);
    info.title_text = QStringLiteral("VONDREL");
    info.icon_file = QString::fromLatin1(ICON_FILE);
    info.stylesheet = NIGHT_QSS();
    info.app_dir = [] { return _app_dir(); };
    // The tray icon shows the same icon: read the file once for both.
    info.app_icon = [] {
        const QString path = resource_icon_path();
        return path.isEmpty() ? QIcon() : icon_from_file(path);
    };
    // Hidden to the tray the widget has no window shown and must keep running.
    info.quit_on_last_window_closed = false;
    info.make_window = [] { return new Vondrel; };
    return kit::main(argc, argv, info);
}

}  // namespace vondrel
