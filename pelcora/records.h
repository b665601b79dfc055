#pragma once
// An ordered list of (key, text) pairs: the gathered inputs, the shown results.

#include "exposure_model.h"
#include "json/json_text.h"

#include <QString>

#include <utility>
#include <vector>

namespace pelcora {

using Record = TextPairs;

// The key of the session notes in profiles and result files, after the inputs.
inline constexpr char NOTES_KEY[] = "Notes";

// The record as a JSON object of strings, in its order.
kit::json::Value record_object(const Record& record);

}  // namespace pelcora
