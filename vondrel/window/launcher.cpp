#include "launcher.h"

#include "style_sheet.h"
#include "vondrel_window.h"

#include "conditions/identity.h"
#include "conditions/settings_file.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/single_instance.h"
#include "widgets/program.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QLoggingCategory>
#include <QTimer>

namespace vondrel {

namespace {

// What a later start is told and does; off unless asked for with
// QT_LOGGING_RULES="vondrel.instance.info=true".
Q_LOGGING_CATEGORY(instance_log, "vondrel.instance", QtWarningMsg)

// A later start waits this long for the running widget to answer, so that it is gone within a
// second of its start.
constexpr int FORWARD_WAIT_MS = 600;

}  // namespace

void set_windows_appusermodelid() {
    kit::platform::set_application_id(kit::application_id(QString::fromLatin1(APP_NAME), QString::fromLatin1(VERSION)));
}

QIcon icon_from_file(const QString& path) {
    static QHash<QString, QIcon> read;
    auto it = read.find(path);
    if (it == read.end()) it = read.insert(path, QIcon(path));
    return *it;
}

QString instance_name() {
    // One widget for each settings folder, which for a user is one: a test's or a second home's
    // widget runs beside the user's own.
    const QString folder = QDir::cleanPath(data_folder());
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QString::fromLatin1(APP_NAME) + '-' + QString::fromLatin1(hash);
}

int main(int argc, char** argv) {
    kit::platform::settle_home();
    // Asked before anything is built or written: a later start only brings the running widget
    // forward, and ends.
    kit::platform::SingleInstance instance(instance_name());
    if (instance.role() == kit::platform::SingleInstance::Role::Other) {
        const bool answered = instance.ask_first_forward(FORWARD_WAIT_MS);
        qCInfo(instance_log, "already running: %s", answered ? "brought forward" : "no answer");
        return answered ? 0 : 1;
    }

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
    info.make_window = [&instance] {
        auto* w = new Vondrel;
        QObject::connect(&instance, &kit::platform::SingleInstance::forward_requested, w, [w] {
            qCInfo(instance_log, "a later start: brought forward");
            w->show_from_tray();
        });
        instance.listen();
        QTimer::singleShot(0, w, [] { qCInfo(instance_log, "answering later starts"); });
        return w;
    };
    return kit::main(argc, argv, info);
}

}  // namespace vondrel
