#pragma once
// The outside addresses vondrel talks to. Each has a default fixed at build time; tests and test
// builds point them elsewhere (a server on 127.0.0.1).

#include <QString>

namespace vondrel {

struct Endpoints {
    QString forecast;  // the forecast service, requests go to <forecast>/v1/forecast
    QString ipgeo_1;   // IP geolocation answering "/" with a success flag
    QString ipgeo_2;   // IP geolocation answering "/json/" with latitude and longitude
    QString ipgeo_3;   // IP geolocation answering "/json" with "loc"
    QString maker;     // the maker's web page (about dialog)
};

Endpoints default_endpoints();

// The addresses in use: the defaults until set_endpoints replaces them.
const Endpoints& endpoints();
void set_endpoints(const Endpoints& e);

}  // namespace vondrel
