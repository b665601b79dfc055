#pragma once
// A new header without widget code.

inline constexpr int TABLE_ROWS = 3;
