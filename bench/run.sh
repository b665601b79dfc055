#!/usr/bin/env bash
# The suite's performance figures in one table.
#
#   bench/run.sh
#
# Builds a separate benchmark build (build-bench/, RelWithDebInfo like the shipped build, with the
# benchmarks and vondrel's forecast address on 127.0.0.1), then measures, side by side with a bare
# Qt Widgets window (bench/bare_window: a QMainWindow with one QLabel, same compiler and flags):
#
#   start-up   time from spawning the process until its window's first frame is on the screen.
#              Every program runs on a private Xvfb display (no window manager, black root)
#              under bench/probe/startup_probe, an outside X client: it spawns the program, waits
#              for the MapNotify of a window whose _NET_WM_PID is the program's, then uses the
#              DAMAGE extension to look at the screen again whenever the window is drawn, and
#              stops the clock when the window's screen area is no longer all root colour. The
#              programs are unchanged and read nothing of the measurement.
#   memory     peak resident set (VmHWM) after the window has been up for one more second.
#   idle       vondrel's user + system CPU time over 60 s, after its start-up, with the keyboard
#              focus on the root window and the pointer in the screen's far corner (no focus, the
#              next refresh an hour away: refresh_minutes 60), and how often its threads woke up
#              in that time (their voluntary context switches, /proc/PID/task/*/status). Measured
#              twice: alone on a display, and on a desktop with the openbox window manager and a
#              system tray (trayer) holding its icon.
#   refresh    bench/vondrel/bench_refresh (Google Benchmark), and every other benchmark under
#              bench/ (the exposure model, the evaluator, one calculation added to istrane's memory
#              list when it is empty and when it holds 5,000 lines: the two should be about equal;
#              the kit's JSON reader on 1 MiB of each shape, from reals and many keys to deep
#              nesting, with nlohmann-json's parser on the same bytes in the same run as its
#              reference: BM_json_read_<shape> against BM_nlohmann_read_<shape>).
#
# Every start-up and memory figure is the median of QUORVEL_BENCH_RUNS runs (default 7; one more
# run of each program first warms the caches and is not counted); the programs take turns within
# each round, so the reference is measured in the same run under the same conditions. The idle
# figure is the median of three 60-second runs that go side by side, each on its own display.
# Every program starts from a temporary home of its own; vondrel's holds its settings file with
# automatic location off and stored coordinates, and its forecast server (bench_forecast_server,
# the recorded reply of the tests) listens on 127.0.0.1:QUORVEL_BENCH_PORT (default 47631) and
# answers at once.
#
# Environment: QUORVEL_BENCH_BUILD_DIR, QUORVEL_BENCH_RUNS, QUORVEL_BENCH_PORT, QUORVEL_BENCH_IDLE_S,
# QUORVEL_BENCH_JOBS (parallel compile jobs, default: QUORVEL_JOBS, else all cores).
#
# Whatever fails is named on stderr with the last lines it printed, and the script then exits with
# status 1: a failed build or a program that does not start at once; an idle run or a benchmark
# that crashes or reports an error after the table, in which its row says so.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_BENCH_BUILD_DIR:-$here/build-bench}"
runs="${QUORVEL_BENCH_RUNS:-7}"
port="${QUORVEL_BENCH_PORT:-47631}"
idle_s="${QUORVEL_BENCH_IDLE_S:-60}"
jobs="${QUORVEL_BENCH_JOBS:-${QUORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}}"

# What the measurement needs beyond the suite's own packages (./quorvel installs those).
packages=(xvfb x11-utils libxcb1-dev libxcb-damage0-dev libbenchmark-dev pkg-config python3 openbox trayer wmctrl xdotool)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# say_failed WHAT STATUS LOG: WHAT failed with exit status STATUS; the last lines of LOG follow.
say_failed() {
  local how="exit status $2"
  (($2 > 128)) && how="killed by signal $(kill -l $(($2 - 128)) 2>/dev/null || echo $(($2 - 128)))"
  echo "bench: $1 failed ($how); the last lines it printed:" >&2
  tail -n 40 "$3" | sed 's/^/    /' >&2
}

# Every failure that does not stop the script at once: one line each, read again for the table.
failed="$work/failed.txt"
: >"$failed"

# build_step WHAT COMMAND...: runs a step of the build; a failure ends the script.
build_step() {
  local what="$1" status=0
  shift
  "$@" >"$work/build.log" 2>&1 || status=$?
  ((status == 0)) || { say_failed "$what" "$status" "$work/build.log"; exit 1; }
}
build_step "configuring $build" cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_BENCH=ON -DQUORVEL_TESTS=OFF -DQUORVEL_FORECAST_URL="http://127.0.0.1:$port"
build_step "building $build" cmake --build "$build" -j "$jobs"

