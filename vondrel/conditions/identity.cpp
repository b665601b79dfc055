/*
 * Asks the platform layer for the running executable, with an empty path counting as none, and
 * gives the icon path under the program folder only when that regular file exists.
 */
#include "identity.h"

#include "platform/paths.h"

#include <QFileInfo>

namespace vondrel {

std::optional<QString> _running_exe() {
    auto exe = kit::platform::running_executable();
    if (!exe || exe->isEmpty()) return std::nullopt;
    return exe;
}

QString _app_dir() { return kit::platform::program_folder(); }

QString resource_icon_path() {
    const QString p = _app_dir() + QStringLiteral("/_internal/.assets/") + QString::fromLatin1(ICON_FILE);
    QFileInfo info(p);
    return (info.exists() && info.isFile()) ? p : QString();
}

}  // namespace vondrel
