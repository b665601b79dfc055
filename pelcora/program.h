#pragma once
// What the planner hands to the kit launcher, and the program folder its icon lookup starts from.

#include "widgets/program.h"

#include <QString>

namespace pelcora {

kit::ProgramInfo program_info();

// The folder that holds the running executable, absolute, with symbolic links resolved.
QString _app_dir();

}  // namespace pelcora
