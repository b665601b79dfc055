#pragma once
// Starting with the desktop session: an XDG autostart entry $XDG_CONFIG_HOME/autostart/<name>.desktop
// (default ~/.config/autostart) that runs the program and shows its icon. An installed program (its
// command on the PATH is the running executable) is started by its command, as its launcher does,
// with the launcher's themed icon; any other (a build folder's) by the quoted path of the running
// executable, with the icon file beside it. No widget code.

#include "io/result.h"

#include <QString>

namespace vondrel {

// The folder of the autostart entries.
QString autostart_folder();

// One Exec argument quoted by the Desktop Entry rules: in double quotes, with " ` $ and \ escaped
// by a backslash and % doubled.
QString exec_quote(const QString& argument);

// The command of the entry that starts the executable `exe`: "vondrel" when the command of that
// name on the PATH is `exe`, else `exe` quoted.
QString autostart_cmd(const QString& exe);
// The icon of that entry: the launcher's themed icon when the command on the PATH is `exe`, else
// the icon file in `exe`'s folder (_internal/.assets/vondrel.ico), or none when it has none.
QString autostart_icon(const QString& exe);

// Both for the running executable.
QString get_autostart_cmd();
QString get_autostart_icon();

// The program an Exec value starts: its first argument with the quoting of exec_quote undone.
QString exec_program(const QString& target_cmd);

// The whole text of the entry that runs `target_cmd` and shows `icon` (no Icon line when empty);
// its TryExec names the program of `target_cmd`.
QByteArray autostart_entry_text(const QString& app_name, const QString& target_cmd, const QString& icon = {});

// Creates (enabled) or removes (disabled) <folder>/<app_name>.desktop. The entry is always a file of
// its own: a link in its place is replaced (enabled) or removed (disabled), never written through,
// so the launcher it points to stays as it was. A missing entry is removed successfully. Fails with
// the file operation's error text.
kit::Result<> set_autostart(bool enabled, const QString& app_name, const QString& target_cmd,
                            const QString& icon = {});

}  // namespace vondrel
