// Starts one program on the X display in $DISPLAY and reports, from outside the program:
//
//   startup_ms   time from just before the process is spawned until the first frame of its window
//                has reached the screen: the window is mapped (the first MapNotify on the root
//                window whose _NET_WM_PID is the program's) and a screenshot of the screen area it
//                covers is no longer all background (the root's colour, taken before the start).
//                The probe listens for damage on the window and looks at the screen again after
//                each report, and every 2 ms once a report has come in (a window with an alpha
//                channel is composited onto the screen a moment after it is drawn).
//   peak_kb      the process's peak resident memory (VmHWM) after it has run --settle-ms more.
//   idle_cpu_ms  with --idle-s N: user + system CPU time of the process over N seconds, taken after
//                the settle time with the keyboard focus on the root window and the pointer in the
//                screen's far corner, so the program's window has no focus.
//   idle_wakeups with --idle-s N: how often the program's threads woke up over those N seconds
//                (their voluntary context switches, /proc/PID/task/*/status).
//
// Usage: startup_probe [--settle-ms N] [--idle-s N] [--timeout-s N] -- program [args...]
// Prints one key=value line per figure; exits non-zero when the program dies or shows nothing.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

extern char** environ;

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "startup_probe: %s\n", what.c_str());
    std::exit(1);
}

struct Display {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    int width = 0;
    int height = 0;
    uint8_t damage_event = 0;
};

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<uint32_t> window_pid(const Display& d, xcb_window_t w, xcb_atom_t pid_atom) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(d.c, xcb_get_property(d.c, 0, w, pid_atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || xcb_get_property_value_length(r.get()) < 4) return std::nullopt;
    return *static_cast<uint32_t*>(xcb_get_property_value(r.get()));
}

// The screen's pixels in a rectangle, 4 bytes each (depth 24 in the Z format).
Reply<xcb_get_image_reply_t> screen_image(const Display& d, int x, int y, int w, int h) {
    return Reply<xcb_get_image_reply_t>(xcb_get_image_reply(
        d.c, xcb_get_image(d.c, XCB_IMAGE_FORMAT_Z_PIXMAP, d.root, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), ~0u),
        nullptr));
}

uint32_t pixel_at(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

// Whether the screen area of `w` shows anything but `background`.
bool painted(const Display& d, xcb_window_t w, uint32_t background) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(d.c, xcb_get_geometry(d.c, w), nullptr));
    if (!g) return false;
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(d.c, xcb_translate_coordinates(d.c, w, d.root, 0, 0), nullptr));
    if (!t) return false;
    const int x0 = std::max(0, int(t->dst_x));
    const int y0 = std::max(0, int(t->dst_y));
    const int x1 = std::min(d.width, int(t->dst_x) + int(g->width));
    const int y1 = std::min(d.height, int(t->dst_y) + int(g->height));
    if (x1 <= x0 || y1 <= y0) return false;
    auto img = screen_image(d, x0, y0, x1 - x0, y1 - y0);
    if (!img) return false;
    const uint8_t* data = xcb_get_image_data(img.get());
    const int len = xcb_get_image_data_length(img.get());
    for (int i = 0; i + 3 < len; i += 4)
        if (pixel_at(data + i) != background) return true;
    return false;
}

// The next event, waiting at most `timeout_ms`; none on time-out.
Reply<xcb_generic_event_t> next_event(const Display& d, double timeout_ms) {
    if (xcb_generic_event_t* e = xcb_poll_for_event(d.c)) return Reply<xcb_generic_event_t>(e);
    if (xcb_connection_has_error(d.c)) fail("lost the X connection");
    pollfd pfd{xcb_get_file_descriptor(d.c), POLLIN, 0};
    ::poll(&pfd, 1, std::max(0, int(timeout_ms)));
    return Reply<xcb_generic_event_t>(xcb_poll_for_event(d.c));
}

void drain_for(const Display& d, double ms) {
    const double end = now_ms() + ms;
    for (double left = ms; left > 0; left = end - now_ms()) next_event(d, left);
}

void sync(const Display& d) { std::free(xcb_get_input_focus_reply(d.c, xcb_get_input_focus(d.c), nullptr)); }

// No keyboard focus for any program window, the pointer away in the far corner.
void take_focus_away(const Display& d) {
    xcb_warp_pointer(d.c, XCB_NONE, d.root, 0, 0, 0, 0, int16_t(d.width - 1), int16_t(d.height - 1));
    xcb_set_input_focus(d.c, XCB_INPUT_FOCUS_NONE, d.root, XCB_CURRENT_TIME);
    sync(d);
}