# A private X display; its number goes to $display.
start_display() {
  local out="$work/display.$RANDOM$RANDOM"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp -noreset 3>"$out" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do
    [ -s "$out" ] && { display="$(tr -d '\n' <"$out")"; return; }
    sleep 0.05
  done
  echo "bench: Xvfb did not start" >&2
  exit 1
}

# The forecast server; it ends when the script does (its stdin is a pipe the script holds open).
mkfifo "$work/server_in"
"$build/bench/vondrel/bench_forecast_server" "$port" <"$work/server_in" >"$work/server.log" 2>&1 &
pids+=($!)
exec 9>"$work/server_in"
for _ in $(seq 100); do grep -q listening "$work/server.log" && break; sleep 0.05; done
grep -q listening "$work/server.log" || { cat "$work/server.log" >&2; exit 1; }

programs=(bare_window brenholt vondrel pelcora)
[ -x "$build/bin/istrane" ] && programs+=(istrane)
binary() { if [ "$1" = bare_window ]; then echo "$build/bench/bare_window/bare_window"; else echo "$build/bin/$1"; fi; }

# A temporary home per program; vondrel's with its settings.
make_home() {
  local home="$work/home.$1"
  mkdir -p "$home/Documents" "$home/.runtime"
  chmod 700 "$home/.runtime"
  if [ "$1" = vondrel ]; then
    mkdir -p "$home/Documents/Quorvel/vondrel"
    printf '{\r\n  "latitude": "52.52",\r\n  "longitude": "13.42",\r\n  "auto_location": false,\r\n  "allow_ip_fallback": false,\r\n  "refresh_minutes": 60\r\n}' \
      >"$home/Documents/Quorvel/vondrel/vondrel_config.json"
  fi
  echo "$home"
}

# probe DISPLAY PROGRAM [probe options...]: one measured start, key=value lines on stdout. When the
# program dies or shows nothing, says so with what the probe and the program printed, and fails.
# The home is the program's own, or $probe_home when set (runs side by side each need their own: a
# second start of the same user's program only brings the first forward).
probe() {
  local display="$1" program="$2" home="${probe_home:-$work/home.$2}" err status=0
  shift 2
  err="$(mktemp -p "$work" probe.XXXXXX)"
  env -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE DISPLAY=":$display" QT_QPA_PLATFORM=xcb HOME="$home" \
    XDG_RUNTIME_DIR="$home/.runtime" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" \
    "$build/bench/probe/startup_probe" "$@" -- "$(binary "$program")" 2>"$err" || status=$?
  ((status == 0)) || { say_failed "$program under bench/probe/startup_probe" "$status" "$err"; return 1; }
  cat "$err" >>"$work/probe.log"
}

results="$work/results.txt"
: >"$results"
for p in "${programs[@]}"; do make_home "$p" >/dev/null; done

# The figures depend on what else the machine is doing: the table says how busy it was.
load_at_start="$(cut -d" " -f1-3 /proc/loadavg)"
echo "measuring start-up and memory: ${#programs[@]} programs, $runs runs each ..." >&2
start_display
for p in "${programs[@]}"; do probe "$display" "$p" >/dev/null || exit 1; done
for ((r = 1; r <= runs; r++)); do
  for p in "${programs[@]}"; do
    out="$(probe "$display" "$p")" || exit 1
    sed "s/^/$p /" <<<"$out" >>"$results"
  done
done

echo "measuring idle CPU over ${idle_s} s (3 runs side by side) ..." >&2
idle_jobs=()
for i in 1 2 3; do
  for p in bare_window vondrel; do
    start_display
    cp -a "$work/home.$p" "$work/home.$p.idle.$i"
    (if ! out="$(probe_home="$work/home.$p.idle.$i" probe "$display" "$p" --idle-s "$idle_s")"; then
       echo "idle $p" >>"$failed"
     elif ! grep -q '^idle_cpu_ms=' <<<"$out"; then
       echo "bench: the idle run of $p gave no figure" >&2
       echo "idle $p" >>"$failed"
     else
       grep -E '^idle_(cpu_ms|wakeups)=' <<<"$out" | sed "s/^/$p /" >"$work/idle.$p.$i"
     fi) &
    idle_jobs+=($!)
  done
done

