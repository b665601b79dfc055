#pragma once
// The program's identity constants and the start-up functions that find the running executable,
// its folder and its icon file. No widget code: reading the icon is the launcher's.

#include "version.h"

#include <QString>

#include <optional>

namespace vondrel {

inline constexpr const char* VERSION = kit::SUITE_VERSION;
inline constexpr const char* APP_NAME = "vondrel";
inline constexpr const char* CONFIG_NAME = "vondrel_config.json";
inline constexpr const char* ICON_FILE = "vondrel.ico";
inline constexpr const char* DATA_DIRNAME = "Quorvel";

// Full path of the running executable as the system reports it, or none.
std::optional<QString> _running_exe();
// Folder of the running executable (absolute, links resolved).
QString _app_dir();
// <app dir>/_internal/.assets/vondrel.ico when that is a regular file, else the empty text.
QString resource_icon_path();

}  // namespace vondrel
