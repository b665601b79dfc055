/*
 * Returns the TABLE_ROWS constant from tables.h as a plain int.
 */
#include "tables.h"

int table_rows() { return TABLE_ROWS; }
