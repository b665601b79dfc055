#pragma once
// What the refresh benchmarks refresh from: the moment of the recorded reply and the stored
// coordinates, with metric or imperial units.

#include "conditions/forecast.h"
#include "conditions/settings_file.h"

#include <QDateTime>

namespace benchfixture {

inline const QDateTime NOW_UTC = QDateTime(QDate(2026, 12, 15), QTime(20, 45), Qt::UTC);

// Consecutive refreshes in turn metric and imperial change every row (a label given its current
// text again does nothing).
inline vondrel::RowSettings stored_coordinates(bool imperial) {
    vondrel::Settings cfg = vondrel::default_config();
    cfg["units"] = imperial ? "imperial" : "metric";
    cfg["latitude"] = "52.52";
    cfg["longitude"] = "13.42";
    cfg["auto_location"] = false;
    cfg["last_loc_source"] = "manual";
    return vondrel::row_settings(cfg);
}

}  // namespace benchfixture
