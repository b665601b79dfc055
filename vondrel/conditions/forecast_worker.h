#pragma once
// One forecast request away from the GUI thread. The worker keeps what came back (the decoded reply
// or the failure's text); the window reads it on the GUI thread once the thread's `finished` has
// reached it, and makes the rows there.

#include "settings_values.h"

#include <QString>
#include <QThread>

#include <functional>
#include <optional>

namespace vondrel {

class ForecastWorker : public QThread {
    Q_OBJECT
public:
    // The blocking request: gives the decoded reply or throws. Runs on the worker thread, so it
    // must hold copies of everything it uses.
    using Fetch = std::function<kit::json::Value()>;

    ForecastWorker(const QString& lat, const QString& lon, Fetch fetch);

    // The coordinate texts the request was made for.
    const QString lat;
    const QString lon;

    // Written by the worker thread; read only after the thread has finished.
    std::optional<kit::json::Value> reply;
    QString error;

protected:
    void run() override;

private:
    Fetch _fetch;
};

}  // namespace vondrel
