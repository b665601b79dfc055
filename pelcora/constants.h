#pragma once
// The planner's identity and the name of its data folder.

#include "version.h"

namespace pelcora {

inline constexpr const char* TOOL_NAME = "pelcora";
inline constexpr const char* VERSION = kit::SUITE_VERSION;
inline constexpr const char* TITLE_TEXT = "Quorvel \u2014 Pelcora";
inline constexpr const char* ICON_FILE = "pelcora.ico";
inline constexpr const char* DATA_DIRNAME = "Quorvel";

}  // namespace pelcora
