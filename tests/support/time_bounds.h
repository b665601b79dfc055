#pragma once
// How long a test lets the program take where a user would sit and wait.

#include <QtGlobal>

namespace testsupport {

// Under the address sanitizer the same code runs several times slower (every access is checked,
// every allocation is padded). A bound that checks the cost stays in proportion to the input still
// catches a path whose cost grows with the square of it: that takes minutes, not seconds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 SANITIZER_SLOWDOWN = 10;
#else
inline constexpr qint64 SANITIZER_SLOWDOWN = 1;
#endif

// `ms` as a user feels it on an ordinary build, widened under the sanitizers.
constexpr qint64 wait_bound_ms(qint64 ms) { return ms * SANITIZER_SLOWDOWN; }

}  // namespace testsupport
