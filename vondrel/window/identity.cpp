#include "identity.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace vondrel {

void set_windows_appusermodelid() { kit::platform::set_application_id(QString::fromLatin1(APPUSERMODELID)); }

std::optional<QString> _running_exe() {
    auto exe = kit::platform::running_executable();
    if (!exe || exe->isEmpty()) return std::nullopt;
    return exe;
}

QString _app_dir() {
    QString path;
    if (auto exe = _running_exe()) path = *exe;
    else if (QCoreApplication::instance()) path = QCoreApplication::applicationFilePath();
    if (path.isEmpty()) return QDir::currentPath();
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    return QFileInfo(clean).path();
}

QString resource_icon_path() {
    const QString p = _app_dir() + QStringLiteral("/_internal/.assets/") + QString::fromLatin1(ICON_FILE);
    QFileInfo info(p);
    return (info.exists() && info.isFile()) ? p : QString();
}

QIcon icon_from_file(const QString& path) {
    static QHash<QString, QIcon> read;
    auto it = read.find(path);
    if (it == read.end()) it = read.insert(path, QIcon(path));
    return *it;
}

}  // namespace vondrel
