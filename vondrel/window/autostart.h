#pragma once
// Starting with the desktop session: an XDG autostart entry $XDG_CONFIG_HOME/autostart/<name>.desktop
// (default ~/.config/autostart) that runs the quoted executable. No widget code.

#include "io/result.h"

#include <QString>

namespace vondrel {

// The folder of the autostart entries.
QString autostart_folder();

// One Exec argument quoted by the Desktop Entry rules: in double quotes, with " ` $ and \ escaped
// by a backslash and % doubled.
QString exec_quote(const QString& argument);

// The command of the entry: the running executable, quoted.
QString get_autostart_cmd();

// The whole text of the entry that runs `target_cmd`.
QByteArray autostart_entry_text(const QString& app_name, const QString& target_cmd);

// Creates (enabled) or removes (disabled) <folder>/<app_name>.desktop. A missing entry is removed
// successfully. Fails with the file operation's error text.
kit::Result<> set_autostart(bool enabled, const QString& app_name, const QString& target_cmd);

}  // namespace vondrel
