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

// What the result line shows for a crop factor and the typed focal length.
struct ResultText {
    QString text;
    bool error = false;
};
ResultText exposure_result(double crop, QStringView focal_text);

}  // namespace brenholt
