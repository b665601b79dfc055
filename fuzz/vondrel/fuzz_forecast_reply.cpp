// A forecast reply as the refresh handles it, without the network: decoded, then made into the eight
// row texts. Every failure is a Failure with a text; a success fills every row.
//
// Input: an optional first line "<lat>\t<lon>\t<units>\t<location source>" standing for the
// settings (units read as JSON when it is JSON, else as text), then the reply body.

#include "conditions/failure.h"
#include "conditions/forecast.h"

#include <QTimeZone>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    vondrel::RowSettings s{QStringLiteral("52.52"), QStringLiteral("13.42"), QStringLiteral("IP"), "metric"};
    const qsizetype eol = body.indexOf('\n');
    if (eol >= 0) {
        const QList<QByteArray> fields = body.left(eol).split('\t');
        if (fields.size() > 0) s.lat = QString::fromUtf8(fields[0]).trimmed();
        if (fields.size() > 1) s.lon = QString::fromUtf8(fields[1]).trimmed();
        if (fields.size() > 2) {
            const kit::Result<kit::json::Value> units = kit::json::parse(fields[2]);
            s.units = units ? *units : kit::json::Value(fields[2].toStdString());
        }
        if (fields.size() > 3) s.last_loc_source = QString::fromUtf8(fields[3]).trimmed();
        body = body.mid(eol + 1);
    }
    const QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(20, 45), QTimeZone::utc())
                              .addSecs(qint64(size % 1000) * 9 * 3600);
    try {
        const vondrel::ConditionRows rows = vondrel::conditions_rows(vondrel::decode_reply(body), s, now);
        for (const QString* row : {&rows.time, &rows.loc, &rows.sky, &rows.dew, &rows.pres, &rows.wind, &rows.sun, &rows.moon}) {
            if (row->isEmpty()) std::abort();
        }
        if (rows.loc != s.lat + QStringLiteral(", ") + s.lon) std::abort();
    } catch (const vondrel::Failure& f) {
        if (vondrel::first_chars(f.text(), 80).isEmpty()) std::abort();
    }
    return 0;
}
