#pragma once
// The night-vision kit: everything the four programs share.

#include "io/atomic_file.h"
#include "json/json_text.h"
#include "platform/platform.h"
#include "text/floor_math.h"
#include "text/number_text.h"
