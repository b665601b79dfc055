#pragma once
// The refresh period from the settings.

#include "json/json_text.h"

namespace vondrel {

// refresh_minutes (a false-like value: 5; otherwise its integer value, a text without one: 5),
// kept within 1..60, in milliseconds.
int refresh_interval_ms(const kit::json::Value& refresh_minutes);

}  // namespace vondrel
