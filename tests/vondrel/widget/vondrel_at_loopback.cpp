// The real vondrel for tests that start the program itself with settings that would ask the outside
// services: its addresses are on 127.0.0.1, where nothing answers, and the desktop's location
// service is not asked. Nothing else differs from the installed program.

#include "conditions/endpoints.h"
#include "conditions/failure.h"
#include "conditions/location_worker.h"
#include "window/launcher.h"

int main(int argc, char** argv) {
    vondrel::Endpoints e = vondrel::default_endpoints();
    e.forecast = e.ipgeo_1 = e.ipgeo_2 = e.ipgeo_3 = QStringLiteral("http://127.0.0.1:9");
    vondrel::set_endpoints(e);
    vondrel::LocationWorker::set_platform_source(
        []() -> vondrel::Coordinates { throw vondrel::Failure(QStringLiteral("no service")); });
    return vondrel::main(argc, argv);
}
