// Preloaded into the saver for one test: every fsync and fdatasync fails with ENOSPC, as on a file
// system that takes its room only when the data goes to disk, and finds none then.

#include <cerrno>

extern "C" int fsync(int) {
    errno = ENOSPC;
    return -1;
}

extern "C" int fdatasync(int) {
    errno = ENOSPC;
    return -1;
}
