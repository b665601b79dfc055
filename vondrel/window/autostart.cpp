/*
 * Writes or removes the desktop entry that starts the widget at login, in the autostart folder
 * under the user's generic config location. get_autostart_cmd quotes the running program's path
 * for the entry's Exec line, autostart_entry_text builds the entry text, and set_autostart writes
 * that text atomically or deletes the file.
 */
#include "autostart.h"

#include "identity.h"

#include "io/atomic_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vondrel {

QString autostart_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString exec_quote(const QString& argument) {
    QString out = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + '"';
}

QString get_autostart_cmd() {
    QString exe;
    // With neither _running_exe's path nor a running application, the command is the empty path
    // quoted as "".
    if (auto p = _running_exe()) exe = *p;
    else if (QCoreApplication::instance()) exe = QCoreApplication::applicationFilePath();
    return exec_quote(exe);
}

namespace {
// The escapes of a Desktop Entry string value.
QString value_escape(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == '\\') out += QStringLiteral("\\\\");
        else if (c == '\n') out += QStringLiteral("\\n");
        else if (c == '\r') out += QStringLiteral("\\r");
        else if (c == '\t') out += QStringLiteral("\\t");
        else out += c;
    }
    return out;
}
}  // namespace

QByteArray autostart_entry_text(const QString& app_name, const QString& target_cmd) {
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + value_escape(app_name) +
                   QStringLiteral("\nExec=") + value_escape(target_cmd) +
                   QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

kit::Result<> set_autostart(bool enabled, const QString& app_name, const QString& target_cmd) {
    const QString folder = autostart_folder();
    // app_name goes into the file name as it stands.
    const QString path = folder + '/' + app_name + QStringLiteral(".desktop");
    if (enabled) {
        if (!QDir().mkpath(folder)) return kit::Error{QStringLiteral("Cannot create folder %1").arg(folder)};
        return kit::io::write_atomic(path, autostart_entry_text(app_name, target_cmd));
    }
    QFileInfo info(path);
    // Nothing at the path, not even a link that points nowhere, means autostart is already off,
    // which counts as success. A dangling link is removed like a file.
    if (!info.exists() && !info.isSymLink()) return {};
    QFile file(path);
    if (!file.remove()) return kit::Error{file.errorString()};
    return {};
}

}  // namespace vondrel