# idle_beside_tray DISPLAY: vondrel on a desktop with openbox and trayer, idle for $idle_s s once its
# window is up; prints idle_tray_cpu_ms= and idle_tray_wakeups=, or fails saying why.
idle_beside_tray() {
  local display="$1" home="$work/home.vondrel.tray.$1" log="$work/tray.$1.log" pid="" own=() n
  cp -a "$work/home.vondrel" "$home"
  mkdir -p "$work/openbox.$1"
  env -u WAYLAND_DISPLAY DISPLAY=":$display" HOME="$work/openbox.$1" openbox >"$log" 2>&1 &
  own+=($!)
  env -u WAYLAND_DISPLAY DISPLAY=":$display" trayer --edge top --align right --widthtype pixel --width 200 \
    --height 32 >>"$log" 2>&1 &
  own+=($!)
  sleep 1
  env -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE DISPLAY=":$display" QT_QPA_PLATFORM=xcb HOME="$home" \
    XDG_RUNTIME_DIR="$home/.runtime" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" "$build/bin/vondrel" >>"$log" 2>&1 &
  pid=$!
  own+=("$pid")
  for n in $(seq 200); do
    DISPLAY=":$display" wmctrl -lp 2>/dev/null | awk -v p="$pid" '$3 == p { f = 1 } END { exit !f }' && break
    sleep 0.1
  done
  sleep 2
  DISPLAY=":$display" xdotool mousemove 1279 1023 >/dev/null 2>&1 || true
  sleep 1
  woke() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches:/ { n += $2 } END { print n + 0 }'; }
  cpu() { awk '{ print $14 + $15 }' /proc/"$pid"/stat 2>/dev/null; }
  local w0 c0 w1 c1 status=0
  w0="$(woke)"
  c0="$(cpu)"
  sleep "$idle_s"
  w1="$(woke)"
  c1="$(cpu)"
  kill -0 "$pid" 2>/dev/null || status=1
  kill "${own[@]}" 2>/dev/null || true
  wait "${own[@]}" 2>/dev/null || true
  if ((status != 0)) || [ -z "$c0" ] || [ -z "$c1" ]; then
    say_failed "vondrel beside a tray" 1 "$log"
    return 1
  fi
  echo "idle_tray_cpu_ms=$(((c1 - c0) * 1000 / $(getconf CLK_TCK)))"
  echo "idle_tray_wakeups=$((w1 - w0))"
}
for i in 1 2 3; do
  start_display
  (if out="$(idle_beside_tray "$display")"; then
     sed "s/^/vondrel /" <<<"$out" >"$work/idle.tray.$i"
   else
     echo "idle-tray vondrel" >>"$failed"
   fi) &
  idle_jobs+=($!)
done

echo "running the benchmarks ..." >&2
mapfile -t benches < <(find "$build/bench" -type f -executable -name 'bench_*' ! -name bench_forecast_server | sort)
for b in "${benches[@]}"; do
  name="$(basename "$b")"
  status=0
  QT_QPA_PLATFORM=offscreen "$b" --benchmark_repetitions=5 --benchmark_format=json \
    --benchmark_out="$work/$name.json" --benchmark_out_format=json >"$work/$name.log" 2>&1 || status=$?
  if ((status != 0)); then
    say_failed "$name" "$status" "$work/$name.log"
    rm -f "$work/$name.json"  # what it wrote before it died
    echo "benchmark $name" >>"$failed"
  fi
done
for j in "${idle_jobs[@]}"; do wait "$j" || true; done
cat "$work"/idle.* >>"$results" 2>/dev/null || true

if [ -s "$work/probe.log" ] && grep -q startup_probe "$work/probe.log"; then
  echo "probe problems:" >&2
  grep startup_probe "$work/probe.log" >&2
fi

echo "machine: $(nproc) cores; load average (1, 5, 15 min) $load_at_start at the start, $(cut -d" " -f1-3 /proc/loadavg) at the end"
python3 - "$results" "$work" "$idle_s" "$failed" <<'EOF'
import glob, json, os, statistics, sys

results, work, idle_s, failed = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
failures = [line.split() for line in open(failed) if line.strip()]
values = {}
for line in open(results):
    program, kv = line.split()
    key, value = kv.split("=")
    values.setdefault((key, program), []).append(float(value))

def median(key, program):
    v = values.get((key, program))
    return statistics.median(v) if v else None

rows = []
def add(what, program, figure, unit, ref, goal, ok):
    ratio = f"{figure / ref:.2f}" if figure is not None and ref else "—"
    def shown_as(v):
        if v is None:
            return "—"
        if unit == "KiB":
            return f"{v / 1024:.1f} MiB"
        return f"{v:.0f}" if unit == "" else f"{v:.1f} {unit}"
    shown, refs = shown_as(figure), shown_as(ref)
    rows.append((what, program, shown, refs, ratio, goal, "—" if ok is None else ("yes" if ok else "NO")))

