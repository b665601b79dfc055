/*
 * Runs the stored fetch on the worker thread and records either its reply or the exception's text;
 * exceptions not derived from std::exception give a fixed text.
 */
#include "forecast_worker.h"

#include <exception>
#include <utility>

namespace vondrel {

ForecastWorker::ForecastWorker(const QString& lat_, const QString& lon_, Fetch fetch)
    : QThread(nullptr), lat(lat_), lon(lon_), _fetch(std::move(fetch)) {}

void ForecastWorker::run() {
    try {
        reply = _fetch();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
}

}  // namespace vondrel
