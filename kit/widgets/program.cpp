/*
 * Records the process-wide ProgramInfo and launches a program from it. main stores the info first,
 * does the platform setup that comes before the application object, and then builds the
 * QApplication. It applies the look and the icon, shows the window that info.make_window builds,
 * and runs the event loop. The helpers read the stored info back through program(), so set_program
 * must run before they are called.
 */
#include "program.h"

#include "program_look.h"
#include "platform/platform.h"
#include "platform/window_frames.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

#include <memory>

namespace kit {

namespace {
// A function-local static, so the record exists on first use whatever the order of static
// initialisation; set_program overwrites it by assignment.
ProgramInfo& current_program() {
    static ProgramInfo info;
    return info;
}
}  // namespace

void set_program(const ProgramInfo& info) { current_program() = info; }
const ProgramInfo& program() { return current_program(); }

void _set_windows_app_id() {
    const ProgramInfo& info = program();
    platform::set_application_id(application_id(info.tool_name, info.version));
}

bool _is_frozen() { return true; }

std::optional<QString> _running_exe() { return platform::running_executable(); }

QString _app_dir() { return platform::program_folder(); }

QIcon _app_icon() {
    const ProgramInfo& info = program();
    // A program's own app_dir, when it gives one, replaces the executable's folder as the root of
    // the assets path.
    const QString dir = info.app_dir ? info.app_dir() : _app_dir();
    const QString path = dir + QStringLiteral("/_internal/.assets/") + info.icon_file;
    // Only a plain file: a FIFO in its place would hold up the start.
    if (QFileInfo(path).isFile()) return QIcon(path);
    return QIcon();
}

int main(int argc, char** argv, const ProgramInfo& info) {
    // Stored first, because _set_windows_app_id reads the info back through program().
    set_program(info);
    platform::settle_home();
    platform::prefer_movable_windows();
    _set_windows_app_id();

    QApplication app(argc, argv);
    platform::follow_window_frames();
    QApplication::setApplicationName(info.tool_name);
    QApplication::setApplicationVersion(info.version);
    QApplication::setQuitOnLastWindowClosed(info.quit_on_last_window_closed);
    apply_night_look(info.stylesheet);
    // Reading the icon file decodes every image in it: read it once for the application and the
    // window.
    const QIcon icon = info.app_icon ? info.app_icon() : _app_icon();
    QApplication::setWindowIcon(icon);

    // The window is owned here, and app is declared earlier, so the window is destroyed while the
    // application object still exists.
    std::unique_ptr<QWidget> window(info.make_window());
    window->setWindowIcon(icon);
    window->show();
    const int result = QApplication::exec();
    // The loop's result is taken first, then the window goes before app does.
    window.reset();
    return result;
}

}  // namespace kit
