/*
 * Keeps the endpoints in use in a function-local static, set from the build-time defaults on first
 * use; set_endpoints overwrites it in place.
 */
#include "endpoints.h"

namespace vondrel {

namespace {
Endpoints& current() {
    static Endpoints e = default_endpoints();
    return e;
}
}  // namespace

Endpoints default_endpoints() {
    return Endpoints{QStringLiteral(QUORVEL_FORECAST_URL), QStringLiteral(QUORVEL_IPGEO_URL_1),
                     QStringLiteral(QUORVEL_IPGEO_URL_2), QStringLiteral(QUORVEL_IPGEO_URL_3),
                     QStringLiteral(QUORVEL_MAKER_URL)};
}

const Endpoints& endpoints() { return current(); }

void set_endpoints(const Endpoints& e) { current() = e; }

}  // namespace vondrel
