#pragma once
// The 500 rule: the longest untracked exposure before stars trail, and the sensor table.

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace brenholt {

// Sensor sizes in list order (the first is the initial selection) with their crop factors.
const std::vector<std::pair<QString, double>>& SENSOR_OPTIONS();

// The crop factor of a list text, or nothing when the text is not in the table.
std::optional<double> crop_factor(const QString& sensor_text);

// 500 / (crop * focal), the product formed first.
double max_exposure_seconds(double crop, double focal);

// The result line shows a limit below this whole, with at most 7 digits before the point (after
// rounding to one decimal too); a longer one comes only from a focal length no lens has.
inline constexpr double MAX_SHOWN_SECONDS = 9999999.95;

// What the result line shows for a crop factor and the typed focal length: the error text for a
// length that is not a finite number above 0, or whose limit the line cannot show.
struct ResultText {
    QString text;
    bool error = false;
};
ResultText exposure_result(double crop, QStringView focal_text);

}  // namespace brenholt
