#include "autostart.h"

#include "identity.h"

#include "io/atomic_file.h"
#include "platform/application_id.h"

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

namespace {

// The running executable as the system reports it, else as the process recorded it at start.
QString running_program() {
    if (auto p = _running_exe()) return *p;
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

// Whether the command on the PATH is `exe` (an installed program), so that an entry can start it by
// name: a build folder's program, or one beside another install, must be started by its path.
bool is_the_command(const QString& exe) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(APP_NAME));
    if (found.isEmpty() || exe.isEmpty()) return false;
    const QString target = QFileInfo(exe).canonicalFilePath();
    return !target.isEmpty() && QFileInfo(found).canonicalFilePath() == target;
}

}  // namespace

QString autostart_cmd(const QString& exe) {
    return is_the_command(exe) ? QString::fromLatin1(APP_NAME) : exec_quote(exe);
}

QString autostart_icon(const QString& exe) {
    if (is_the_command(exe)) return kit::application_id(QString::fromLatin1(APP_NAME), QString::fromLatin1(VERSION));
    const QString real = exe.isEmpty() ? QString() : QFileInfo(exe).canonicalFilePath();
    if (real.isEmpty()) return {};
    const QFileInfo icon(QFileInfo(real).absolutePath() + QStringLiteral("/_internal/.assets/") +
                         QString::fromLatin1(ICON_FILE));
    return icon.isFile() ? icon.absoluteFilePath() : QString();
}

QString get_autostart_cmd() { return autostart_cmd(running_program()); }

QString get_autostart_icon() { return autostart_icon(running_program()); }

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

QString exec_program(const QString& target_cmd) {
    if (!target_cmd.startsWith('"')) return target_cmd.section(' ', 0, 0);
    QString out;
    for (qsizetype i = 1; i < target_cmd.size(); ++i) {
        const QChar c = target_cmd.at(i);
        if (c == '"') break;
        if ((c == '\\' || c == '%') && i + 1 < target_cmd.size()) ++i;
        out += target_cmd.at(i);
    }
    return out;
}

QByteArray autostart_entry_text(const QString& app_name, const QString& target_cmd, const QString& icon) {
    // TryExec names the same program as Exec, so that once the program is removed the session no
    // longer tries to start it at login.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + value_escape(app_name) +
                   QStringLiteral("\nTryExec=") + value_escape(exec_program(target_cmd)) +
                   QStringLiteral("\nExec=") + value_escape(target_cmd) + QLatin1Char('\n');
    if (!icon.isEmpty()) text += QStringLiteral("Icon=") + value_escape(icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

kit::Result<> set_autostart(bool enabled, const QString& app_name, const QString& target_cmd, const QString& icon) {
    const QString folder = autostart_folder();
    const QString path = folder + '/' + app_name + QStringLiteral(".desktop");
    if (enabled) {
        if (!QDir().mkpath(folder)) return kit::Error{QStringLiteral("Cannot create folder %1").arg(folder)};
        // The entry is vondrel's own file: a link in its place (to the user's launcher, say) is
        // replaced by it, never written through.
        return kit::io::write_atomic_no_follow(path, autostart_entry_text(app_name, target_cmd, icon));
    }
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return {};
    QFile file(path);
    if (!file.remove()) return kit::Error{file.errorString()};
    return {};
}

}  // namespace vondrel
