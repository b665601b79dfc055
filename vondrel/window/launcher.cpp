#include "launcher.h"

#include "identity.h"
#include "style_sheet.h"
#include "vondrel_window.h"

#include "platform/platform.h"
#include "platform/window_frames.h"
#include "widgets/palette.h"
#include "widgets/program.h"

#include <QApplication>
#include <QIcon>

namespace vondrel {

int main(int argc, char** argv) {
    set_windows_appusermodelid();
    kit::platform::settle_home();
    kit::platform::prefer_movable_windows();
    QApplication app(argc, argv);
    kit::platform::follow_window_frames();
    QApplication::setApplicationName(QString::fromLatin1(APP_NAME));
    QApplication::setApplicationVersion(QString::fromLatin1(VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    kit::ProgramInfo info;
    info.tool_name = QString::fromLatin1(APP_NAME);
    info.version = QString::fromLatin1(VERSION);
    info.title_text = QStringLiteral("VONDREL");
    info.icon_file = QString::fromLatin1(ICON_FILE);
    info.stylesheet = NIGHT_QSS();
    info.app_dir = [] { return _app_dir(); };
    kit::set_program(info);

    QApplication::setStyle(new kit::NVProxyStyle(QStringLiteral("Fusion")));
    QApplication::setPalette(kit::night_palette());
    app.setStyleSheet(NIGHT_QSS());
    const QString icon_path = resource_icon_path();
    if (!icon_path.isEmpty()) QApplication::setWindowIcon(icon_from_file(icon_path));
    Vondrel window;
    window.show();
    return app.exec();
}

}  // namespace vondrel
