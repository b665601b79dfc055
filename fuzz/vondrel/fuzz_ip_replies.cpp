// Any reply body goes through each of the three IP-geolocation readers: a position within range or
// a Failure with a text, nothing else.

#include "conditions/failure.h"
#include "conditions/location_worker.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString host = QStringLiteral("ip.example");
    for (auto reader : {&vondrel::read_flagged_json_reply, &vondrel::read_plain_json_reply, &vondrel::read_loc_pair_reply}) {
        try {
            const vondrel::Coordinates c = reader(body, host);
            if (!std::isfinite(c.latitude) || !std::isfinite(c.longitude) || std::fabs(c.latitude) > 90 ||
                std::fabs(c.longitude) > 180)
                std::abort();
        } catch (const vondrel::Failure& f) {
            if (f.text().isEmpty()) std::abort();
        }
    }
    return 0;
}
