#include "exposure.h"

#include "text/number_text.h"

#include <cmath>

namespace brenholt {

const std::vector<std::pair<QString, double>>& SENSOR_OPTIONS() {
    static const std::vector<std::pair<QString, double>> options = {
        {QStringLiteral("Full Frame (1.0)"), 1.0},
        {QStringLiteral("APS-C (Canon 1.6)"), 1.6},
        {QStringLiteral("APS-C (Nikon/Sony/Fujifilm/Pentax 1.5)"), 1.5},
        {QStringLiteral("APS-H (1.3)"), 1.3},
        {QStringLiteral("Micro Four Thirds (2.0)"), 2.0},
        {QStringLiteral("Four Thirds (2.0)"), 2.0},
        {QStringLiteral("1-inch (2.7)"), 2.7},
        {QStringLiteral("Pentax Q (5.6)"), 5.6},
    };
    return options;
}

std::optional<double> crop_factor(const QString& sensor_text) {
    for (const auto& [text, crop] : SENSOR_OPTIONS())
        if (text == sensor_text) return crop;
    return std::nullopt;
}

double max_exposure_seconds(double crop, double focal) {
    const double product = crop * focal;
    return 500.0 / product;
}

ResultText exposure_result(double crop, QStringView focal_text) {
    const ResultText refused{QStringLiteral("Enter a focal length greater than 0."), true};
    const std::optional<double> focal = kit::text::parse_number(focal_text);
    // NaN fails the comparison as well; an infinite length is no lens.
    if (!focal || !(*focal > 0.0) || !std::isfinite(*focal)) return refused;
    // A length so short that its limit is infinite, or longer than the line shows whole, is no lens either.
    const double seconds = max_exposure_seconds(crop, *focal);
    if (!(seconds < MAX_SHOWN_SECONDS)) return refused;
    return {QStringLiteral("Max Exposure: ") + kit::text::qfixed(seconds, 1) + QStringLiteral(" sec."), false};
}

}  // namespace brenholt