bool alive(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

// A number of a status file of /proc (a process's or one of its threads').
long status_value(const std::string& path, const char* key) {
    std::ifstream in(path);
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

long status_kb(pid_t pid, const char* key) { return status_value("/proc/" + std::to_string(pid) + "/status", key); }

// How often the threads of the process have gone to sleep (voluntary context switches, summed over
// the threads that run now): every wake-up ends in one.
long wakeups(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) fail("cannot read " + tasks);
    long sum = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const long n = status_value(tasks + "/" + e->d_name + "/status", "voluntary_ctxt_switches");
        if (n > 0) sum += n;
    }
    ::closedir(dir);
    return sum;
}

// User + system time of the whole process (all its threads), in milliseconds.
double cpu_ms(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close == std::string::npos) fail("cannot read /proc/<pid>/stat");
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    long long utime = 0;
    long long stime = 0;
    // Fields after the name start at field 3 (state); utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stoll(f);
        if (i == 15) stime = std::stoll(f);
    }
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    double settle_ms = 1000;
    double idle_s = 0;
    double timeout_s = 20;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string a = argv[first];
        if (a == "--") {
            ++first;
            break;
        }
        if (first + 1 >= argc) fail("missing value after " + a);
        if (a == "--settle-ms") settle_ms = std::atof(argv[++first]);
        else if (a == "--idle-s") idle_s = std::atof(argv[++first]);
        else if (a == "--timeout-s") timeout_s = std::atof(argv[++first]);
        else fail("unknown option " + a);
    }
    if (first >= argc) fail("usage: startup_probe [--settle-ms N] [--idle-s N] [--timeout-s N] -- program [args...]");

    Display d;
    int screen_number = 0;
    d.c = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(d.c)) fail("cannot open the display");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(d.c));
    for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
    d.root = it.data->root;
    d.width = it.data->width_in_pixels;
    d.height = it.data->height_in_pixels;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(d.c, &xcb_damage_id);
    if (!ext || !ext->present) fail("the display has no DAMAGE extension");
    d.damage_event = uint8_t(ext->first_event + XCB_DAMAGE_NOTIFY);
    std::free(xcb_damage_query_version_reply(d.c, xcb_damage_query_version(d.c, 1, 1), nullptr));
    const xcb_atom_t pid_atom = intern(d.c, "_NET_WM_PID");

    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(d.c, d.root, XCB_CW_EVENT_MASK, &mask);
    take_focus_away(d);
    auto corner = screen_image(d, 0, 0, 1, 1);
    if (!corner || xcb_get_image_data_length(corner.get()) < 4) fail("cannot read the screen");
    const uint32_t background = pixel_at(xcb_get_image_data(corner.get()));

    pid_t pid = 0;
    const double t0 = now_ms();
    if (posix_spawnp(&pid, argv[first], nullptr, nullptr, argv + first, environ) != 0) fail("cannot start the program");

    xcb_window_t window = 0;
    bool damaged = false;
    std::optional<double> shown_ms;
    const double deadline = t0 + timeout_s * 1000.0;
    while (!shown_ms) {
        const double left = deadline - now_ms();
        if (left <= 0) {
            stop(pid);
            fail("no painted window in time");
        }
        if (!alive(pid)) fail("the program ended before it showed a window");
        auto e = next_event(d, damaged ? std::min(2.0, left) : std::min(50.0, left));
        const int type = e ? (e->response_type & 0x7f) : 0;
        if (type == XCB_MAP_NOTIFY && !window) {
            const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e.get());
            if (window_pid(d, m->window, pid_atom) != uint32_t(pid)) continue;
            window = m->window;
            xcb_damage_create(d.c, xcb_generate_id(d.c), window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        } else if (type == d.damage_event && window) {
            const auto* n = reinterpret_cast<const xcb_damage_notify_event_t*>(e.get());
            xcb_damage_subtract(d.c, n->damage, XCB_NONE, XCB_NONE);
            damaged = true;
        } else if (e || !damaged) {
            continue;
        }
        if (window && painted(d, window, background)) shown_ms = now_ms() - t0;
    }

    drain_for(d, settle_ms);
    if (!alive(pid)) fail("the program ended after its first frame");
    std::printf("startup_ms=%.1f\n", *shown_ms);
    std::printf("peak_kb=%ld\n", status_kb(pid, "VmHWM"));
    if (idle_s > 0) {
        take_focus_away(d);
        drain_for(d, 500);
        const double c0 = cpu_ms(pid);
        const long w0 = wakeups(pid);
        drain_for(d, idle_s * 1000.0);
        const double c1 = cpu_ms(pid);
        const long w1 = wakeups(pid);
        if (!alive(pid)) fail("the program ended while idle");
        std::printf("idle_cpu_ms=%.0f\n", c1 - c0);
        std::printf("idle_wakeups=%ld\n", w1 - w0);
    }
    std::fflush(stdout);
    stop(pid);
    xcb_disconnect(d.c);
    return 0;
}
