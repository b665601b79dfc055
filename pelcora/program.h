#pragma once
// What the planner hands to the kit launcher.

#include "widgets/program.h"

namespace pelcora {

kit::ProgramInfo program_info();

}  // namespace pelcora
