#pragma once
// The widget's clock: what "now" is for the rows worked out on this computer (the time at the site,
// the sun and the moon) and for the midnight they turn at. The tests set a clock of their own.

#include <QDateTime>

#include <functional>

namespace vondrel {

// The current instant in UTC.
QDateTime clock_now_utc();

// Replaces the system's clock (an empty function: the system's again).
void set_clock(std::function<QDateTime()> clock);

}  // namespace vondrel
