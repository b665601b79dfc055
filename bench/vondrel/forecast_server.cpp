// The forecast service of the measured vondrel: answers every request on 127.0.0.1:<port> at once
// with the recorded reply, until it is stopped by a signal or its stdin closes.

#include "support/vondrel/forecast_fixture.h"
#include "support/http_server.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_forecast_server PORT\n");
        return 2;
    }
    testsupport::HttpServer server({testsupport::HttpReply::json(FORECAST_REPLY)}, std::atoi(argv[1]));
    if (!server.isListening() || server.port() != std::atoi(argv[1])) {
        std::fprintf(stderr, "bench_forecast_server: cannot listen on 127.0.0.1:%s\n", argv[1]);
        return 1;
    }
    std::printf("listening on %s\n", server.url().toUtf8().constData());
    std::fflush(stdout);
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
