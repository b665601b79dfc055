#pragma once
// The night-vision kit: everything the four programs share.

#include "io/atomic_file.h"
#include "json/json_text.h"
#include "platform/platform.h"
#include "platform/window_frames.h"
#include "text/floor_math.h"
#include "text/number_text.h"
#include "widgets/colours.h"
#include "widgets/combo_box.h"
#include "widgets/fitted_label.h"
#include "widgets/line_edit.h"
#include "widgets/main_window_shell.h"
#include "widgets/palette.h"
#include "widgets/program.h"
#include "widgets/program_look.h"
#include "widgets/style_sheet.h"
#include "widgets/title_bar.h"
