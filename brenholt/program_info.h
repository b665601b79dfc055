#pragma once
// What brenholt hands to the kit.

#include "version.h"
#include "widgets/program.h"

namespace brenholt {

inline const QString TOOL_NAME = QStringLiteral("brenholt");
inline const QString VERSION = QString::fromLatin1(kit::SUITE_VERSION);
inline const QString TITLE_TEXT = QStringLiteral("Quorvel \u2014 Brenholt");
inline const QString ICON_FILE = QStringLiteral("brenholt.ico");

// Names, style sheet, main window and the kit widget variants of brenholt.
kit::ProgramInfo program_info();

}  // namespace brenholt
