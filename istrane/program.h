#pragma once
// What the calculator hands to the kit launcher.

#include "widgets/program.h"

namespace istrane {

kit::ProgramInfo program_info();

}  // namespace istrane
