#pragma once
// How long a test lets the program take where a user would sit and wait.
//
// Two kinds of bound, so that a busy test machine fails none of them:
// - what the program computes (a large file read, a long text laid out) is bounded by the processor
//   time of the thread that does it (CpuTimer): that stays the same however many other processes
//   want the machine's cores;
// - what the program waits for (a time-out, a slow server, a second process) is bounded by the wall
//   clock, with a margin of whole seconds below the wait the fault would cause (a hang, the server's
//   whole delay), never a fraction of a second above what the program takes.

#include <QtGlobal>

#include <ctime>

#include <sys/resource.h>

namespace testsupport {

// Under the address sanitizer the same code runs several times slower (every access is checked,
// every allocation is padded). A bound that checks the cost stays in proportion to the input still
// catches a path whose cost grows with the square of it: that takes minutes, not seconds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 SANITIZER_SLOWDOWN = 10;
#else
inline constexpr qint64 SANITIZER_SLOWDOWN = 1;
#endif

// `ms` as a user feels it on an ordinary build, widened under the sanitizers.
constexpr qint64 wait_bound_ms(qint64 ms) { return ms * SANITIZER_SLOWDOWN; }

// The processor time the calling thread has taken, in ms.
inline qint64 thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The processor time of every child process that has ended and been waited for, in ms: what a
// started program took of the machine itself, however long it waited for its turn.
inline qint64 children_cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (qint64(u.ru_utime.tv_sec) + qint64(u.ru_stime.tv_sec)) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// The processor time of the calling thread since start() (or since it was made), in ms: what the
// work would make the user wait on a machine that runs nothing else.
class CpuTimer {
public:
    CpuTimer() : start_(thread_cpu_ms()) {}
    void start() { start_ = thread_cpu_ms(); }
    qint64 elapsed() const { return thread_cpu_ms() - start_; }

private:
    qint64 start_;
};

}  // namespace testsupport
