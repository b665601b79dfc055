/*
 * Defines window_rows, which returns the fixed count of one.
 */
#include "window.h"

int window_rows() { return 1; }
