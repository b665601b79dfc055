#pragma once
// The planner's form as it first opens, gathered: the inputs of the model's reference run, shared by
// the model's and the window's tests, the benchmark and the profile fuzzer.

#include "form_fields.h"

namespace testfixture {

inline pelcora::TextPairs initial_form() { return pelcora::form_defaults(); }

}  // namespace testfixture
