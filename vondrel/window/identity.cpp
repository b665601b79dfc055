/*
 * Works out the program's identity and files: the application id from its name and version, the
 * running executable, the program folder, the bundled icon's path and icons read from a path, each
 * cached by path in a table kept for the whole run.
 */
#include "identity.h"

#include "platform/paths.h"
#include "platform/platform.h"
#include "widgets/program.h"

#include <QFileInfo>
#include <QHash>

namespace vondrel {

void set_windows_appusermodelid() {
    kit::platform::set_application_id(kit::application_id(QString::fromLatin1(APP_NAME), QString::fromLatin1(VERSION)));
}

std::optional<QString> _running_exe() {
    auto exe = kit::platform::running_executable();
    // An empty path counts as no executable.
    if (!exe || exe->isEmpty()) return std::nullopt;
    return exe;
}

QString _app_dir() { return kit::platform::program_folder(); }

QString resource_icon_path() {
    const QString p = _app_dir() + QStringLiteral("/_internal/.assets/") + QString::fromLatin1(ICON_FILE);
    QFileInfo info(p);
    // A missing path, or a folder by that name, gives an empty string.
    return (info.exists() && info.isFile()) ? p : QString();
}

QIcon icon_from_file(const QString& path) {
    static QHash<QString, QIcon> read;
    auto it = read.find(path);
    if (it == read.end()) it = read.insert(path, QIcon(path));
    return *it;
}

}  // namespace vondrel