programs = [p for p in ("brenholt", "vondrel", "pelcora", "istrane") if ("startup_ms", p) in values]
for key, what, unit in (("startup_ms", "start-up to first frame", "ms"), ("peak_kb", "peak resident memory", "KiB")):
    ref = median(key, "bare_window")
    for p in programs:
        m = median(key, p)
        add(what, p, m, unit, ref, "≤ 1.25 × bare", m is not None and ref is not None and m <= 1.25 * ref)
# At most 10 wake-ups in 30 s, the TIME row's minute tick among them.
most_wakeups = 10 * float(idle_s) / 30
idle = median("idle_cpu_ms", "vondrel")
add(f"idle CPU over {idle_s} s", "vondrel", idle, "ms", median("idle_cpu_ms", "bare_window"), "< 50 ms",
    None if idle is None else idle < 50)
woke = median("idle_wakeups", "vondrel")
add(f"idle wake-ups over {idle_s} s", "vondrel", woke, "", median("idle_wakeups", "bare_window"),
    f"≤ {most_wakeups:g}", None if woke is None else woke <= most_wakeups)
idle = median("idle_tray_cpu_ms", "vondrel")
add(f"idle CPU over {idle_s} s, WM + tray", "vondrel", idle, "ms", None, "< 50 ms", None if idle is None else idle < 50)
woke = median("idle_tray_wakeups", "vondrel")
add(f"idle wake-ups over {idle_s} s, WM + tray", "vondrel", woke, "", None, f"≤ {most_wakeups:g}",
    None if woke is None else woke <= most_wakeups)
for kind, what in (("idle", f"idle over {idle_s} s"), ("idle-tray", f"idle over {idle_s} s, WM + tray")):
    for program in sorted({name for k, name in failures if k == kind}):
        runs = sum(1 for f in failures if f == [kind, program])
        rows.append((what, program, f"{runs} of 3 runs FAILED", "—", "—", "—", "NO"))

goals = {"BM_refresh_work": 2000.0,  # microseconds
         "BM_json_read_many_keys": 50000.0,
         "BM_json_read_long_string": 50000.0,
         "BM_json_read_deep_nesting": 50000.0,
         "BM_memory_add_line/0/iterations:300": 2000.0,
         "BM_memory_add_line/5000/iterations:300": 2000.0}
crashed = {name for kind, name in failures if kind == "benchmark"}
errors = set()
ran = {os.path.basename(path)[:-5] for path in glob.glob(os.path.join(work, "bench_*.json"))}
for bench in sorted(ran | crashed):
    if bench in crashed:
        rows.append((bench, "(all)", "CRASHED", "—", "—", "—", "NO"))
        continue
    data = json.load(open(os.path.join(work, bench + ".json")))
    # The median of every benchmark of the file in microseconds, for the ones measured against a peer.
    medians = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median" and not b.get("error_occurred"):
            medians[b.get("run_name", b["name"])] = b["real_time"] * {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    for b in data["benchmarks"]:
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            if name not in errors:  # once, not once a repetition
                errors.add(name)
                message = b.get("error_message", "")
                rows.append((bench, name, "ERROR: " + message, "—", "—", "—", "NO"))
                print(f"bench: {name} failed: {message}", file=sys.stderr)
                open(failed, "a").write(f"error {name}\n")
            continue
        if b.get("aggregate_name") != "median" or name.startswith("BM_nlohmann_read_"):
            continue
        us = medians[name]
        shown = lambda t: f"{t / 1000:.2f} ms" if t >= 1000 else f"{t:.2f} µs"
        goal = goals.get(name)
        goal_text = [f"< {goal / 1000:g} ms"] if goal else []
        met = [] if goal is None else [us < goal]
        # The kit's JSON reader takes no longer than nlohmann-json's parser on the same shape.
        peer = medians.get(name.replace("BM_json_read_", "BM_nlohmann_read_", 1)) if name.startswith("BM_json_read_") else None
        if peer is not None:
            goal_text.append("≤ nlohmann")
            met.append(us <= peer)
        rows.append((bench, name, shown(us), "—" if peer is None else f"{shown(peer)} nlohmann",
                     "—" if peer is None else f"{us / peer:.2f}", ", ".join(goal_text) or "—",
                     "—" if not met else ("yes" if all(met) else "NO")))

head = ("measure", "program", "median", "reference", "ratio", "goal", "met")
width = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
fmt = lambda r: "| " + " | ".join(str(c).ljust(width[i]) for i, c in enumerate(r)) + " |"
print(fmt(head))
print("|" + "|".join("-" * (w + 2) for w in width) + "|")
for r in rows:
    print(fmt(r))
EOF

if [ -s "$failed" ]; then
  echo "bench: failed: $(cut -d' ' -f2 "$failed" | sort -u | paste -sd' ' -)" >&2
  exit 1
fi
