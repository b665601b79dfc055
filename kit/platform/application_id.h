#pragma once
// The id a program is known by to the desktop: its window-to-launcher match, its launcher's file
// name and its themed icon's name.

#include <QString>

namespace kit {

// "pelnor." + tool name + "." + version with every "." replaced by "_".
inline QString application_id(const QString& tool_name, const QString& version) {
    QString v = version;
    v.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("pelnor.") + tool_name + QLatin1Char('.') + v;
}

}  // namespace kit
