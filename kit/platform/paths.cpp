/*
 * Finds the running program's folder and the user's home and Documents folders on Linux, and picks
 * the windowing platform before Qt starts. settle_home fills an empty HOME from the password
 * database; home_folder and documents_folder call it first, so Qt's lookups see that home.
 */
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
    // readlink writes no terminating null; only the n bytes it reports are used, and -1 on failure
    // gives nothing.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::nullopt;
    return QString::fromLocal8Bit(buf.data(), qsizetype(n));
}

QString program_folder() {
    QString exe = running_executable().value_or(QString());
    if (exe.isEmpty() && QCoreApplication::instance()) exe = QCoreApplication::applicationFilePath();
    if (exe.isEmpty()) return QDir::currentPath();
    const QFileInfo info(exe);
    // Empty when the file no longer exists; the cleaned absolute path stands in then.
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

QString home_folder() {
    settle_home();
    return QFileInfo(QDir::homePath()).absoluteFilePath();
}

QString documents_folder(DocumentsFallback fallback) {
    settle_home();
    const QString named = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!named.isEmpty() && QFileInfo(named).isDir()) return QFileInfo(named).absoluteFilePath();
    const QString home = home_folder();
    if (fallback == DocumentsFallback::HomeDocumentsEntry) {
        const QString entry = QDir(home).filePath(QStringLiteral("Documents"));
        // exists() follows links and is false for a dangling one, so isSymLink keeps an unmounted
        // target's link.
        if (QFileInfo::exists(entry) || QFileInfo(entry).isSymLink()) return entry;
    }
    return home;
}

void prefer_movable_windows() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    if (session == "wayland" || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        // X11 is asked for only when an X display is set; otherwise Qt's own choice stands.
        if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

}  // namespace kit::platform
