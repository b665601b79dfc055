#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace kit::platform {

std::optional<QString> running_executable() {
    std::vector<char> buf(32768);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::nullopt;
    return QString::fromLocal8Bit(buf.data(), qsizetype(n));
}

QString program_folder() {
    QString exe = running_executable().value_or(QString());
    if (exe.isEmpty() && QCoreApplication::instance()) exe = QCoreApplication::applicationFilePath();
    if (exe.isEmpty()) return QDir::currentPath();
    const QFileInfo info(exe);
    QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty()) resolved = QDir::cleanPath(info.absoluteFilePath());
    return QFileInfo(resolved).absolutePath();
}

void settle_home() {
    if (!qEnvironmentVariableIsEmpty("HOME")) return;
    const passwd* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_dir || !*entry->pw_dir) return;
    qputenv("HOME", QByteArray(entry->pw_dir));
}

std::optional<QString> documents_folder() {
    settle_home();
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) return std::nullopt;
    QFileInfo info(docs);
    if (!info.isDir()) return std::nullopt;
    return info.absoluteFilePath();
}

QString home_folder() {
    settle_home();
    return QFileInfo(QDir::homePath()).absoluteFilePath();
}

QString data_root() {
    if (auto docs = documents_folder()) return *docs;
    return home_folder();
}

void prefer_movable_windows() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    if (session == "wayland" || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

}  // namespace kit::platform
