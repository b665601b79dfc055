// The child of the kill test: saves generation after generation of the four files under the folder
// it is given, starting at the generation it is given, until it is killed. With --named first, every
// save writes through a named temporary file, as on a file system without unnamed ones. Says "saving" once it
// has started, then "<" before and ">" after every single save, written straight to the pipe so the
// parent can tell whether a kill came in the middle of one. Gives up by itself after a minute so it
// never outlives a test that went away.
//
// Given a file-size limit as a third argument, it saves each file once under that limit instead and
// says "<index> saved" or "<index> failed" for each.

#include "saved_files.h"

#include "io/atomic_file.h"
#include "support/file_limits.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--named") == 0) {
        kit::io::allow_unnamed_temporaries(false);
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s [--named] <folder> <first generation> [<file size limit>]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    qint64 generation = std::strtoll(argv[2], nullptr, 10);
    if (argc == 4) {
        if (!testsupport::limit_file_size(rlim_t(std::strtoull(argv[3], nullptr, 10)))) return 2;
        for (std::size_t i = 0; i < hardening::SAVED_FILES.size(); ++i) {
            std::printf("%zu %s\n", i, hardening::save_file(folder, i, generation) ? "saved" : "failed");
        }
        return 0;
    }
    std::fputs("saving\n", stdout);
    std::fflush(stdout);
    QElapsedTimer alive;
    alive.start();
    for (; alive.elapsed() < 60000; ++generation) {
        for (std::size_t i = 0; i < hardening::SAVED_FILES.size(); ++i) {
            if (::write(STDOUT_FILENO, "<", 1) != 1) return 1;
            if (!hardening::save_file(folder, i, generation)) {
                std::fprintf(stderr, "save failed at generation %lld\n", static_cast<long long>(generation));
                return 1;
            }
            if (::write(STDOUT_FILENO, ">", 1) != 1) return 1;
        }
    }
    return 0;
}
