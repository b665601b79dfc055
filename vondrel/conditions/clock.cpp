/*
 * Holds an optional replacement clock in a function-local static that clock_now_utc consults
 * before the system clock; set_clock installs or clears it.
 */
#include "clock.h"

#include <QTimeZone>

namespace vondrel {

namespace {

std::function<QDateTime()>& replaced_clock() {
    static std::function<QDateTime()> clock;
    return clock;
}

}  // namespace

QDateTime clock_now_utc() {
    if (replaced_clock()) return replaced_clock()().toTimeZone(QTimeZone::utc());
    return QDateTime::currentDateTimeUtc();
}

void set_clock(std::function<QDateTime()> clock) { replaced_clock() = std::move(clock); }

}  // namespace vondrel
